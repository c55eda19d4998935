#include "engine/stream.hpp"

namespace hyconv::engine {

void Streamer::convertReady(UnitBuffer& out) {
  if (window_.size() <= next_ + kLookAhead) return;
  const std::size_t end = window_.size() - kLookAhead;
  procedure_(Input(window_), static_cast<std::ptrdiff_t>(next_), static_cast<std::ptrdiff_t>(end),
             out);
  next_ = end;
  if (next_ > kLookBehind) {
    window_.erase(0, next_ - kLookBehind);
    next_ = kLookBehind;
  }
}

void Streamer::finish(UnitBuffer& out) {
  procedure_(Input(window_), static_cast<std::ptrdiff_t>(next_),
             static_cast<std::ptrdiff_t>(window_.size()), out);
  window_.clear();
  next_ = 0;
}

}  // namespace hyconv::engine
