#include "unicode/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>

#include "hyconv/hyconv.hpp"
#include "simd/kernels.hpp"
#include "unicode/nfc.hpp"

namespace hyconv::unicode {
namespace {

// Length of a sequence by its lead byte; 0 for a byte that cannot lead one.
constexpr std::size_t sequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Whether the second byte is allowed after this lead byte (rules out overlong forms, surrogates
// and code points above U+10FFFF).
constexpr bool secondByteFits(unsigned char lead, unsigned char b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

constexpr bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

char16_t* writeCodePoint(char32_t cp, char16_t* w) {
  if (cp < 0x10000) {
    *w++ = static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
  return w;
}

// What decoding one sequence did: the bytes used (0 if the bytes end before the sequence does,
// being a valid start of one) and the new end of the output. With `bad`, the first `used` bytes
// are a maximal ill-formed subpart: a byte that cannot start a sequence, or a start that the next
// byte does not continue.
struct Sequence {
  std::size_t used;
  char16_t* w;
  bool bad = false;
};

// Decodes one sequence starting at p (n bytes available) into `w`, which has room for two units.
// Out of line: the fast loop keeps its write position in a register and passes it by value.
[[gnu::noinline]] Sequence decodeOne(const unsigned char* p, std::size_t n, char16_t* w) {
  const unsigned char lead = p[0];
  const std::size_t len = sequenceLength(lead);
  if (len == 0) return {1, w, true};
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= n) return {0, w};
    const bool fits = i == 1 ? secondByteFits(lead, p[1]) : isContinuation(p[i]);
    if (!fits) return {i, w, true};
  }
  char32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return {len, writeCodePoint(cp, w)};
}

constexpr char16_t kReplacementUnit = 0xFFFD;

// Two bytes, the first in the low half.
unsigned load16(const unsigned char* q) { return q[0] | (q[1] << 8); }

// Encodes four units of U+0080-U+07FF (the Armenian block among them) into eight bytes at
// once; returns false, writing nothing, for any other four units.
bool encodeFourPairs(const char16_t* p, char* w) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t u;
  std::memcpy(&u, p, sizeof u);
  if ((u & 0xF800F800F800F800u) != 0) return false;                // some unit from U+0800 up
  if (!everyLaneNonZero(u & 0x0780078007800780u)) return false;   // some unit below U+0080
  const std::uint64_t bytes =
      0x80C080C080C080C0u | ((u >> 6) & 0x001F001F001F001Fu) | ((u & 0x003F003F003F003Fu) << 8);
  std::memcpy(w, &bytes, sizeof bytes);
  return true;
}

// Encodes four ASCII units into four bytes at once; returns false, writing nothing, otherwise.
bool encodeFourAscii(const char16_t* p, char* w) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t u;
  std::memcpy(&u, p, sizeof u);
  if ((u & 0xFF80FF80FF80FF80u) != 0) return false;
  const std::uint32_t bytes = static_cast<std::uint32_t>((u & 0xFF) | ((u >> 8) & 0xFF00) |
                                                         ((u >> 16) & 0xFF0000) |
                                                         ((u >> 24) & 0xFF000000));
  std::memcpy(w, &bytes, sizeof bytes);
  return true;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// A surrogate `u` and the unit after it: four bytes for a pair, U+FFFD for a lone surrogate.
char* writeSurrogates(char* w, char16_t u, char16_t next) {
  if (u <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
    const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (next - 0xDC00);
    w[0] = static_cast<char>(0xF0 | (cp >> 18));
    w[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    w[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    w[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return w + 4;
  }
  return std::copy(kReplacement.begin(), kReplacement.end(), w);
}

}  // namespace

void Utf8Decoder::decode(std::string_view bytes, UnitBuffer& out) {
  if (!started_) {
    const std::size_t take = std::min(kByteOrderMark.size() - head_.size(), bytes.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < kByteOrderMark.size()) return;
    started_ = true;
    if (head_ == kByteOrderMark)
      offset_ += head_.size();
    else
      decodeBody(head_, out);
    head_.clear();
  }
  decodeBody(bytes, out);
}

void Utf8Decoder::decodeBody(std::string_view bytes, UnitBuffer& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();

  // Complete a sequence cut by the previous piece, one byte at a time.
  if (pendingCount_ > 0) {
    const std::size_t at = offset_ - pendingCount_;
    while (n > 0 && pendingCount_ > 0) {
      pending_[pendingCount_++] = *p++;
      --n;
      ++offset_;
      const Sequence d = decodeOne(pending_, pendingCount_, out.claim(2));
      if (d.bad) {
        if (!replace_) throw InvalidUtf8(at);
        // The held bytes were a start that this byte does not continue: it is read again.
        const std::size_t back = pendingCount_ - d.used;
        p -= back;
        n += back;
        offset_ -= back;
        out.AppendUnit(kReplacementUnit);
        ++replaced_;
        pendingCount_ = 0;
      } else if (d.used > 0) {
        out.commit(d.w);
        pendingCount_ = 0;
      }
    }
    if (pendingCount_ > 0) return;
  }

  // At most one unit per byte: write in place; a bad sequence commits nothing of this piece.
  char16_t* w = out.claim(checkedAdd(n, 2));
  const unsigned char* q = p;
  const unsigned char* const end = p + n;
  while (q != end) {
    if (q[0] < 0x80) {
      // Latin text: eight ASCII bytes at a time while they last.
      while (end - q >= 8 && allAscii(q)) {
        for (int i = 0; i < 8; ++i) w[i] = q[i];
        w += 8;
        q += 8;
      }
      if (q != end && q[0] < 0x80) *w++ = *q++;
      continue;
    }
    // Armenian words: four two-byte sequences at a time while they last.
    while (end - q >= 8 && decodeFourPairs(q, w)) {
      q += 8;
      w += 4;
    }
    if (q == end) break;
    // A two-byte sequence (lead 0xC2-0xDF, then a continuation byte) covers the Armenian
    // block: the common case.
    if (end - q >= 2) {
      const unsigned v = load16(q);  // q[0] in the low byte
      if ((v & 0xC0E0) == 0x80C0 && (v & 0x1E) != 0) {
        *w++ = static_cast<char16_t>(((v & 0x1F) << 6) | ((v >> 8) & 0x3F));
        q += 2;
        continue;
      }
    }
    if (q[0] < 0x80) continue;  // the pairs above ended at ASCII
    // Three bytes (other scripts, punctuation).
    if (const char32_t cp = threeByteAt(q, 0, static_cast<std::size_t>(end - q)); cp != 0) {
      *w++ = static_cast<char16_t>(cp);
      q += 3;
      continue;
    }
    const Sequence d = decodeOne(q, static_cast<std::size_t>(end - q), w);
    if (d.bad) {
      if (!replace_) throw InvalidUtf8(offset_ + static_cast<std::size_t>(q - p));
      *w++ = kReplacementUnit;
      ++replaced_;
      q += d.used;
      continue;
    }
    if (d.used == 0) {  // cut by the end of the piece: keep the start for the next one
      pendingCount_ = static_cast<std::size_t>(end - q);
      std::memcpy(pending_, q, pendingCount_);
      break;
    }
    w = d.w;
    q += d.used;
  }
  out.commit(w);
  offset_ += n;
}

void Utf8Decoder::finish(UnitBuffer& out) {
  if (!started_) {
    started_ = true;
    if (head_ != kByteOrderMark) decodeBody(head_, out);
  }
  const std::size_t at = offset_ - pendingCount_;
  const bool cut = pendingCount_ > 0;
  reset();
  if (cut) {
    if (!replace_) throw InvalidUtf8(at);
    out.AppendUnit(kReplacementUnit);
    ++replaced_;
  }
}

char* encodeUnits(const char16_t* p, const char16_t* end, char* w, char16_t* heldHigh) {
  // Blocks of units with no surrogate go through the wide kernel, where the processor has it;
  // the block it stops at, and the 31 units after it, are written here first.
  const auto kernel = simd::kernels().utf16ToUtf8;
  const char16_t* wideFrom = kernel != nullptr ? p : end;
  while (p != end) {
    if (p >= wideFrom) {
      const simd::Step step = kernel(p, static_cast<std::size_t>(end - p), w);
      p += step.read;
      w = step.w;
      if (p == end) break;
      wideFrom = p + std::min<std::ptrdiff_t>(32, end - p);
    }
    if (*p < 0x80) {
      // Latin text: four units at a time while they last.
      while (end - p >= 4 && encodeFourAscii(p, w)) {
        p += 4;
        w += 4;
      }
      if (p != end && *p < 0x80) *w++ = static_cast<char>(*p++);
      continue;
    }
    // Armenian text: four units at a time while they last.
    while (end - p >= 4 && encodeFourPairs(p, w)) {
      p += 4;
      w += 8;
    }
    if (p == end) break;
    const char16_t u = *p++;
    if (u < 0x80) {
      *w++ = static_cast<char>(u);
    } else if (u < 0x800) {
      w[0] = static_cast<char>(0xC0 | (u >> 6));
      w[1] = static_cast<char>(0x80 | (u & 0x3F));
      w += 2;
    } else if (u < 0xD800 || u > 0xDFFF) {
      w[0] = static_cast<char>(0xE0 | (u >> 12));
      w[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      w[2] = static_cast<char>(0x80 | (u & 0x3F));
      w += 3;
    } else if (u <= 0xDBFF && p == end && heldHigh != nullptr) {
      *heldHigh = u;  // its partner may come with the next piece
    } else {
      const char16_t next = p == end ? 0 : *p;
      w = writeSurrogates(w, u, next);
      if (u <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) ++p;
    }
  }
  return w;
}

void Utf8Encoder::encode(std::u16string_view units, std::string& out) {
  // At most three bytes per unit (a surrogate pair takes four for two units): write in place.
  const std::size_t base = out.size();
  out.resize(checkedAdd(base, checkedAdd(checkedMul(3, units.size()), 3)));
  char* w = out.data() + base;
  const char16_t* p = units.data();
  const char16_t* const end = p + units.size();
  if (high_ != 0 && p != end) {  // the partner of a high surrogate from the last piece
    w = writeSurrogates(w, high_, *p);
    if (*p >= 0xDC00 && *p <= 0xDFFF) ++p;
    high_ = 0;
  }
  // Room: three bytes a unit and three more were made, less at most one for a pair begun in the
  // piece before.
  HYCONV_ASSUME(out.data() + out.size() - w >= 3 * (end - p));
  w = encodeUnits(p, end, w, &high_);
  out.resize(static_cast<std::size_t>(w - out.data()));
}

void Utf8Encoder::finish(std::string& out) {
  if (high_ != 0) out.append(kReplacement);
  high_ = 0;
}

// ---- Checking ----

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

// What is wrong with eight bytes as such text, given whether the byte before them is a lead
// (`carried`, bit 7); zero where nothing is. `leads` marks their leads.
inline std::uint64_t twoByteTextFaults(std::uint64_t x, std::uint64_t carried,
                                       std::uint64_t& leads) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  leads = x & (x << 1) & kHigh;                             // 11xxxxxx
  const std::uint64_t continuations = (x & kHigh) ^ leads;  // 10xxxxxx
  // Leads of three bytes and more (111xxxxx), and 0xC0 and 0xC1, which lead only overlong
  // forms: their bits 1-4 are all clear.
  const std::uint64_t payload = ((x & 0x1E1E1E1E1E1E1E1Eu) + 0x7F7F7F7F7F7F7F7Fu) & kHigh;
  return (leads & (x << 2)) | (leads & ~payload) | (continuations ^ ((leads << 8) | carried));
}

// The same where only the leads of U+0080..U+02FF (C2-CB) count as such, whose characters are
// all stable (Latin letters with their diacritics): a lead from 0xCC on is a fault too (bit 7 of
// a byte whose low five bits are 0x0C or more).
inline std::uint64_t latinTextFaults(std::uint64_t x, std::uint64_t carried,
                                     std::uint64_t& leads) {
  const std::uint64_t f = twoByteTextFaults(x, carried, leads);
  return f | (leads & ((x & 0x1F1F1F1F1F1F1F1Fu) + 0x7474747474747474u));
}

// Sixteen bytes at a time, then eight, while they are ASCII and characters of two bytes
// (Armenian words and the spaces between them): every continuation byte follows a lead of two
// bytes (C2-DF) and every such lead is followed by one, the lead that ends eight bytes by the
// first of the next eight. Returns the start of the first character not read so. Where
// `kBelowU0300`, as latinTextFaults reads them.
template <bool kBelowU0300>
std::size_t skipTwoByteText(const unsigned char* d, std::size_t i, std::size_t n) {
  if constexpr (std::endian::native != std::endian::little) return i;
  const auto faults = [](std::uint64_t x, std::uint64_t carried, std::uint64_t& leads) {
    return kBelowU0300 ? latinTextFaults(x, carried, leads)
                       : twoByteTextFaults(x, carried, leads);
  };
  std::uint64_t carried = 0;  // bit 7: the last byte read is a lead
  std::uint64_t x[2], leads[2];
  while (n - i >= 16) {
    // No shortcut for ASCII alone: in text that mixes the two, the test would mispredict more
    // than the look at the faults costs.
    std::memcpy(x, d + i, 16);
    if ((faults(x[0], carried, leads[0]) | faults(x[1], leads[0] >> 56, leads[1])) != 0) break;
    carried = leads[1] >> 56;
    i += 16;
  }
  while (n - i >= 8) {
    std::memcpy(x, d + i, 8);
    if (faults(x[0], carried, leads[0]) != 0) break;
    carried = leads[0] >> 56;
    i += 8;
  }
  return i - (carried >> 7);
}

}  // namespace

std::size_t charLength(const unsigned char* d, std::size_t i, std::size_t n, bool& cut) {
  cut = false;
  const unsigned char lead = d[i];
  const std::size_t len = sequenceLength(lead);
  if (len <= 1) return len;
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= n) {
      cut = true;
      return n - i;
    }
    if (!(k == 1 ? secondByteFits(lead, d[i + 1]) : isContinuation(d[i + k]))) return 0;
  }
  return len;
}

std::size_t illFormedLength(const unsigned char* d, std::size_t i, std::size_t n) {
  const unsigned char lead = d[i];
  const std::size_t len = sequenceLength(lead);
  std::size_t k = 1;
  if (len > 1)
    while (k < len && i + k < n &&
           (k == 1 ? secondByteFits(lead, d[i + 1]) : isContinuation(d[i + k])))
      ++k;
  return k;
}

namespace {

// Which characters of two bytes are stable: one bit each, found once.
const std::bitset<0x800>& stableTwoByte() {
  static const std::bitset<0x800> bits = [] {
    std::bitset<0x800> b;
    for (char32_t cp = 0; cp < 0x800; ++cp) b[cp] = isStableCharacter(cp);
    return b;
  }();
  return bits;
}

// The leads of two and three bytes (bit k for 0xC0 + k) whose characters are all stable (below
// U+0300, Cyrillic, the CJK ideographs, among others), each lead found the first time a character
// of it is met, so that a text pays only for the scripts it holds.
constexpr std::uint64_t leadBit(unsigned lead) { return std::uint64_t{1} << (lead - 0xC0); }
constexpr std::uint64_t kLeadsBelowU0300 = ((std::uint64_t{1} << 12) - 1) & ~std::uint64_t{3};
std::atomic<std::uint64_t> stableLeads{kLeadsBelowU0300};
std::atomic<std::uint64_t> leadsFound{((std::uint64_t{1} << 12) - 1) |
                                      ~((std::uint64_t{1} << 48) - 1)};

std::uint64_t findStableLead(unsigned lead) {
  const bool three = lead >= 0xE0;
  const char32_t first = three ? (lead & 0x0Fu) << 12 : (lead & 0x1Fu) << 6;
  const char32_t last = first + (three ? 0xFFF : 0x3F);
  bool stable = !(first <= 0xDFFF && last >= 0xD800);  // the surrogates' lead is checked alone
  for (char32_t cp = first; stable && cp <= last; ++cp) stable = isStableCharacter(cp);
  if (stable) stableLeads.fetch_or(leadBit(lead), std::memory_order_relaxed);
  leadsFound.fetch_or(leadBit(lead), std::memory_order_relaxed);
  return stableLeads.load(std::memory_order_relaxed);
}

// Latin text whose characters must all be stable: sixteen bytes at a time, then eight, while
// they are ASCII and characters of U+0080..U+02FF (as skipTwoByteText reads them); at the first
// byte that stops them, the character there is read alone (one of two bytes found stable in
// `stableTwo`, one of three whose lead is in `stableLeads` or that is stable itself, the letters
// with a dot or a line of U+1E00..U+1EFF among them), and the eight-byte steps go on after it.
// Returns the start of the first character it does not read, which the caller looks at again.
std::size_t skipLatinText(const unsigned char* d, std::size_t i, std::size_t n,
                          const std::bitset<0x800>& stableTwo, std::uint64_t stableLeads) {
  if constexpr (std::endian::native != std::endian::little) return i;
  for (;;) {
    i = skipTwoByteText<true>(d, i, n);
    if (n - i < 8) return i;
    // skipTwoByteText stopped within these eight bytes, at a character start: the bytes before
    // the first fault are ASCII and whole characters of two bytes.
    std::uint64_t x, leads;
    std::memcpy(&x, d + i, 8);
    const std::uint64_t fault = latinTextFaults(x, 0, leads);
    if (fault == 0) {  // the eight are fine (a lead last waits for the next step)
      i += 8 - (leads >> 63);
      continue;
    }
    std::size_t k = static_cast<std::size_t>(std::countr_zero(fault)) >> 3;
    if (k > 0 && (leads >> (8 * k - 1) & 1) != 0) --k;  // a lead without its continuation
    i += k;
    const unsigned b0 = d[i];
    if (b0 - 0xC2u < 0x1Eu && i + 1 < n && (d[i + 1] & 0xC0) == 0x80) {
      if (!stableTwo[((b0 & 0x1Fu) << 6) | (d[i + 1] & 0x3Fu)]) return i;
      i += 2;
    } else if (const char32_t cp = threeByteAt(d, i, n);
               cp != 0 && ((stableLeads & leadBit(b0)) != 0 || isStableCharacter(cp))) {
      i += 3;
    } else {
      return i;
    }
  }
}

}  // namespace

Utf8Check checkUtf8(const unsigned char* d, std::size_t n, bool stableOnly) {
  const std::bitset<0x800>& stableTwo = stableTwoByte();
  // The kernel reads the characters of every lead of two and three bytes where stability does
  // not matter, else those of the leads whose characters are all stable; this loop takes what it
  // leaves.
  constexpr std::uint64_t kEveryLead = ((std::uint64_t{1} << 48) - 1) & ~std::uint64_t{3};
  std::uint64_t leads = stableOnly ? stableLeads.load(std::memory_order_relaxed) : kEveryLead;
  std::uint64_t found = stableOnly ? leadsFound.load(std::memory_order_relaxed) : ~std::uint64_t{0};
  const auto kernel = simd::kernels().validateUtf8;
  // A call of this kernel costs little: it waits only where it reads nothing.
  simd::KernelRetry retry(kernel != nullptr, 0, 1);
  // Without the kernel, text of one- and two-byte characters is read eight bytes at a time (where
  // stability matters, from a letter of two bytes on, those below U+0300).
  const bool eightAtATime = kernel == nullptr && !stableOnly;
  const bool latinEightAtATime = kernel == nullptr && stableOnly;
  std::size_t i = 0;
  while (i < n) {
    if (retry.due(i)) {
      const std::size_t from = i;
      i += kernel(d + i, n - i, leads);
      retry.stopped(from, i);
      if (i >= n) break;
    }
    if (eightAtATime) {
      i = skipTwoByteText<false>(d, i, n);
      if (i >= n) break;
    }
    const unsigned b0 = d[i];
    if (b0 < 0x80) {
      i = skipAscii(d, i + 1, n);
      continue;
    }
    if ((found & leadBit(b0 < 0xC0 ? 0xC0 : b0)) == 0) {
      leads = findStableLead(b0);  // a script met for the first time: the kernel may read it
      found |= leadBit(b0);
    }
    // Two bytes (Armenian, and Latin letters with diacritics up to U+07FF): the common case.
    if (b0 - 0xC2u < 0x1Eu && i + 1 < n && isContinuation(d[i + 1])) {
      const char32_t cp = ((b0 & 0x1Fu) << 6) | (d[i + 1] & 0x3Fu);
      if (stableOnly && !stableTwo[cp]) return {i, true};
      i += 2;
      if (!latinEightAtATime) continue;
      if (b0 < 0xCC) {
        i = skipLatinText(d, i, n, stableTwo, leads);
        continue;
      }
      // Words of another alphabet whose letters are all stable (Cyrillic, Greek): letters of
      // such leads and ASCII between them, a byte at a time without the loop's other tests.
      while (i + 1 < n) {
        const unsigned b = d[i];
        if (b < 0x80) {
          ++i;
        } else if (b - 0xC2u < 0x1Eu && (leads & leadBit(b)) != 0 && isContinuation(d[i + 1])) {
          i += 2;
        } else {
          break;
        }
      }
      continue;
    }
    // Three bytes (other scripts): checked inline; the ideographs are all stable.
    if (const char32_t cp = threeByteAt(d, i, n); cp != 0) {
      if (stableOnly && (leads & leadBit(b0)) == 0 && !isStableCharacter(cp)) return {i, true};
      i += 3;
      if (!eightAtATime) continue;
      // Text of another script (CJK): its characters of three bytes and the ASCII between them,
      // without a look for characters of two bytes before each.
      while (i < n) {
        const unsigned b = d[i];
        if (b < 0x80) {
          ++i;
        } else if (b >= 0xE0 && threeByteAt(d, i, n) != 0) {
          i += 3;
        } else {
          break;
        }
      }
      continue;
    }
    bool cut = false;
    const std::size_t len = charLength(d, i, n, cut);
    if (cut) return {i, false};
    if (len == 0) return {i, true};
    if (stableOnly && !isStableCharacter(decodeAt(d, i).cp)) return {i, true};
    i += len;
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

}  // namespace hyconv::unicode
