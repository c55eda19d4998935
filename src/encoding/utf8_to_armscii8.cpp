#include "encoding/utf8_to_armscii8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "encoding/armscii8.hpp"
#include "unicode/utf8.hpp"
#include "simd/kernels.hpp"

namespace hyconv {
namespace {

// The leads of the two-byte characters the wide kernel reads, one row each: the Armenian block
// (U+0500-U+05BF) and the Latin-1 signs (U+0080-U+00BF: no-break space, guillemets).
constexpr unsigned char kRowLeads[4] = {0xD4, 0xD5, 0xD6, 0xC2};

// Which characters of the BMP have an ArmSCII-8 code: one bit each, found once. Most text that
// is not Armenian has none, and each such character is left out at once.
using CodeBits = std::array<std::uint64_t, 1024>;
const CodeBits& codeBits() {
  static const CodeBits bits = [] {
    CodeBits b{};
    unsigned char bytes[2];
    for (int u = 0; u < 0x10000; ++u)
      if (armscii8BytesOf(u, bytes) > 0)
        b[static_cast<std::size_t>(u) >> 6] |= std::uint64_t{1} << (u & 63);
    return b;
  }();
  return bits;
}
inline bool hasCode(const CodeBits& bits, char32_t cp) {
  return (bits[cp >> 6] >> (cp & 63) & 1) != 0;
}

const simd::Utf8ArmSCII8Tables& wideTables() {
  static const simd::Utf8ArmSCII8Tables tables = [] {
    simd::Utf8ArmSCII8Tables t{};
    unsigned char bytes[2];
    for (int u = 0; u < 128; ++u) {
      const int count = armscii8BytesOf(u, bytes);
      t.ascii[u] = count == 1 ? bytes[0] : 0;
    }
    for (int row = 0; row < 4; ++row) {
      const unsigned lead = kRowLeads[row];
      t.leadRow[lead & 0x3F] = static_cast<std::uint8_t>(row << 6);
      t.leadOk[lead & 0x3F] = 1;
      for (unsigned last = 0; last < 64; ++last) {
        const int cp = static_cast<int>(((lead & 0x1Fu) << 6) | last);
        const int count = armscii8BytesOf(cp, bytes);
        // A byte 0 would read as "not one byte"; only U+0000 writes it.
        if (count == 1 && bytes[0] == 0) throw std::logic_error("hyconv: wide table");
        t.two[row * 64 + last] = count == 1 ? bytes[0] : 0;
        if (count > 1) throw std::logic_error("hyconv: wide table");
      }
    }
    // The kernel takes every other character of two bytes, and of three but U+2026, for one
    // with no code.
    const CodeBits& codes = codeBits();
    for (char32_t u = 0x80; u < 0x10000; u += 64) {
      const bool inRow = u < 0x800 && t.leadOk[(0xC0 | u >> 6) & 0x3F] != 0;
      const std::uint64_t others = u == 0x2000 ? ~(std::uint64_t{1} << (0x2026 & 63)) : ~0ull;
      if (!inRow && (codes[u >> 6] & others) != 0) throw std::logic_error("hyconv: wide table");
    }
    if (armscii8BytesOf(0x2026, bytes) != 1) throw std::logic_error("hyconv: wide table");
    t.ellipsis = bytes[0];
    return t;
  }();
  return tables;
}

// What the portable loop reads without a branch a character. `pair`: the code of the character
// that starts at two bytes, indexed by them as they stand in a little-endian word (the first
// lowest): for ASCII, whatever follows it; for two bytes, a lead and a continuation. 0 where the
// character has no one-byte code, where the bytes are not such a character (a continuation
// alone, a lead of three bytes or more, the overlong leads C0 and C1), and for NUL: the walk
// below takes those. `layout`: where the characters of eight bytes start, read as if every byte
// with its high bit set began a character of two, by whether the first byte ends a character
// begun before (bit 8) and by which bytes have that bit (bits 0-7).
struct PortableTables {
  struct Layout {
    // Where each character starts; past the last, where the first does again, so that every
    // lookup of the eight checks a character of the block.
    std::uint8_t starts[8] = {};
    std::uint8_t chars = 0;  // the characters that start in the eight bytes
  };
  std::array<std::uint8_t, 0x10000> pair{};
  std::array<Layout, 512> layout{};
};

const PortableTables& portableTables() {
  static const PortableTables tables = [] {
    PortableTables t;
    unsigned char bytes[2];
    const auto code = [&](unsigned cp) -> std::uint8_t {
      return armscii8BytesOf(static_cast<int>(cp), bytes) == 1 ? bytes[0] : 0;
    };
    for (unsigned first = 1; first < 0x80; ++first) {
      const std::uint8_t c = code(first);
      for (unsigned next = 0; next < 0x100; ++next) t.pair[first | next << 8] = c;
    }
    for (unsigned cp = 0x80; cp < 0x800; ++cp)
      t.pair[(0xC0 | cp >> 6) | (0x80 | (cp & 0x3F)) << 8] = code(cp);
    for (unsigned key = 0; key < t.layout.size(); ++key) {
      PortableTables::Layout& l = t.layout[key];
      const unsigned first = key >> 8;
      unsigned at = first;
      while (at < 8) {
        l.starts[l.chars++] = static_cast<std::uint8_t>(at);
        at += 1 + (key >> at & 1);
      }
      for (unsigned k = l.chars; k < 8; ++k) l.starts[k] = static_cast<std::uint8_t>(first);
    }
    return t;
  }();
  return tables;
}

// Eight bytes as a little-endian word, the first byte lowest.
inline std::uint64_t wordAt(const unsigned char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// Two bytes as a little-endian word, the first byte lowest.
inline std::size_t pairAt(const unsigned char* p) {
  std::uint16_t x;
  std::memcpy(&x, p, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap16(x);
  return x;
}

// Converts from `i` on while the text is characters of one and two bytes that have a code, eight
// bytes a step, and stops where nine bytes no longer lie before `stop` (a character that starts
// in the last of the eight ends in the ninth); returns where it stopped. Writes up to eight
// bytes past what it converts. `i` must start a character.
std::size_t convertRun(const PortableTables& t, const unsigned char* d, std::size_t i,
                       std::size_t stop, char*& out) {
  char* w = out;
  // 1 where the eight bytes start with the end of a character the previous eight wrote. The
  // eight hold that byte, two for each character of two bytes wholly inside, and a lead that
  // starts the next: the count of high bits tells whether they end inside a character.
  unsigned inside = 0;
  while (stop - i >= 9) {
    const unsigned char* p = d + i;
    const std::uint64_t high = (wordAt(p) & 0x8080808080808080u) >> 7;
    const unsigned bits = static_cast<unsigned>((high * 0x0102040810204080u) >> 56);
    const unsigned count = static_cast<unsigned>((high * 0x0101010101010101u) >> 56);
    const PortableTables::Layout& l = t.layout[inside << 8 | bits];
    unsigned bad = 0;  // a code less one is above 0xFF only where the code is 0
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned c = t.pair[pairAt(p + l.starts[k])];
      w[k] = static_cast<char>(c);
      bad |= c - 1;
    }
    if (bad > 0xFF) break;
    w += l.chars;
    i += 8;
    inside = (inside + count) & 1;
  }
  out = w;
  return i + inside;
}

}  // namespace

std::size_t Utf8ToArmSCII8::convert(std::string_view bytes, std::string& out, bool& illFormed) {
  using unicode::decodeAt;
  const simd::Utf8ArmSCII8Tables& t = wideTables();
  const CodeBits& codes = codeBits();
  const PortableTables& portable = portableTables();
  const auto kernel = simd::kernels().utf8ToArmSCII8;
  // Left uninitialised: written before it is read.
  if (!buffer_) buffer_ = std::unique_ptr<char[]>(new char[kBufferSize]);
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  illFormed = false;
  // The kernel reads blocks of characters that write one byte each; this loop takes what it
  // leaves.
  simd::KernelRetry retry(kernel != nullptr, 0);
  bool stopped = false;
  while (i < n && !stopped) {
    const std::size_t stop = std::min(n, i + kBlock);
    char* w = buffer_.get();
    while (i < stop) {
      if (retry.due(i)) {
        // Room: a byte a byte read and 64 more.
        HYCONV_ASSUME(buffer_.get() + kBufferSize - w >=
                      static_cast<std::ptrdiff_t>(stop - i) + 64);
        const simd::Step step = kernel(d + i, stop - i, w, t);
        leftOut_ += step.leftOut;
        retry.stopped(i, i + step.read);
        i += step.read;
        w = step.w;
        if (i >= stop) break;
      }
      // ASCII and Armenian without a branch a character, up to where the kernel is due again.
      // Room: a byte a byte read and eight more.
      HYCONV_ASSUME(buffer_.get() + kBufferSize - w >= static_cast<std::ptrdiff_t>(stop - i) + 8);
      if (const std::size_t to = convertRun(portable, d, i, std::min(stop, retry.next()), w);
          to != i) {
        i = to;
        continue;
      }
      if (d[i] < 0x80 && t.ascii[d[i]] != 0) {
        *w++ = static_cast<char>(t.ascii[d[i++]]);
        continue;
      }
      if (i + 1 < n && d[i] >= 0x80) {
        if (const auto one = portable.pair[d[i] | d[i + 1] << 8]; one != 0) {
          *w++ = static_cast<char>(one);
          i += 2;
          continue;
        }
      }
      // Two and three bytes with no code: left out, checked inline, with the run of them after.
      const auto leftOutAt = [&](std::size_t at) -> std::size_t {
        const unsigned b0 = d[at];
        if (b0 < 0xC2 || b0 > 0xEF || at + 2 >= n) return 0;
        if (b0 < 0xE0) {
          const unsigned b1 = d[at + 1];
          return (b1 & 0xC0) == 0x80 && !hasCode(codes, ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu)) ? 2
                                                                                           : 0;
        }
        const char32_t cp = unicode::threeByteAt(d, at, n);
        return cp != 0 && !hasCode(codes, cp) ? 3 : 0;
      };
      if (std::size_t length = leftOutAt(i); length != 0) {
        do {
          ++leftOut_;
          i += length;
        } while (i < stop && (length = leftOutAt(i)) != 0);
        continue;
      }
      bool cut = false;
      const std::size_t length = unicode::charLength(d, i, n, cut);
      if (length == 0 || cut) {
        illFormed = length == 0;
        stopped = true;
        break;
      }
      const char32_t cp = decodeAt(d, i).cp;
      unsigned char two[2];
      if (cp < 0x10000) {
        const int count = armscii8BytesOf(static_cast<int>(cp), two);
        for (int k = 0; k < count; ++k) *w++ = static_cast<char>(two[k]);
        leftOut_ += count == 0;
      } else {
        // A surrogate pair: neither half has a code, and the character counts once.
        const int high = armscii8BytesOf(unicode::highOf(cp), two);
        for (int k = 0; k < high; ++k) *w++ = static_cast<char>(two[k]);
        const int low = armscii8BytesOf(unicode::lowOf(cp), two);
        for (int k = 0; k < low; ++k) *w++ = static_cast<char>(two[k]);
        leftOut_ += high == 0;
      }
      i += length;
    }
    out.append(buffer_.get(), static_cast<std::size_t>(w - buffer_.get()));
  }
  return i;
}

engine::Outcome Utf8ToArmSCII8::feed(std::string_view bytes, std::string& out) {
  if (!started_) {
    const std::size_t take = std::min(unicode::kByteOrderMark.size() - carry_.size(), bytes.size());
    carry_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (carry_.size() < unicode::kByteOrderMark.size()) return engine::Outcome::Converted;
    started_ = true;
    if (carry_ == unicode::kByteOrderMark) {
      offset_ += carry_.size();
      carry_.clear();
    }
  }
  bool illFormed = false;
  if (!carry_.empty()) {
    // The carried bytes, with enough of the new ones to end any character they start.
    const std::size_t had = carry_.size();
    const std::size_t take = std::min<std::size_t>(4, bytes.size());
    carry_.append(bytes.substr(0, take));
    const std::size_t read = convert(carry_, out, illFormed);
    offset_ += read;
    if (illFormed) {
      pending_.assign(carry_, read);
      pending_.append(bytes.substr(take));
      carry_.clear();
      return engine::Outcome::FallBack;
    }
    if (read < had) {  // still cut: every new byte went into the carry
      carry_.erase(0, read);
      return engine::Outcome::Converted;
    }
    bytes.remove_prefix(read - had);
    carry_.clear();
  }
  const std::size_t read = convert(bytes, out, illFormed);
  offset_ += read;
  if (illFormed) {
    pending_.assign(bytes.substr(read));
    return engine::Outcome::FallBack;
  }
  carry_.assign(bytes.substr(read));
  return engine::Outcome::Converted;
}

engine::Outcome Utf8ToArmSCII8::finish(std::string& out) {
  started_ = true;  // a text shorter than a byte order mark holds none
  if (carry_.empty()) return engine::Outcome::Converted;
  bool illFormed = false;
  const std::size_t read = convert(carry_, out, illFormed);
  offset_ += read;
  if (read == carry_.size()) {
    carry_.clear();
    return engine::Outcome::Converted;
  }
  pending_.assign(carry_, read);
  carry_.clear();
  return engine::Outcome::FallBack;
}

void Utf8ToArmSCII8::reset() {
  carry_.clear();
  pending_.clear();
  offset_ = 0;
  leftOut_ = 0;
  started_ = false;
}

}  // namespace hyconv
