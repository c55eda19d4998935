// ISO 9985 transliteration written with RFC 1345 mnemonics ("z<", "r.") back to Armenian in
// either encoding.
#pragma once

#include <cstddef>

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"

namespace hyconv {

void ISO9985RFC1345ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                             engine::UnitBuffer& out);
void ISO9985RFC1345ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                              engine::UnitBuffer& out);

// The same conversions straight from bytes to bytes.
char* ISO9985RFC1345ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                   std::size_t end, char* w, engine::Scratch& s);
char* ISO9985RFC1345ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                    std::size_t end, char* w, engine::Scratch& s);

}  // namespace hyconv
