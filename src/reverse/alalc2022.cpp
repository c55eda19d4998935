// Placeholder until the rule list lands: copies the text.
#include "reverse/alalc2022.hpp"

namespace hyconv {
namespace {
void copyUnits(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
               engine::UnitBuffer& out) {
  for (std::ptrdiff_t p = begin; p < end; ++p) out.AppendUnit(static_cast<char16_t>(in.inside(p)));
}
}  // namespace
void ALALC2022ToArmSCII8(const engine::Input& in, std::ptrdiff_t b, std::ptrdiff_t e,
                         engine::UnitBuffer& out) { copyUnits(in, b, e, out); }
void ALALC2022ToUnicode(const engine::Input& in, std::ptrdiff_t b, std::ptrdiff_t e,
                        engine::UnitBuffer& out) { copyUnits(in, b, e, out); }
}  // namespace hyconv
