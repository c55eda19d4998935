// Latin text is read in Unicode normalization form C, so that a letter typed as a base letter and
// a combining mark ("Z" U+030C) reads as its precomposed form ("Ž"). Most text is already in NFC
// and needs nothing: only the stretches around a unit that normalization could change go through
// the normalizer; everything else stays as it stands.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/engine.hpp"

namespace hyconv::engine {

// Appends the NFC form of a whole text to `out`. Lone surrogates are kept as they stand.
void appendNfc(std::u16string_view text, UnitBuffer& out);

// Whether a text is in NFC as it stands, found quickly: false may also mean "not known".
bool isNfc(std::u16string_view text);

// Where a text that may go on can be cut for normalization: the start of its last character that
// no combining mark to come can change, 0 if there is none. A high surrogate at the very end
// may be the start of a pair, so it never counts.
std::size_t lastNfcBoundary(std::u16string_view text);

// Whether normalization leaves a character alone wherever it stands and never reaches back across
// it: text made only of such characters is in NFC, and can be cut before any of them.
bool isStableCharacter(char32_t cp);

// The largest number of units that NFC makes of one unit.
inline constexpr std::size_t kNfcMostPerUnit = 3;

}  // namespace hyconv::engine
