// Placeholder until the rule list lands: copies the text.
#include "romanise/alalc2022.hpp"

namespace hyconv {
namespace {
void copyUnits(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
               engine::UnitBuffer& out) {
  for (std::ptrdiff_t p = begin; p < end; ++p) out.AppendUnit(static_cast<char16_t>(in.inside(p)));
}
}  // namespace
void ArmSCII8ToALALC2022(const engine::Input& in, std::ptrdiff_t b, std::ptrdiff_t e,
                         engine::UnitBuffer& out) { copyUnits(in, b, e, out); }
void UnicodeToALALC2022(const engine::Input& in, std::ptrdiff_t b, std::ptrdiff_t e,
                        engine::UnitBuffer& out) { copyUnits(in, b, e, out); }
}  // namespace hyconv
