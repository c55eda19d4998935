// Hübschmann-Meillet transliteration back to Armenian letters, in Unicode or ArmSCII-8.
#pragma once

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

void HubschmannMeilletToUnicode(const engine::Input& in, std::ptrdiff_t begin,
                                std::ptrdiff_t end, engine::UnitBuffer& out);
void HubschmannMeilletToArmSCII8(const engine::Input& in, std::ptrdiff_t begin,
                                 std::ptrdiff_t end, engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* HubschmannMeilletToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                      std::size_t end, char* w, engine::Scratch& s);
char* HubschmannMeilletToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                       std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
