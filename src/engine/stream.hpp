// Converting a text that arrives in pieces. A procedure's rules read a bounded distance around a
// position (its Reach: kLookBehind units back and kLookAhead ahead for most, a word's length for
// some), so a position is converted once the units that far after it have arrived, with the
// units that far before it still at hand. Until those have gone by, the window starts at the
// text's first unit, so "nothing before the first position" holds.
//
// A Latin source is read in normalization form C. The window then holds the text settled in its
// final form, followed by the units from the last place where normalization cuts the text (see
// NfcCuts); they settle when the next piece shows where the next cut is, or at the end. The cuts
// come at least every kMostNonStarters combining marks, so the window stays small whatever the
// text holds. Text that needs no normalization settles in place, without a copy.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "unicode/nfc.hpp"

namespace hyconv::engine {

class Streamer {
 public:
  explicit Streamer(ConversionProcedure procedure, bool normalize = false,
                    Reach reach = kNearReach)
      : procedure_(procedure), normalize_(normalize), reach_(reach) {}

  void feed(std::u16string_view chunk, UnitBuffer& out) {
    window_.append(chunk);
    convertReady(out);
  }
  // For a caller that decodes straight into the window: append units to it, then convertReady.
  UnitBuffer& window() { return window_; }
  // Converts every position whose following units have all arrived and settled.
  void convertReady(UnitBuffer& out);
  // Converts the rest: the positions whose following units are now known to be outside the text.
  void finish(UnitBuffer& out);
  // Goes on with a text whose units up to here were converted elsewhere: `history` is its last
  // units (all of them from the text's start, or at least kLookBehind), in their final form. For
  // a Latin source the text must go on at a cut (see NfcCuts), as it does where a byte path falls
  // back: before a stable character, or after a stretch it normalized.
  void resume(std::u16string_view history) {
    window_.clear();
    window_.append(history);
    next_ = settled_ = window_.count();
    cuts_.restartAt(settled_);
  }
  // Forgets the text being converted.
  void reset() {
    window_.reset();
    next_ = settled_ = 0;
    cuts_.restartAt(0);
  }
  // Units received and not yet converted.
  std::size_t held() const { return window_.count() - next_; }

 private:
  ConversionProcedure procedure_;
  bool normalize_;
  Reach reach_;  // how far the procedure's rules read: the history kept, the units held back
  UnitBuffer window_;        // history, then units not yet converted
  std::size_t next_ = 0;     // index in window_ of the next position to convert
  std::size_t settled_ = 0;  // units before this index are in their final form
  unicode::NfcCutScan cuts_;          // where normalization cuts the units from settled_ on

  // Settles what has arrived: everything at the end of the text, else up to the last cut.
  void settle(bool atEnd);
};

}  // namespace hyconv::engine
