#include "engine/engine.hpp"

namespace hyconv::engine {

std::u16string convertWhole(ConversionProcedure procedure, std::u16string_view text) {
  UnitBuffer out;
  out.reserve(4 * text.size());
  procedure(Input(text), 0, static_cast<std::ptrdiff_t>(text.size()), out);
  return out.take();
}

}  // namespace hyconv::engine
