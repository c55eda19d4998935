// UTF-8 straight to ArmSCII-8, without the UTF-16 stage. UnicodeToArmSCII8 reads no neighbour
// (a surrogate pair, the one case that looks back, is one character here), so every character is
// converted as soon as its bytes have arrived, from that rule list's own table; blocks of
// Armenian and ASCII go through the wide kernel where the processor has it. Anything ill-formed,
// or a text that ends inside a character, is handed to the walk over units, which reports or
// replaces it exactly as it always does.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/byte_cursors.hpp"

namespace hyconv {

class Utf8ToArmSCII8 {
 public:
  // Converts every whole character, appending to `out`.
  engine::Outcome feed(std::string_view bytes, std::string& out);
  // Converts the rest; `reset` then readies it for a new text.
  engine::Outcome finish(std::string& out);
  // Forgets the text, and the count of characters left out.
  void reset();

  // Characters left out since last asked.
  std::size_t takeLeftOut() { return std::exchange(leftOut_, 0); }
  // Bytes received and not yet converted: a character cut by the end of a piece, or the text's
  // first bytes until it is known whether they are a byte order mark.
  std::size_t held() const { return carry_.size(); }

  // After a fall-back: the bytes not converted, the offset of the first of them in the text, and
  // whether the place where a byte order mark may stand is behind.
  std::string_view pending() const { return pending_; }
  std::size_t pendingOffset() const { return offset_; }
  bool started() const { return started_; }

 private:
  // Input converted at once: its output goes through a buffer that stays in cache.
  static constexpr std::size_t kBlock = std::size_t{1} << 14;
  // A block's last character may run three bytes past it; each byte writes at most two (a
  // character beyond the BMP writes its two halves), and the kernel stores 64 at a time.
  static constexpr std::size_t kBufferSize = 2 * (kBlock + 4) + 64;

  std::string carry_;
  std::string pending_;
  std::size_t offset_ = 0;  // bytes of the text read so far, a byte order mark included
  std::size_t leftOut_ = 0;
  bool started_ = false;
  std::unique_ptr<char[]> buffer_;

  // Converts the whole characters at the start of `bytes`, appending to `out`; returns how many
  // bytes it read. `illFormed` tells whether an ill-formed sequence stopped it, rather than the
  // end of the bytes or a character cut by it.
  std::size_t convert(std::string_view bytes, std::string& out, bool& illFormed);
};

}  // namespace hyconv
