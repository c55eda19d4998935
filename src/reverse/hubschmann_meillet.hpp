// Hübschmann-Meillet transliteration back to Armenian letters, in Unicode or ArmSCII-8.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void HubschmannMeilletToUnicode(const engine::Input& in, std::ptrdiff_t begin,
                                std::ptrdiff_t end, engine::UnitBuffer& out);
void HubschmannMeilletToArmSCII8(const engine::Input& in, std::ptrdiff_t begin,
                                 std::ptrdiff_t end, engine::UnitBuffer& out);

}  // namespace hyconv
