// ISO 9985 transliteration, its letters precomposed, back to Armenian in either encoding.
#pragma once

#include <cstddef>

#include "engine/engine.hpp"

namespace hyconv {

void ISO9985ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      engine::UnitBuffer& out);
void ISO9985ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);

}  // namespace hyconv
