// Armenian -> the informal ASCII web transliteration ("translit vemor standart").
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToVemor(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
void UnicodeToVemor(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);

}  // namespace hyconv
