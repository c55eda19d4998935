#include "engine/stream.hpp"

#include "engine/nfc.hpp"

namespace hyconv::engine {

void Streamer::settle(bool atEnd) {
  const std::size_t size = window_.count();
  if (!normalize_) {
    settled_ = size;
    return;
  }
  const std::u16string_view arrived = window_.view().substr(settled_);
  const std::size_t upTo = atEnd ? arrived.size() : lastNfcBoundary(arrived);
  const std::u16string_view part = arrived.substr(0, upTo);
  if (isNfc(part)) {  // most text: settled as it stands
    settled_ += upTo;
    return;
  }
  UnitBuffer normalized;
  appendNfc(part, normalized);
  window_.replace(settled_, upTo, normalized.view());
  settled_ += normalized.count();
}

void Streamer::convertReady(UnitBuffer& out) {
  settle(false);
  if (settled_ <= next_ + kLookAhead) return;
  const std::size_t end = settled_ - kLookAhead;
  procedure_(Input(window_.view()), static_cast<std::ptrdiff_t>(next_),
             static_cast<std::ptrdiff_t>(end), out);
  next_ = end;
  if (next_ > kLookBehind) {
    const std::size_t drop = next_ - kLookBehind;
    window_.dropFront(drop);
    next_ -= drop;
    settled_ -= drop;
  }
}

void Streamer::finish(UnitBuffer& out) {
  settle(true);
  procedure_(Input(window_.view()), static_cast<std::ptrdiff_t>(next_),
             static_cast<std::ptrdiff_t>(window_.count()), out);
  window_.clear();
  next_ = settled_ = 0;
}

}  // namespace hyconv::engine
