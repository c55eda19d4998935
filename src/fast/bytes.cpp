#include "fast/bytes.hpp"

#include <algorithm>

#include "engine/nfc.hpp"
#include "fast/wide.hpp"

namespace hyconv::fast {
namespace {

// Eight bytes at a time while they are all ASCII.
std::size_t skipAscii(const unsigned char* d, std::size_t i, std::size_t n) {
  while (i + 8 <= n) {
    std::uint64_t v;
    std::memcpy(&v, d + i, 8);
    if (v & 0x8080808080808080u) break;
    i += 8;
  }
  while (i < n && d[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::size_t charLength(const unsigned char* d, std::size_t i, std::size_t n, bool& cut) {
  cut = false;
  const unsigned b0 = d[i];
  std::size_t len;
  unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
  if (b0 < 0x80) return 1;
  if (b0 < 0xC2) return 0;
  if (b0 < 0xE0) {
    len = 2;
  } else if (b0 < 0xF0) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 < 0xF5) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= n) {
      cut = true;
      return n - i;
    }
    const unsigned b = d[i + k];
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return len;
}

Utf8Check checkUtf8(const unsigned char* d, std::size_t n, bool stableOnly) {
  // Characters below U+0300 (leads up to 0xCB) are all stable.
  const unsigned char lastWideLead = stableOnly ? 0xCB : 0xDF;
  std::size_t i = 0;
  while (i < n) {
    i += wellFormedWide(d + i, n - i, lastWideLead);
    // What the wide kernel gives back, a character at a time up to and through the first it
    // does not read; then the wide kernel again. Without one, to the end.
    for (bool past = false; i < n && !past;) {
      const unsigned b0 = d[i];
      if (b0 < 0x80) {
        i = skipAscii(d, i + 1, n);
        continue;
      }
      // Two bytes (Armenian, and Latin letters with diacritics up to U+07FF): the common case.
      if (b0 - 0xC2u < 0x1Eu && i + 1 < n && (d[i + 1] & 0xC0) == 0x80) {
        const char32_t cp = ((b0 & 0x1Fu) << 6) | (d[i + 1] & 0x3Fu);
        if (stableOnly && cp >= 0x300 && !engine::isStableCharacter(cp)) return {i, true};
        past = b0 > lastWideLead && wideKernels();
        i += 2;
        continue;
      }
      bool cut = false;
      const std::size_t len = charLength(d, i, n, cut);
      if (cut) return {i, false};
      if (len == 0) return {i, true};
      if (stableOnly && !engine::isStableCharacter(decodeAt(d, i).cp)) return {i, true};
      past = wideKernels();
      i += len;
    }
  }
  return {n, false};
}

char* putUnitsSlowly(char* w, std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u < 0x80) {
      *w++ = static_cast<char>(u);
    } else if (u < 0x800) {
      w[0] = static_cast<char>(0xC0 | (u >> 6));
      w[1] = static_cast<char>(0x80 | (u & 0x3F));
      w += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
               units[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
      w[0] = static_cast<char>(0xF0 | (cp >> 18));
      w[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      w[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      w[3] = static_cast<char>(0x80 | (cp & 0x3F));
      w += 4;
    } else {
      const char32_t c = (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u;  // a lone surrogate
      w[0] = static_cast<char>(0xE0 | (c >> 12));
      w[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      w[2] = static_cast<char>(0x80 | (c & 0x3F));
      w += 3;
    }
  }
  return w;
}

}  // namespace hyconv::fast
