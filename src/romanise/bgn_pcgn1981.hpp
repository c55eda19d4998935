// Armenian to the BGN/PCGN system of 1981 for place names, one way.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToBGNPCGN1981(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out);
void UnicodeToBGNPCGN1981(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                          engine::UnitBuffer& out);

}  // namespace hyconv
