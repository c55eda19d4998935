#include "encoding/armscii8_utf8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "encoding/armscii8.hpp"
#include "engine/engine.hpp"
#include "unicode/utf8.hpp"
#include "simd/kernels.hpp"

namespace hyconv {
namespace {

// What one byte becomes: up to three bytes of UTF-8, in a word written whole.
// Room past the end that the loops below may overwrite: a row's four bytes, or the wide
// kernel's 64.
constexpr std::size_t kSlack = 64;

struct alignas(8) Utf8Of {
  char bytes[4] = {};
  std::uint32_t size = 0;
};

struct ByteTable {
  std::array<Utf8Of, 256> rows{};
  // The same, packed in a word: the UTF-8 in the low three bytes as they stand in memory on a
  // little-endian machine, its length in the top byte.
  std::array<std::uint32_t, 256> packed{};
  simd::ArmSCII8Utf8Tables wide{};

  ByteTable() {
    for (int b = 0; b < 256; ++b) {
      const std::u16string one(1, static_cast<char16_t>(b));
      std::string utf8;
      unicode::Utf8Encoder encoder;
      encoder.encode(engine::convertWhole(&ArmSCII8ToUnicode, one), utf8);
      encoder.finish(utf8);
      if (utf8.size() > kArmSCII8Utf8MostPerByte) throw std::logic_error("hyconv: byte table");
      Utf8Of& row = rows[static_cast<std::size_t>(b)];
      std::memcpy(row.bytes, utf8.data(), utf8.size());
      row.size = static_cast<std::uint8_t>(utf8.size());
      for (std::size_t k = utf8.size(); k-- > 0;)
        packed[static_cast<std::size_t>(b)] =
            packed[static_cast<std::size_t>(b)] << 8 | static_cast<unsigned char>(utf8[k]);
      packed[static_cast<std::size_t>(b)] |= static_cast<std::uint32_t>(utf8.size()) << 24;
      wide.first[b] = static_cast<std::uint8_t>(row.bytes[0]);
      wide.second[b] = utf8.size() == 1   ? 0
                       : utf8.size() == 2 ? static_cast<std::uint8_t>(row.bytes[1])
                                          : 0xFF;
    }
  }
};

const ByteTable& table() {
  static const ByteTable t;
  return t;
}

// Whether eight bytes are all ASCII and none of them is one of the three that ArmSCII-8 reads as
// an Armenian sign (":", "`", "~"): such a run is copied whole.
bool eightCopied(const unsigned char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  if (x & 0x8080808080808080u) return false;
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const auto hasByte = [&](unsigned char c) {
    const std::uint64_t y = x ^ (kOnes * c);
    return ((y - kOnes) & ~y & kHigh) != 0;
  };
  return !hasByte(':') && !hasByte('`') && !hasByte('~');
}

// Writes the rows of the eight bytes at `p`, each as a word (its top byte overwritten by the
// next); returns the end of what they write.
char* eightRows(const ByteTable& t, const unsigned char* p, char* w) {
  if constexpr (std::endian::native == std::endian::little) {
    for (int k = 0; k < 8; ++k) {
      const std::uint32_t row = t.packed[p[k]];
      std::memcpy(w, &row, sizeof row);
      w += row >> 24;
    }
  } else {
    for (int k = 0; k < 8; ++k) {
      const Utf8Of& row = t.rows[p[k]];
      std::memcpy(w, row.bytes, sizeof row.bytes);
      w += row.size;
    }
  }
  return w;
}

}  // namespace

void appendArmSCII8AsUtf8(std::string_view bytes, std::string& out) {
  const ByteTable& t = table();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  const std::size_t base = out.size();
  const std::size_t worst = engine::checkedMul(kArmSCII8Utf8MostPerByte, bytes.size());
  // Room for the worst case is made when the string is empty and the piece modest (the command's
  // case); a string that holds text already, or a huge piece, grows by exactly what the text
  // needs, so that a whole text never takes more than it and its result.
  constexpr std::size_t kModestRoom = std::size_t{4} << 20;
  if (out.capacity() - base < worst) {
    if (base == 0 && worst <= kModestRoom) {
      out.reserve(worst);
    } else {
      std::size_t size = 0;
      for (const auto* q = p; q != end; ++q) size += t.rows[*q].size;
      out.reserve(engine::checkedAdd(base, size));
    }
  }
  // Converted a block at a time into a buffer that stays in cache, then appended: no room is
  // cleared first.
  constexpr std::size_t kBlock = 4096;
  char buffer[kArmSCII8Utf8MostPerByte * kBlock + kSlack];
  const auto kernel = simd::kernels().armscii8ToUtf8;
  while (p != end) {
    const auto* const stop = p + std::min<std::size_t>(kBlock, static_cast<std::size_t>(end - p));
    char* w = buffer;
    while (p != stop) {
      // Blocks of ASCII and two-byte characters, where the processor has the wide kernel.
      if (kernel != nullptr) {
        HYCONV_ASSUME(buffer + sizeof buffer - w >= 2 * (stop - p) + 64);
        const simd::Step step = kernel(p, static_cast<std::size_t>(stop - p), w, t.wide);
        p += step.read;
        w = step.w;
        if (p == stop) break;
      }
      // Latin text: runs copied whole, eight bytes at a time.
      if (*p < 0x80)
        while (stop - p >= 8 && eightCopied(p)) {
          std::memcpy(w, p, 8);
          w += 8;
          p += 8;
        }
      // Armenian text and the rest: each row written four bytes at once, eight rows a step.
      if (stop - p >= 8) {
        HYCONV_ASSUME(buffer + sizeof buffer - w >= 3 * (stop - p) + 1);
        w = eightRows(t, p, w);
        p += 8;
        continue;
      }
      for (; p != stop; ++p) {
        const Utf8Of& row = t.rows[*p];
        std::memcpy(w, row.bytes, sizeof row.bytes);
        w += row.size;
      }
    }
    out.append(buffer, static_cast<std::size_t>(w - buffer));
  }
}

}  // namespace hyconv
