// Conversions between the two Armenian encodings.
#pragma once

#include "engine/engine.hpp"
#include "fast/bytes.hpp"

namespace hyconv {

void ArmSCII8ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);
void UnicodeToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);

// UTF-8 straight to ArmSCII-8, from the same table.
char* UnicodeToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                             std::size_t end, char* w, fast::Scratch& s);

}  // namespace hyconv
