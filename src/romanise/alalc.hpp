// Armenian to the ALA-LC romanisation, with precomposed letters or with RFC 1345 mnemonics.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToALALC(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
void UnicodeToALALC(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);
void ArmSCII8ToALALCRFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                            engine::UnitBuffer& out);
void UnicodeToALALCRFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out);

}  // namespace hyconv
