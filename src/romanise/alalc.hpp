// Armenian to the ALA-LC romanisation, with precomposed letters or with RFC 1345 mnemonics.
#pragma once

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

// Appends to out the romanised form of the units from begin to end, taking context-free units from
// a table and the rest through rules that look at neighbouring units. YIWN writes nothing itself:
// the ECH or VO before it writes for both, so ECH then YIWN gives "ew" and VO then YIWN gives "u".
void ArmSCII8ToALALC(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                     engine::UnitBuffer& out);
void UnicodeToALALC(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                    engine::UnitBuffer& out);
// Differs from the precomposed form in four letters, RA for example giving "r-." instead of
// U+1E5B, and in dropping the Armenian question mark.
void ArmSCII8ToALALCRFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                            engine::UnitBuffer& out);
void UnicodeToALALCRFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ArmSCII8ToALALCBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                           std::size_t end, char* w, engine::Scratch& s);
// Takes d as UTF-8 and runs the same letter rules as UnicodeToALALC, through a neighbour cursor.
char* UnicodeToALALCBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                          std::size_t end, char* w, engine::Scratch& s);
char* ArmSCII8ToALALCRFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                  std::size_t end, char* w, engine::Scratch& s);
char* UnicodeToALALCRFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                 std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
