// UTF-8 at the edges of the core: decoding into UTF-16 units (characters beyond the BMP become
// surrogate pairs) and encoding back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/engine.hpp"

namespace hyconv::engine {

// Decodes UTF-8 that may arrive in pieces; a sequence may be cut anywhere. A byte order mark at
// the very start is skipped. Throws hyconv::InvalidUtf8 with the offset of the first byte of the
// first ill-formed sequence.
class Utf8Decoder {
 public:
  void decode(std::string_view bytes, UnitBuffer& out);
  // Ends the text; throws if it ended inside a sequence. The decoder is then ready for a new text.
  void finish(UnitBuffer& out);

 private:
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
