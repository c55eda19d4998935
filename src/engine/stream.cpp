#include "engine/stream.hpp"

namespace hyconv::engine {

void Streamer::settle(bool atEnd) {
  const std::size_t size = window_.count();
  if (!normalize_) {
    settled_ = size;
    return;
  }
  // The cuts are read on from where reading stopped, never again from settled_: a run of marks
  // with no cut in sight yet is read once, however many pieces it comes in.
  if (!atEnd) cuts_.readOn(window_.view());
  const std::size_t upTo = atEnd ? size : cuts_.lastCut();
  const std::u16string_view part = window_.view().substr(settled_, upTo - settled_);
  if (unicode::isNfc(part)) {  // most text: settled as it stands
    settled_ = upTo;
    return;
  }
  UnitBuffer normalized;
  unicode::appendNfc(part, normalized);
  window_.replace(settled_, part.size(), normalized.view());
  cuts_.shift(static_cast<std::ptrdiff_t>(normalized.count()) -
              static_cast<std::ptrdiff_t>(part.size()));
  settled_ += normalized.count();
}

void Streamer::convertReady(UnitBuffer& out) {
  settle(false);
  if (settled_ <= next_ + reach_.ahead) return;
  const std::size_t end = settled_ - reach_.ahead;
  procedure_(Input(window_.view()), static_cast<std::ptrdiff_t>(next_),
             static_cast<std::ptrdiff_t>(end), out);
  next_ = end;
  if (next_ > reach_.behind) {
    const std::size_t drop = next_ - reach_.behind;
    window_.dropFront(drop);
    next_ -= drop;
    settled_ -= drop;
    cuts_.shift(-static_cast<std::ptrdiff_t>(drop));
  }
}

void Streamer::finish(UnitBuffer& out) {
  settle(true);
  procedure_(Input(window_.view()), static_cast<std::ptrdiff_t>(next_),
             static_cast<std::ptrdiff_t>(window_.count()), out);
  window_.clear();
  next_ = settled_ = 0;
  cuts_.restartAt(0);
}

}  // namespace hyconv::engine
