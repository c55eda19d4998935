#include "engine/stream.hpp"

namespace hyconv::engine {

void Streamer::convertReady(UnitBuffer& out) {
  const std::size_t size = window_.count();
  if (size <= next_ + kLookAhead) return;
  const std::size_t end = size - kLookAhead;
  procedure_(Input(window_.view()), static_cast<std::ptrdiff_t>(next_),
             static_cast<std::ptrdiff_t>(end), out);
  next_ = end;
  if (next_ > kLookBehind) {
    window_.dropFront(next_ - kLookBehind);
    next_ = kLookBehind;
  }
}

void Streamer::finish(UnitBuffer& out) {
  procedure_(Input(window_.view()), static_cast<std::ptrdiff_t>(next_),
             static_cast<std::ptrdiff_t>(window_.count()), out);
  window_.clear();
  next_ = 0;
}

}  // namespace hyconv::engine
