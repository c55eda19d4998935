// ArmSCII-8 bytes straight to UTF-8, without a UTF-16 stage.
#pragma once

#include <string>
#include <string_view>

namespace hyconv {

// Appends what ArmSCII8ToUnicode, then UTF-8 encoding, make of `bytes`. That rule list reads no
// neighbour, so each byte's UTF-8 is compiled once from it, and any cut of the bytes converts
// exactly as the whole.
void appendArmSCII8AsUtf8(std::string_view bytes, std::string& out);

// The most bytes one ArmSCII-8 byte becomes.
inline constexpr std::size_t kArmSCII8Utf8MostPerByte = 3;

}  // namespace hyconv
