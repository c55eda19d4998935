// ALA-LC as the Library of Congress table of 2022 has it, back to Armenian.
#pragma once

#include <cstddef>

#include "engine/byte_cursors.hpp"
#include "engine/engine.hpp"

namespace hyconv {

void ALALC2022ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                        engine::UnitBuffer& out);
void ALALC2022ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                         engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ALALC2022ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                              std::size_t end, char* w, engine::Scratch& s);
char* ALALC2022ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                               std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
