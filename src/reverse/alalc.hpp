// The ALA-LC romanisation back to Armenian, with precomposed letters or with RFC 1345 mnemonics.
#pragma once

#include <cstddef>

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

// The rules look at neighbours in the source, not at what was written: in "Ts'" the "T" looks two
// units ahead and writes capital CO, then "s" and the apostrophe write nothing.
void ALALCToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);
void ALALCToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
// RA needs both signs: "R-." gives RA, "R-" without the full stop gives REH.
void ALALCRFC1345ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out);
void ALALCRFC1345ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                            engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ALALCToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s);
// Returns the position just past the last byte written. Both begin and end must fall on character
// boundaries, since decoding starts at begin; neighbours outside that range are still read from d.
char* ALALCToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s);
char* ALALCRFC1345ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                 std::size_t end, char* w, engine::Scratch& s);
char* ALALCRFC1345ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                  std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
