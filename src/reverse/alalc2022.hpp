// ALA-LC as the Library of Congress table of 2022 has it, back to Armenian.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ALALC2022ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                        engine::UnitBuffer& out);
void ALALC2022ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                         engine::UnitBuffer& out);

}  // namespace hyconv
