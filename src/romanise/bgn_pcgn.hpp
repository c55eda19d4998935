// BGN/PCGN romanisation: Armenian text, ArmSCII-8 or Unicode, written in ASCII letters.
#pragma once

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

void ArmSCII8ToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);
void UnicodeToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ArmSCII8ToBGNPCGNBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                             std::size_t end, char* w, engine::Scratch& s);
char* UnicodeToBGNPCGNBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                            std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
