// Runs every conversion pair on the fuzz input and checks that streaming, cut into pieces of
// sizes taken from the input, gives exactly the whole-text result; the byte-level converters
// must take any bytes without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hyconv/hyconv.hpp"

namespace {

// Units that the schemes care about beyond ASCII, reachable from one input byte each.
constexpr char16_t kSpecial[] = {
    0x0589, 0x055A, 0x055B, 0x055C, 0x055D, 0x055E, 0x055F, 0x058A, 0x00AB, 0x00BB, 0x0098,
    0xE14B, 0x01F0, 0x0112, 0x0113, 0x00CB, 0x00EB, 0x017D, 0x017E, 0x00C7, 0x00E7, 0x0120,
    0x0121, 0x010C, 0x010D, 0x0160, 0x0161, 0x00D2, 0x00F2, 0x1E58, 0x1E59, 0x011A, 0x011B,
    0x1E5A, 0x1E5B, 0x014C, 0x014D, 0x018E, 0x018F, 0x0141, 0x0142, 0xD83D, 0xDE00, 0x2019,
};

// Bytes below 0x80 stay ASCII, 0x80-0xD6 become the Armenian letters and ligature, the rest the
// special units above.
std::u16string unitsOf(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b < 0x80)
      text.push_back(b);
    else if (b <= 0xD6)
      text.push_back(static_cast<char16_t>(0x0531 + (b - 0x80)));
    else
      text.push_back(kSpecial[(b - 0xD7) % (sizeof kSpecial / sizeof kSpecial[0])]);
  }
  return text;
}

void check(bool ok, const char* what) {
  if (!ok) {
    __builtin_printf("mismatch: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 7;  // piece sizes cycle from 1 up to this
  const std::u16string mapped = unitsOf(data + 1, size - 1);
  std::u16string rawUnits;  // bytes as units, as ArmSCII-8 text is held
  for (std::size_t i = 1; i < size; ++i) rawUnits.push_back(data[i]);
  const std::u16string& raw = rawUnits;

  for (const hyconv::Pair& pair : hyconv::pairs()) {
    for (const std::u16string* text : {&mapped, &raw}) {
      const std::u16string whole = hyconv::convert(pair.from, pair.to, *text);
      hyconv::StreamConverter stream(pair.from, pair.to);
      std::u16string pieces;
      for (std::size_t at = 0, n = 1; at < text->size(); at += n, n = n % step + 1)
        stream.feed(std::u16string_view(*text).substr(at, n), pieces);
      stream.finish(pieces);
      check(pieces == whole, pair.procedure.data());
    }
    try {
      hyconv::convertBytes(pair.from, pair.to,
                           std::string(reinterpret_cast<const char*>(data), size));
    } catch (const hyconv::InvalidUtf8&) {
    }
  }
  return 0;
}
