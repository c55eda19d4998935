// The informal ASCII web transliteration ("translit vemor standart") -> Armenian.
#pragma once

#include <cstddef>

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

void VemorToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
void VemorToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* VemorToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s);
char* VemorToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
