// The informal ASCII web transliteration ("translit vemor standart") -> Armenian.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void VemorToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
void VemorToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);

}  // namespace hyconv
