// UTF-8 at the edges of the core: decoding into UTF-16 units (characters beyond the BMP become
// surrogate pairs) and encoding back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/engine.hpp"

namespace hyconv::engine {

// A byte order mark, skipped where it opens a text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Decodes UTF-8 that may arrive in pieces; a sequence may be cut anywhere. A byte order mark at
// the very start is skipped. By default throws hyconv::InvalidUtf8 with the offset of the first
// byte of the first ill-formed sequence; with `replace`, writes U+FFFD for each maximal
// ill-formed subpart instead (as WHATWG decoders do) and counts them.
class Utf8Decoder {
 public:
  Utf8Decoder() = default;
  explicit Utf8Decoder(bool replace) : replace_(replace) {}

  void decode(std::string_view bytes, UnitBuffer& out);
  // Ends the text; throws if it ended inside a sequence. The decoder is then ready for a new text.
  void finish(UnitBuffer& out);
  // Goes on with a text whose first `offset` bytes were read elsewhere: no byte order mark can
  // follow, and offsets count from there.
  void resumeAt(std::size_t offset) {
    reset();
    offset_ = offset;
    started_ = true;
  }
  // Forgets the text being decoded; the count stays.
  void reset() { *this = Utf8Decoder(replace_, replaced_); }
  std::size_t replaced() const { return replaced_; }
  // Bytes held back: a cut sequence, or the first bytes of the text until it is known whether
  // they are a byte order mark.
  std::size_t held() const { return pendingCount_ + head_.size(); }

 private:
  Utf8Decoder(bool replace, std::size_t replaced) : replace_(replace), replaced_(replaced) {}

  bool replace_ = false;
  std::size_t replaced_ = 0;
  std::size_t offset_ = 0;  // bytes taken so far, pending ones included
  unsigned char pending_[4] = {};
  std::size_t pendingCount_ = 0;
  std::string head_;      // the text's first bytes, until it is known whether they are a BOM
  bool started_ = false;  // past the place where a byte order mark may stand

  void decodeBody(std::string_view bytes, UnitBuffer& out);
};

// Appends the UTF-8 form of UTF-16 units. A surrogate pair becomes one four-byte character; the
// converters never write a lone surrogate, and one would become U+FFFD.
class Utf8Encoder {
 public:
  void encode(std::u16string_view units, std::string& out);
  void finish(std::string& out);

 private:
  char16_t high_ = 0;  // a high surrogate waiting for its partner
};

}  // namespace hyconv::engine
