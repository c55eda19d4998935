// The "Go!" command's dispatch table: which procedure serves which (From, To) pair, in the fixed
// order in which the pairs are tested, and the walk that runs one procedure from pane to pane.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "app/platform.hpp"
#include "engine/engine.hpp"
#include "hyconv/hyconv.hpp"

namespace hyconv::app {

struct DispatchRow {
  Pair pair;
  engine::ConversionProcedure procedure;
};

// The rows that exist, in dispatch order.
std::span<const DispatchRow> dispatchTable();
const DispatchRow* findRow(Scheme from, Scheme to);

// The working state of one "Go!" command.
struct ConversionFrame {
  std::u16string inputCopy;
  engine::UnitBuffer buffer;  // its count is the number of units produced so far
  std::u16string outputText;
};

// The walk of one procedure: clear the output pane, read the input pane, reserve four units per
// input unit, evaluate the rule list at every position, join, set the output pane.
void RunConversion(ConversionFrame& frame, engine::ConversionProcedure procedure, TextPane& input,
                   TextPane& output);

// Runs, in dispatch order, the procedure of every row whose "From" and "To" items are both
// checked. With no such row the output pane keeps its text. Returns how many rows ran.
int RunDispatch(const std::function<bool(Scheme)>& fromChecked,
                const std::function<bool(Scheme)>& toChecked, TextPane& input, TextPane& output);

}  // namespace hyconv::app
