// Latin text is read in Unicode normalization form C, so that a letter typed as a base letter and
// a combining mark ("Z" U+030C) reads as its precomposed form ("Ž"). Most text is already in NFC
// and needs nothing: only the stretches around a unit that normalization could change go through
// the normalizer; everything else is copied as it stands.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/engine.hpp"

namespace hyconv::engine {

// Appends the NFC form of a whole text to `out`. Lone surrogates are kept as they stand.
void appendNfc(std::u16string_view text, UnitBuffer& out);

// The same for a text that arrives in pieces: the output equals appendNfc of the whole text,
// however it is cut. A piece may end between a letter and its combining marks, or inside a
// surrogate pair: the units from the last place where normalization may not reach back across
// are held until the next piece or finish.
class NfcStream {
 public:
  void feed(std::u16string_view piece, UnitBuffer& out);
  void finish(UnitBuffer& out);
  void reset() { held_.reset(); }
  // Units held back for the next piece.
  std::size_t held() const { return held_.count(); }

 private:
  UnitBuffer held_;
};

// The largest number of units that NFC makes of one unit.
inline constexpr std::size_t kNfcMostPerUnit = 3;

}  // namespace hyconv::engine
