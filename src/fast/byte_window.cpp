/*
 * Bytes collect in one string, are checked, and are converted up to a margin short of the checked
 * end; then all but a short history is dropped. `feed` and `finish` share `advance`, and only
 * `finish` gives up the margin. A HandOver returns before `convert`, so `next_` still marks the
 * first unconverted byte.
 */
#include "fast/byte_window.hpp"

#include <algorithm>

#include "engine/utf8.hpp"

namespace hyconv::fast {

Step Window::feed(std::string_view bytes, std::string& out) {
  window_.append(bytes);
  return advance(false, out);
}

Step Window::finish(std::string& out) { return advance(true, out); }

void Window::reset() {
  window_.clear();
  // clear() may keep the allocation, so one above 1 MiB is swapped away and a smaller one reused.
  if (window_.capacity() > (std::size_t{1} << 20)) std::string().swap(window_);
  next_ = checked_ = offset_ = 0;
  started_ = false;
  scratch_.units.reset();
}

std::size_t Window::charStartAtOrBefore(std::size_t i) const {
  if (source_ != SourceKind::ArmSCII8)
    while (i > 0 && (static_cast<unsigned char>(window_[i]) & 0xC0) == 0x80) --i;
  return i;
}

Step Window::advance(bool atEnd, std::string& out) {
  if (!started_) {
    if (source_ != SourceKind::ArmSCII8) {
      // A byte order mark at the very start is a signature, not text.
      constexpr std::string_view kMark = engine::kByteOrderMark;
      const std::size_t n = std::min(window_.size(), kMark.size());
      // An empty window matches too: a feed then waits, while a finish goes on with nothing to
      // convert.
      if (std::string_view(window_).substr(0, n) == kMark.substr(0, n)) {
        if (n < kMark.size()) {
          if (!atEnd) return Step::Converted;  // not known yet
          if (n > 0) return Step::HandOver;    // a cut mark: ill-formed
        } else {
          window_.erase(0, kMark.size());
          offset_ += kMark.size();
        }
      }
    }
    started_ = true;
  }
  const auto* d = reinterpret_cast<const unsigned char*>(window_.data());
  if (source_ == SourceKind::ArmSCII8) {
    checked_ = window_.size();
  } else {
    const Utf8Check c =
        checkUtf8(d + checked_, window_.size() - checked_, source_ == SourceKind::Latin);
    checked_ += c.valid;
    // Before the end, a cut sequence just waits beyond `checked_`.
    if (c.illFormed || (atEnd && checked_ < window_.size())) return Step::HandOver;
  }
  std::size_t end = checked_;
  if (!atEnd) {
    const std::size_t margin =
        source_ == SourceKind::ArmSCII8 ? engine::kLookAhead : kUtf8Margin;
    // Also keeps the subtraction from wrapping. In UTF-8, with `next_` 0 and `checked_` 40, `end`
    // is 8, or less if byte 8 continues a character.
    if (checked_ <= next_ + margin) return Step::Converted;
    end = charStartAtOrBefore(checked_ - margin);
  }
  convert(next_, end, out);
  next_ = end;
  // Keeps the last kLookBehind characters before `next_` as history.
  std::size_t keep = next_;
  for (std::size_t k = 0; k < engine::kLookBehind && keep > 0; ++k)
    keep = charStartAtOrBefore(keep - 1);
  // The indices count from window_[0], so they shift together and `pendingOffset` stays the same.
  if (keep > 0) {
    window_.erase(0, keep);
    offset_ += keep;
    next_ -= keep;
    checked_ -= keep;
  }
  return Step::Converted;
}

void Window::convert(std::size_t begin, std::size_t end, std::string& out) {
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBlock * kMostBytesPerByte + kSlack);
  const auto* d = reinterpret_cast<const unsigned char*>(window_.data());
  while (begin < end) {
    // 40000 ASCII bytes go as 16384, 16384 and 7232.
    const std::size_t stop =
        end - begin <= kBlock ? end : charStartAtOrBefore(begin + kBlock);
    char* const w = run_(d, checked_, begin, stop, buffer_.get(), scratch_);
    out.append(buffer_.get(), static_cast<std::size_t>(w - buffer_.get()));
    begin = stop;
  }
}

}  // namespace hyconv::fast
