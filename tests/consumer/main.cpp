/*
 * Converts two Armenian letters and reports a match through the exit status.
 */
#include <hyconv/hyconv.hpp>

int main() {
  const std::u16string out = hyconv::convert(hyconv::Scheme::Unicode, hyconv::Scheme::ArmSCII8,
                                             u"\u0531\u0561");
  // Each UTF-16 unit holds one ArmSCII-8 byte.
  return out == u"\u00B2\u00B3" ? 0 : 1;
}
