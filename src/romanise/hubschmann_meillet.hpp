// Hübschmann-Meillet romanisation: Armenian text, ArmSCII-8 or Unicode, written in Latin letters
// with diacritics.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToHubschmannMeillet(const engine::Input& in, std::ptrdiff_t begin,
                                 std::ptrdiff_t end, engine::UnitBuffer& out);
void UnicodeToHubschmannMeillet(const engine::Input& in, std::ptrdiff_t begin,
                                std::ptrdiff_t end, engine::UnitBuffer& out);

}  // namespace hyconv
