// Armenian -> the informal ASCII web transliteration ("translit vemor standart").
#pragma once

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

void ArmSCII8ToVemor(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
void UnicodeToVemor(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ArmSCII8ToVemorBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s);
char* UnicodeToVemorBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
