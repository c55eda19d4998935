// The "Go!" command: the working state of one conversion, and the walk that runs the procedure of
// the checked pair from the input pane to the output pane.
#pragma once

#include <functional>
#include <string>

#include "app/dispatch.hpp"
#include "logic/platform.hpp"

namespace hyconv::app {

// The working state of one "Go!" command.
struct ConversionFrame {
  std::u16string inputCopy;
  std::u16string outputText;
};

// Clears the output pane, reads the input pane, converts it with the row's procedure (a Latin
// source read in normalization form C, as every face reads it) and sets the output pane.
void RunConversion(ConversionFrame& frame, const DispatchRow& row, TextPane& input,
                   TextPane& output);

// Runs, in dispatch order, the procedure of every row whose "From" and "To" items are both
// checked. With no such row the output pane keeps its text. Returns how many rows ran.
int RunDispatch(const std::function<bool(Scheme)>& fromChecked,
                const std::function<bool(Scheme)>& toChecked, TextPane& input, TextPane& output);

}  // namespace hyconv::app
