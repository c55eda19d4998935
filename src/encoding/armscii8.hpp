// Conversions between the two Armenian encodings.
#pragma once

#include "engine/engine.hpp"

namespace hyconv {

void ArmSCII8ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);
void UnicodeToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out);

// What UnicodeToArmSCII8 writes for one unit, from its table: returns the count of bytes (at most
// two) put in `bytes`; 0 where the unit has no code.
int armscii8BytesOf(int unit, unsigned char bytes[2]);

}  // namespace hyconv
