// Streaming straight from bytes to bytes. The window keeps the bytes of the characters converted
// last (at least kLookBehind units of them, for the rules that look back) and the bytes not yet
// converted; a character is converted once the bytes of the characters the rules may read after
// it have arrived, checked, so that every cut of the text converts as the whole does.
//
// A byte path reads only what it knows: well-formed UTF-8, and for a Latin source stable
// characters only (text in normalization form C that needs nothing done). At anything else the
// window hands the text over to the walk over units, which reads everything; `history` and
// `pending` then say where the text stands.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "fast/bytes.hpp"

namespace hyconv::fast {

// Unicode: well-formed UTF-8, read as it stands. Latin: the same, in normalization form C.
enum class SourceKind { ArmSCII8, Unicode, Latin };

class Window {
 public:
  Window(ByteRun run, SourceKind source) : run_(run), source_(source) {}

  // Converts what is ready, appending to `out`.
  Step feed(std::string_view bytes, std::string& out);
  // Converts the rest; `reset` then readies the window for a new text. On HandOver nothing of the
  // rest was converted.
  Step finish(std::string& out);
  // Forgets the text, and the count of characters left out.
  void reset();

  // Characters left out since last asked.
  std::size_t takeLeftOut() { return scratch_.units.takeLeftOut(); }
  // Bytes received and not yet converted.
  std::size_t held() const { return window_.size() - next_; }

  // Where the text stands, for a hand-over: the bytes of the last characters converted (the
  // whole text so far, or at least kLookBehind units), the bytes not yet converted and the
  // offset of the first of them in the text, and whether the place where a byte order mark may
  // stand is behind.
  std::string_view history() const { return std::string_view(window_).substr(0, next_); }
  std::string_view pending() const { return std::string_view(window_).substr(next_); }
  std::size_t pendingOffset() const { return offset_ + next_; }
  bool started() const { return started_; }

 private:
  // How many bytes the rules' look-ahead may span in UTF-8: kLookAhead characters of four bytes
  // after a character of four, with room to spare.
  static constexpr std::size_t kUtf8Margin = 32;
  // Input converted at once: its output goes through a buffer that stays in cache.
  static constexpr std::size_t kBlock = std::size_t{1} << 14;

  ByteRun run_;
  SourceKind source_;
  std::string window_;
  std::size_t next_ = 0;     // the first byte not yet converted
  std::size_t checked_ = 0;  // bytes before this index are whole characters the path reads
  std::size_t offset_ = 0;   // offset in the text of window_[0]
  bool started_ = false;
  std::unique_ptr<char[]> buffer_;
  Scratch scratch_;

  Step advance(bool atEnd, std::string& out);
  void convert(std::size_t begin, std::size_t end, std::string& out);
  std::size_t charStartAtOrBefore(std::size_t i) const;
};

}  // namespace hyconv::fast
