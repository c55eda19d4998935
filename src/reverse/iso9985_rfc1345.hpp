// ISO 9985 transliteration written with RFC 1345 mnemonics ("z<", "r.") back to Armenian in
// either encoding.
#pragma once

#include <cstddef>

#include "engine/engine.hpp"
#include "fast/bytes.hpp"

namespace hyconv {

void ISO9985RFC1345ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                             engine::UnitBuffer& out);
void ISO9985RFC1345ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                              engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ISO9985RFC1345ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                   std::size_t end, char* w, fast::Scratch& s);
char* ISO9985RFC1345ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                    std::size_t end, char* w, fast::Scratch& s);

}  // namespace hyconv
