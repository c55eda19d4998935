#include "logic/driver.hpp"

#include <memory>

namespace hyconv::app {

void RunConversion(ConversionFrame& frame, const DispatchRow& row, TextPane& input,
                   TextPane& output) {
  output.setText(u"");
  frame.inputCopy = input.text();
  frame.outputText = convertWithRow(row, frame.inputCopy);
  output.setText(frame.outputText);
}

int RunDispatch(const std::function<bool(Scheme)>& fromChecked,
                const std::function<bool(Scheme)>& toChecked, TextPane& input, TextPane& output) {
  // The frame lives only while the command runs and is released on every way out of it.
  auto frame = std::make_unique<ConversionFrame>();
  int ran = 0;
  for (const DispatchRow& row : dispatchTable()) {
    if (fromChecked(row.pair.from) && toChecked(row.pair.to)) {
      RunConversion(*frame, row, input, output);
      ++ran;
    }
  }
  return ran;
}

}  // namespace hyconv::app
