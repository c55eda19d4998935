// Armenian to ALA-LC as the Library of Congress table of 2022 has it.
#pragma once

#include <cstddef>

#include "engine/byte_cursors.hpp"
#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToALALC2022(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                         engine::UnitBuffer& out);
void UnicodeToALALC2022(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                        engine::UnitBuffer& out);

// The same straight from bytes to bytes.
char* ArmSCII8ToALALC2022Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                               std::size_t end, char* w, engine::Scratch& s);
char* UnicodeToALALC2022Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                              std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
