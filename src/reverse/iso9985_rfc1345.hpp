// ISO 9985 transliteration written with RFC 1345 mnemonics ("z<", "r.") back to Armenian in
// either encoding.
#pragma once

#include <cstddef>

#include "engine/engine.hpp"

namespace hyconv {

void ISO9985RFC1345ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                             engine::UnitBuffer& out);
void ISO9985RFC1345ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                              engine::UnitBuffer& out);

}  // namespace hyconv
