// The ALA-LC romanisation back to Armenian, with precomposed letters or with RFC 1345 mnemonics.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ALALCToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);
void ALALCToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
void ALALCRFC1345ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out);
void ALALCRFC1345ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                            engine::UnitBuffer& out);

}  // namespace hyconv
