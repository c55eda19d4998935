// Conversions between the two Armenian encodings.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);
void UnicodeToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);

}  // namespace hyconv
