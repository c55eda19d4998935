// Armenian to the BGN/PCGN system of 1981 for place names, one way.
#pragma once

#include <cstddef>

#include "engine/byte_cursors.hpp"
#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToBGNPCGN1981(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out);
void UnicodeToBGNPCGN1981(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                          engine::UnitBuffer& out);

// The same straight from bytes to bytes.
char* ArmSCII8ToBGNPCGN1981Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                               std::size_t end, char* w, engine::Scratch& s);
char* UnicodeToBGNPCGN1981Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
