// Streaming straight from bytes to bytes. The window keeps the bytes of the characters converted
// last (at least kLookBehind units of them, for the rules that look back) and the bytes not yet
// converted; a character is converted once the bytes of the characters the rules may read after
// it have arrived, checked, so that every cut of the text converts as the whole does.
//
// A byte path reads well-formed UTF-8, and for a Latin source text in normalization form C. The
// check makes it so in place, before any of it is converted: a stretch that normalization would
// change (between the cuts around it, see NfcCuts) is replaced by its normalized form, and where
// ill-formed bytes are replaced (`replace`), each maximal ill-formed subpart becomes U+FFFD, as
// the decoder would have made it; the text then goes on over bytes. What remains (ill-formed
// bytes that are an error, a byte order mark cut by the text's end) falls back to the walk over
// units; `history` and `pending` then say where the text stands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/byte_cursors.hpp"

namespace hyconv::engine {

// Unicode: well-formed UTF-8, read as it stands. Latin: the same, in normalization form C.
enum class SourceKind { ArmSCII8, Unicode, Latin };

class ByteStream {
 public:
  // `reach`: how far the path's rules read, the history kept and the text held back for them.
  ByteStream(ByteRun run, SourceKind source, bool replace = false, Reach reach = kNearReach)
      : run_(run),
        source_(source),
        replace_(replace),
        behind_(reach.behind),
        ahead_(source == SourceKind::ArmSCII8 ? reach.ahead
                                              : std::max(kUtf8Margin, 3 * reach.ahead + 8)) {}

  // Converts what is ready, appending to `out`.
  Outcome feed(std::string_view bytes, std::string& out);
  // Converts the rest; `reset` then readies the window for a new text. On FallBack nothing of the
  // rest was converted.
  Outcome finish(std::string& out);
  // Forgets the text, and the counts of characters left out and bytes replaced.
  void reset();

  // Characters left out since last asked.
  std::size_t takeLeftOut() { return scratch_.units.takeLeftOut(); }
  // Ill-formed subparts replaced by U+FFFD since last asked.
  std::size_t takeReplaced() { return std::exchange(replaced_, 0); }
  // Bytes received and not yet converted.
  std::size_t held() const { return window_.size() - next_; }

  // Where the text stands, on a fall-back: the bytes of the last characters converted (the whole
  // text so far, or at least `reach.behind` units), the bytes not yet converted and the offset in
  // the text as it arrived of the first of them (so that an error after them is reported where
  // it stands), and whether the place where a byte order mark may stand is behind.
  std::string_view history() const { return std::string_view(window_).substr(0, next_); }
  std::string_view pending() const { return std::string_view(window_).substr(next_); }
  std::size_t pendingOffset() const { return offset_ + next_ + grown_; }
  bool started() const { return started_; }

 private:
  // How many bytes the rules' look-ahead may span in UTF-8 at least: kLookAhead characters of
  // four bytes after a character of four, with room to spare. A unit takes three bytes at most.
  static constexpr std::size_t kUtf8Margin = 32;
  // Input converted at once: its output goes through a buffer that stays in cache. The kernels
  // leave the last 64 to 130 bytes of each block to the loops: 4 KiB blocks cost 1-3%.
  static constexpr std::size_t kBlock = std::size_t{1} << 13;
  static constexpr std::size_t kBufferSize = kBlock * kMostBytesPerByte + kSlack;
  // The most bytes normalized at once: stretches closer than this to each other go together.
  static constexpr std::size_t kMostNormalized = std::size_t{1} << 14;

  ByteRun run_;
  SourceKind source_;
  bool replace_;
  std::size_t behind_;  // characters kept before the next one to convert
  std::size_t ahead_;   // bytes held back after the last one converted
  std::string window_;
  std::size_t next_ = 0;     // the first byte not yet converted
  std::size_t checked_ = 0;  // bytes before this index are whole characters the path reads
  std::size_t cutAt_ = 0;    // a place where normalization cuts the text, at most checked_
  std::size_t offset_ = 0;   // offset of window_[0] in the text as checked
  // Bytes the text as it arrived had more than the text as checked, before checked_ (a
  // normalized or replaced stretch may be shorter or longer).
  std::size_t grown_ = 0;
  std::size_t replaced_ = 0;
  bool started_ = false;
  std::unique_ptr<char[]> buffer_;
  Scratch scratch_;

  Outcome advance(bool atEnd, std::string& out);
  // Checks on from checked_; false where the text falls back to units.
  bool check(bool atEnd);
  // Normalizes the stretch around the character at checked_, which is well formed but not
  // stable; false where the bytes that end it have not arrived.
  bool normalizeAround(bool atEnd);
  void replaceStretch(std::size_t from, std::size_t to, std::string_view with);
  void convert(std::size_t begin, std::size_t end, std::string& out);
  std::size_t charStartAtOrBefore(std::size_t i) const;
};

}  // namespace hyconv::engine
