// Converting a text that arrives in pieces. Every rule reads at most kLookBehind units back and
// kLookAhead units ahead, so a position is converted once the kLookAhead units after it have
// arrived, with the kLookBehind units before it still at hand. Until kLookBehind units have gone
// by, the window starts at the text's first unit, so "nothing before the first position" holds.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.hpp"

namespace hyconv::engine {

class Streamer {
 public:
  explicit Streamer(ConversionProcedure procedure) : procedure_(procedure) {}

  void feed(std::u16string_view chunk, UnitBuffer& out) {
    window_.append(chunk);
    convertReady(out);
  }
  // For a caller that decodes straight into the window: append units to it, then convertReady.
  UnitBuffer& window() { return window_; }
  // Converts every position whose following units have all arrived.
  void convertReady(UnitBuffer& out);
  // Converts the rest: the positions whose following units are now known to be outside the text.
  void finish(UnitBuffer& out);
  // Forgets the text being converted.
  void reset() {
    window_.reset();
    next_ = 0;
  }
  // Units received and not yet converted.
  std::size_t held() const { return window_.count() - next_; }

 private:
  ConversionProcedure procedure_;
  UnitBuffer window_;     // history, then units not yet converted
  std::size_t next_ = 0;   // index in window_ of the next position to convert
};

}  // namespace hyconv::engine
