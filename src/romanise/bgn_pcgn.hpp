// BGN/PCGN romanisation: Armenian text, ArmSCII-8 or Unicode, written in ASCII letters.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);
void UnicodeToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      engine::UnitBuffer& out);

}  // namespace hyconv
