/*
 * Converts a complete text in one call, walking every position from 0 to its end.
 */
#include "engine/engine.hpp"

namespace hyconv::engine {

std::u16string convertWhole(ConversionProcedure procedure, std::u16string_view text,
                            std::size_t* leftOut) {
  UnitBuffer out;
  // Room for the worst case: 10 units may become 40.
  out.reserve(checkedMul(kMostPerUnit, text.size()));
  procedure(Input(text), 0, static_cast<std::ptrdiff_t>(text.size()), out);
  if (leftOut != nullptr) *leftOut += out.leftOut();
  return out.take();
}

}  // namespace hyconv::engine
