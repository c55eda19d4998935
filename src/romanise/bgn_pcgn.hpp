// BGN/PCGN romanisation: Armenian text, ArmSCII-8 or Unicode, written in ASCII letters.
#pragma once

#include "engine/engine.hpp"
#include "fast/bytes.hpp"

namespace hyconv {

void ArmSCII8ToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);
void UnicodeToBGNPCGN(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ArmSCII8ToBGNPCGNBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                             std::size_t end, char* w, fast::Scratch& s);
char* UnicodeToBGNPCGNBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                            std::size_t end, char* w, fast::Scratch& s);

}  // namespace hyconv
