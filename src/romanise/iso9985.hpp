// ISO 9985 romanisation from either Armenian encoding: with its letters precomposed ("ž", "ṙ"),
// or written in ASCII as RFC 1345 mnemonics ("z<", "r.").
#pragma once

#include <cstddef>

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

void ArmSCII8ToISO9985(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);
void UnicodeToISO9985(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      engine::UnitBuffer& out);

void ArmSCII8ToISO9985RFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                              engine::UnitBuffer& out);
void UnicodeToISO9985RFC1345(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                             engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ArmSCII8ToISO9985Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                             std::size_t end, char* w, engine::Scratch& s);
char* UnicodeToISO9985Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                            std::size_t end, char* w, engine::Scratch& s);
char* ArmSCII8ToISO9985RFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                    std::size_t end, char* w, engine::Scratch& s);
char* UnicodeToISO9985RFC1345Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                   std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
