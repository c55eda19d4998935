// Armenian to ALA-LC as the Library of Congress table of 2022 has it.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToALALC2022(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                         engine::UnitBuffer& out);
void UnicodeToALALC2022(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                        engine::UnitBuffer& out);

}  // namespace hyconv
