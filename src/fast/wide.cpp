#include "fast/wide.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fast/nearby_memo.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HYCONV_WIDE_KERNELS 1
#include <immintrin.h>
// GCC's intrinsics fill the operand they do not use with an undefined vector, which its own
// analysis then reports as maybe uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace hyconv::fast {

#if HYCONV_WIDE_KERNELS

namespace {

bool processorHasThem() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

// HYCONV_WIDE_KERNELS=0 in the environment turns them off, to time or check the portable loops.
bool turnedOff() {
  const char* value = std::getenv("HYCONV_WIDE_KERNELS");
  return value != nullptr && std::string_view(value) == "0";
}

std::atomic<bool>& on() {
  static std::atomic<bool> flag{processorHasThem() && !turnedOff()};
  return flag;
}

#define HYCONV_WIDE_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

// Looks every byte of `v` up in a table of 256 bytes at `table`.
HYCONV_WIDE_TARGET inline __m512i lookUp256(__m512i v, const std::uint8_t* table) {
  const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(table), v,
                                               _mm512_load_si512(table + 64));
  const __m512i high = _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), v,
                                                _mm512_load_si512(table + 192));
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

HYCONV_WIDE_TARGET WideStep armscii8ToUtf8On(const unsigned char* p, std::size_t n, char* w,
                                                const ArmSCII8Utf8Tables& t) {
  // Each byte's first and second byte of UTF-8 side by side, for the low and the high half of a
  // block: lane 2i takes first[i], lane 2i + 1 second[i] (which sits 64 lanes on).
  alignas(64) static constexpr auto kInterleave = [] {
    std::array<std::array<std::uint8_t, 64>, 2> halves{};
    for (int half = 0; half < 2; ++half)
      for (int i = 0; i < 32; ++i) {
        halves[half][2 * i] = static_cast<std::uint8_t>(32 * half + i);
        halves[half][2 * i + 1] = static_cast<std::uint8_t>(64 + 32 * half + i);
      }
    return halves;
  }();
  const __m512i low = _mm512_load_si512(kInterleave[0].data());
  const __m512i high = _mm512_load_si512(kInterleave[1].data());
  const __m512i marker = _mm512_set1_epi8(static_cast<char>(0xFF));
  constexpr std::uint64_t kFirsts = 0x5555555555555555u, kSeconds = 0xAAAAAAAAAAAAAAAAu;
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const __m512i second = lookUp256(v, t.second);
    if (_mm512_cmpeq_epi8_mask(second, marker)) break;
    const __m512i first = lookUp256(v, t.first);
    const std::uint64_t two = _mm512_test_epi8_mask(second, second);
    const std::uint64_t keepLow = kFirsts | _pdep_u64(two, kSeconds);
    const std::uint64_t keepHigh = kFirsts | _pdep_u64(two >> 32, kSeconds);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(
                                 keepLow, _mm512_permutex2var_epi8(first, low, second)));
    out += _mm_popcnt_u64(keepLow);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(
                                 keepHigh, _mm512_permutex2var_epi8(first, high, second)));
    out += _mm_popcnt_u64(keepHigh);
  }
  return {read, out};
}

HYCONV_WIDE_TARGET WideStep utf8ToArmSCII8On(const unsigned char* p, std::size_t n, char* w,
                                                const Utf8ArmSCII8Tables& t) {
  // Lane i takes byte i - 1 of the block, lane 0 the last byte of the block before: a
  // continuation byte sees its lead.
  alignas(64) static constexpr std::uint8_t kPrevious[64] = {
      127, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
      15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
      31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
      47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
  const __m512i previous = _mm512_load_si512(kPrevious);
  const __m512i low6 = _mm512_set1_epi8(0x3F);
  const __m512i leadRow = _mm512_load_si512(t.leadRow);
  const __m512i leadOk = _mm512_load_si512(t.leadOk);
  const __m512i ascii0 = _mm512_load_si512(t.ascii), ascii1 = _mm512_load_si512(t.ascii + 64);
  char* out = w;
  std::size_t read = 0;
  __m512i last = _mm512_setzero_si512();
  std::uint64_t leadBefore = 0;  // the block before ended with a lead
  // Every block is read whole: a lead in the last lane finds its continuation byte in lane 0 of
  // the next block, and is given back if that block is not read.
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    const std::uint64_t lead =
        _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    // Three- and four-byte characters, and bytes that start none, are not read here.
    if (_mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)))) break;
    const std::uint64_t cont = high & ~lead;
    // Each lead is followed by one continuation byte and each continuation byte follows a lead.
    if (cont != ((lead << 1) | leadBefore)) break;
    const std::uint64_t ascii = ~high;
    const __m512i before = _mm512_permutex2var_epi8(v, previous, last);
    const __m512i ok = _mm512_permutexvar_epi8(before, leadOk);
    if (_mm512_mask_testn_epi8_mask(cont, ok, ok) != 0) break;
    const __m512i index =
        _mm512_or_si512(_mm512_permutexvar_epi8(before, leadRow), _mm512_and_si512(v, low6));
    const __m512i fromTwo = lookUp256(index, t.two);
    if (_mm512_mask_testn_epi8_mask(cont, fromTwo, fromTwo) != 0) break;
    // An ASCII character that writes anything but one byte (and NUL, whose byte is 0) reads 0.
    const __m512i fromAscii = _mm512_permutex2var_epi8(ascii0, v, ascii1);
    if (_mm512_mask_testn_epi8_mask(ascii, fromAscii, fromAscii) != 0) break;
    const std::uint64_t keep = ascii | cont;
    const __m512i bytes =
        _mm512_maskz_compress_epi8(keep, _mm512_mask_blend_epi8(cont, fromAscii, fromTwo));
    _mm512_storeu_si512(out, bytes);
    out += _mm_popcnt_u64(keep);
    last = v;
    leadBefore = lead >> 63;
  }
  return {read - leadBefore, out};
}

HYCONV_WIDE_TARGET std::size_t wellFormedOn(const unsigned char* p, std::size_t n,
                                            unsigned char lastLead) {
  std::size_t read = 0;
  std::uint64_t leadBefore = 0;
  for (; n - read >= 64; read += 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    if (!high && !leadBefore) continue;
    const std::uint64_t lead =
        _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    const std::uint64_t cont = high & ~lead;
    // Continuation bytes where none is due, or none where one is; overlong leads, and leads
    // beyond the last one read here.
    const std::uint64_t bad =
        (cont ^ ((lead << 1) | leadBefore)) |
        _mm512_mask_cmplt_epu8_mask(lead, v, _mm512_set1_epi8(static_cast<char>(0xC2))) |
        _mm512_mask_cmpgt_epu8_mask(lead, v, _mm512_set1_epi8(static_cast<char>(lastLead)));
    if (bad != 0) {
      // The block is read up to its first bad lane, less a lead whose continuation that is.
      const int k = __builtin_ctzll(bad);
      if (k == 0) return read - leadBefore;
      return read + static_cast<std::size_t>(k) - (lead >> (k - 1) & 1);
    }
    leadBefore = lead >> 63;
  }
  return read - leadBefore;
}

HYCONV_WIDE_TARGET WideStep utf16ToUtf8On(const char16_t* p, std::size_t n, char* w) {
  const __m512i below800 = _mm512_set1_epi16(0x800);
  const __m512i below80 = _mm512_set1_epi16(0x80);
  char* out = w;
  std::size_t read = 0;
  for (; n - read >= 32; read += 32) {
    const __m512i v = _mm512_loadu_si512(p + read);
    if (_mm512_cmpge_epu16_mask(v, below800)) break;
    const std::uint64_t one = _mm512_cmplt_epu16_mask(v, below80);
    // Each unit's two bytes in its lane, lead first: 0xC0 | the top five bits, then 0x80 | the
    // low six. A unit of one byte keeps its lane, its high byte 0.
    const __m512i lead = _mm512_or_si512(_mm512_srli_epi16(v, 6), _mm512_set1_epi16(0xC0));
    const __m512i last = _mm512_slli_epi16(
        _mm512_or_si512(_mm512_and_si512(v, _mm512_set1_epi16(0x3F)), _mm512_set1_epi16(0x80)),
        8);
    const __m512i lanes =
        _mm512_mask_mov_epi16(_mm512_or_si512(lead, last), static_cast<__mmask32>(one), v);
    const std::uint64_t keep =
        0x5555555555555555u | _pdep_u64(~one & 0xFFFFFFFFu, 0xAAAAAAAAAAAAAAAAu);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, lanes));
    out += _mm_popcnt_u64(keep);
  }
  return {read, out};
}

// Byte index vectors for the romanisation kernel, built once.
struct RomanIndexes {
  alignas(64) std::uint8_t previous1[64];  // lane j <- lane j - 1, lane 0 <- the carry's lane 63
  alignas(64) std::uint8_t previous2[64];  // lane j <- lane j - 2
  alignas(64) std::uint8_t next1[64];      // lane j <- lane j + 1
  alignas(64) std::uint8_t next2[64];      // lane j <- lane j + 2
  alignas(64) std::uint8_t spread[64];     // lane 4j + k <- lane j of the first of two vectors
                                           // for k = 0, 2, of the second for k = 1, 3
  alignas(64) std::uint8_t repeat[64];     // lane 4j + k <- lane j
  alignas(64) std::uint8_t position[64];   // lane 4j + k: k
};
constexpr RomanIndexes kRomanIndexes = [] {
  RomanIndexes x{};
  for (int j = 0; j < 64; ++j) {
    x.previous1[j] = static_cast<std::uint8_t>(j >= 1 ? j - 1 : 127);
    x.previous2[j] = static_cast<std::uint8_t>(j >= 2 ? j - 2 : 126 + j);
    x.next1[j] = static_cast<std::uint8_t>((j + 1) & 63);
    x.next2[j] = static_cast<std::uint8_t>((j + 2) & 63);
    x.spread[j] = static_cast<std::uint8_t>(j / 4 + (j % 2 == 1 ? 64 : 0));
    x.repeat[j] = static_cast<std::uint8_t>(j / 4);
    x.position[j] = static_cast<std::uint8_t>(j % 4);
  }
  return x;
}();

// Looks each lane of `index` up in four 64-byte rows at `table`; `high` marks the lanes of 128
// and more.
HYCONV_WIDE_TARGET inline __m512i lookUp256(__m512i index, std::uint64_t high,
                                            const std::uint8_t* table) {
  const __m512i low =
      _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 64));
  const __m512i upper = _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), index,
                                                 _mm512_load_si512(table + 192));
  return _mm512_mask_blend_epi8(high, low, upper);
}

// A place's digit of context letters' keys: the table is indexed by letter << 3 | class.
HYCONV_WIDE_TARGET inline __m512i digitOf(const std::uint8_t* table, __m512i row, __m512i classes) {
  return _mm512_permutexvar_epi8(_mm512_or_si512(row, classes), _mm512_load_si512(table));
}

HYCONV_WIDE_TARGET WideStep romaniseUtf8On(const unsigned char* p, std::size_t n,
                                           std::size_t convert, char* w, const RomanUtf8Tables& t,
                                           unsigned before1, unsigned before2) {
  const RomanIndexes& x = kRomanIndexes;
  const __m512i previous1 = _mm512_load_si512(x.previous1);
  const __m512i previous2 = _mm512_load_si512(x.previous2);
  const __m512i next1 = _mm512_load_si512(x.next1);
  const __m512i next2 = _mm512_load_si512(x.next2);
  const __m512i spread = _mm512_load_si512(x.spread);
  const __m512i repeat = _mm512_load_si512(x.repeat);
  const __m512i position = _mm512_load_si512(x.position);
  const __m512i low6 = _mm512_set1_epi8(0x3F);
  const __m512i seven = _mm512_set1_epi8(7);
  const __m512i copied2 = _mm512_set1_epi8(static_cast<char>(2 | t.copyClass << 3));
  const __m512i copied3 = _mm512_set1_epi8(static_cast<char>(3 | t.copyClass << 3));
  const bool third = t.longest >= 3;
  // Lane 63: the class of the unit just before the block, lane 62 the one before it.
  __m512i carry = _mm512_mask_blend_epi8(1ull << 63, _mm512_set1_epi8(static_cast<char>(before2)),
                                         _mm512_set1_epi8(static_cast<char>(before1)));
  char* out = w;
  std::size_t read = 0;
  while (n - read >= 66 && convert - read >= 64) {
    const __m512i v = _mm512_loadu_si512(p + read);
    // Characters of four bytes are two units each: the walk takes them.
    if (_mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xF0)))) break;
    // Each character's further bytes in its lane.
    const __m512i next = _mm512_loadu_si512(p + read + 1);
    const std::uint64_t lead = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    const std::uint64_t lead3 =
        _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
    const std::uint64_t starts = ~_mm512_movepi8_mask(v) | lead;  // not a continuation byte
    // U+0530..U+05AF: leads 0xD4 (last byte from 0xB0), 0xD5, 0xD6 (last byte below 0xB0).
    const __m512i last6 = _mm512_and_si512(next, low6);
    const std::uint64_t upper = _mm512_cmpge_epu8_mask(last6, _mm512_set1_epi8(0x30));
    const std::uint64_t inRange =
        (_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xD4))) & upper) |
        _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xD5))) |
        (_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xD6))) & ~upper);
    const __m512i row = _mm512_and_si512(
        _mm512_slli_epi16(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xD4))), 6),
        _mm512_set1_epi8(static_cast<char>(0xC0)));
    const __m512i index = _mm512_mask_mov_epi8(
        v, inRange, _mm512_add_epi8(_mm512_add_epi8(row, last6), _mm512_set1_epi8(0x50)));
    // Character order from here: lane j holds character j of the block.
    const int chars = static_cast<int>(_mm_popcnt_u64(starts));
    const int commit = chars - 2;
    const __m512i ci = _mm512_maskz_compress_epi8(starts, index);
    const std::uint64_t high = _mm512_movepi8_mask(ci);
    __m512i o0 = lookUp256(ci, high, t.out[0]);
    __m512i o1 = lookUp256(ci, high, t.out[1]);
    __m512i lengthClass = lookUp256(ci, high, t.lengthClass);
    // Characters beyond the table write themselves: their bytes are their output.
    std::uint64_t copy3 = 0;
    __m512i thirdBytes = _mm512_setzero_si512();
    if (const std::uint64_t copyLanes = (lead & ~inRange) | lead3) {
      const std::uint64_t copy = _pext_u64(copyLanes, starts);
      o0 = _mm512_mask_mov_epi8(o0, copy, _mm512_maskz_compress_epi8(starts, v));
      o1 = _mm512_mask_mov_epi8(o1, copy, _mm512_maskz_compress_epi8(starts, next));
      lengthClass = _mm512_mask_mov_epi8(lengthClass, copy, copied2);
      if (lead3) {
        copy3 = _pext_u64(lead3, starts);
        thirdBytes = _mm512_maskz_compress_epi8(starts, _mm512_loadu_si512(p + read + 2));
        lengthClass = _mm512_mask_mov_epi8(lengthClass, copy3, copied3);
      }
    }
    const __m512i cls = _mm512_and_si512(_mm512_srli_epi16(lengthClass, 3), seven);
    const std::uint64_t committed = (1ull << commit) - 1;
    // A context letter: the high bit of its row, its number in its first byte.
    const std::uint64_t context = _mm512_movepi8_mask(lengthClass) & committed;
    __m512i length = _mm512_and_si512(lengthClass, seven);
    __m512i key = _mm512_setzero_si512();
    std::uint64_t keyHigh = 0;
    if (context) {
      // The letter's key, from the classes of the two units on either side of it.
      const __m512i letter = _mm512_and_si512(o0, seven);
      const __m512i row = _mm512_slli_epi16(letter, 3);
      key = _mm512_add_epi8(
          _mm512_add_epi8(
              _mm512_permutexvar_epi8(letter, _mm512_load_si512(t.base)),
              digitOf(t.digit[0], row, _mm512_permutex2var_epi8(cls, previous2, carry))),
          _mm512_add_epi8(
              _mm512_add_epi8(
                  digitOf(t.digit[1], row, _mm512_permutex2var_epi8(cls, previous1, carry)),
                  digitOf(t.digit[2], row, _mm512_permutexvar_epi8(next1, cls))),
              digitOf(t.digit[3], row, _mm512_permutexvar_epi8(next2, cls))));
      keyHigh = _mm512_movepi8_mask(key);
      o0 = _mm512_mask_mov_epi8(o0, context, lookUp256(key, keyHigh, t.contextOut[0]));
      o1 = _mm512_mask_mov_epi8(o1, context, lookUp256(key, keyHigh, t.contextOut[1]));
      length = _mm512_mask_mov_epi8(length, context, lookUp256(key, keyHigh, t.contextLength));
    }
    const auto byte = [&](const std::uint8_t* plain, const std::uint8_t* letters)
                          HYCONV_WIDE_TARGET {
      const __m512i b = lookUp256(ci, high, plain);
      return context ? _mm512_mask_mov_epi8(b, context, lookUp256(key, keyHigh, letters)) : b;
    };
    // The third byte wherever the scheme writes one (a test per block would mispredict), the
    // fourth only where a character of the block writes it, which is rare.
    const bool longer = third || copy3 != 0;
    __m512i o2 = _mm512_setzero_si512(), o3 = _mm512_setzero_si512();
    if (longer) {
      o2 = _mm512_mask_mov_epi8(byte(t.out[2], t.contextOut[2]), copy3, thirdBytes);
      if (_mm512_mask_cmpgt_epu8_mask(committed, length, _mm512_set1_epi8(3)))
        o3 = byte(t.out[3], t.contextOut[3]);
    }
    for (int g = 0; 16 * g < commit; ++g) {
      const __m512i step = _mm512_set1_epi8(static_cast<char>(16 * g));
      const __m512i pick = _mm512_add_epi8(spread, step);
      __m512i z = _mm512_permutex2var_epi8(o0, pick, o1);
      if (longer)
        z = _mm512_mask_blend_epi8(0xCCCCCCCCCCCCCCCCu, z, _mm512_permutex2var_epi8(o2, pick, o3));
      std::uint64_t keep = _mm512_cmpgt_epu8_mask(
          _mm512_permutexvar_epi8(_mm512_add_epi8(repeat, step), length), position);
      if (commit - 16 * g < 16) keep &= (1ull << (4 * (commit - 16 * g))) - 1;
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, z));
      out += _mm_popcnt_u64(keep);
    }
    // The last two characters converted are the next block's two before.
    carry = _mm512_permutexvar_epi8(
        _mm512_mask_blend_epi8(1ull << 63, _mm512_set1_epi8(static_cast<char>(commit - 2)),
                               _mm512_set1_epi8(static_cast<char>(commit - 1))),
        cls);
    read += static_cast<std::size_t>(__builtin_ctzll(_pdep_u64(1ull << commit, starts)));
  }
  return {read, out};
}

// What the memos hold for the characters of a block (`at`) marked in `lanes`, into `patch` and
// `patchLength`; the lane of the first that neither holds, or 64. The lanes in `ascii` stand
// between ASCII neighbours, and `keys` holds their trigrams' keys: the direct table first, the
// memo of five bytes for the rest. Its own function, so that its loops keep what they need in
// registers.
[[gnu::noinline]] HYCONV_WIDE_TARGET int recallLanes(const unsigned char* d, std::size_t size,
                                                     std::size_t p, std::uint64_t lanes,
                                                     std::uint64_t ascii, const std::uint32_t* keys,
                                                     const TrigramTable& near,
                                                     const std::atomic<std::uint64_t>* nearer,
                                                     const WindowMemo& window, std::uint32_t* patch,
                                                     std::uint8_t* patchLength) {
  const unsigned char* at = d + p;
  // The memo of five bytes, else that of sixteen where they are in the text.
  const auto recallWide = [&](int j, std::uint32_t& bytes, unsigned& count) {
    // Exactly the five bytes: the block's loop promises p + 66 <= size, which a lane's five
    // bytes keep to and eight would not.
    static_assert(NearbyMemo<2>::kKeyMask == (std::uint64_t{1} << 40) - 1, "keyed by five bytes");
    std::uint64_t five = 0;
    std::memcpy(&five, at + j - 2, 5);
    if (NearbyMemo<2>::written(nearer, NearbyMemo<2>::keyOf(five), bytes, count)) return true;
    const std::size_t q = p + static_cast<std::size_t>(j);
    return q >= WindowMemo::kBefore && q + WindowMemo::kAfter <= size &&
           window.written(d + q - WindowMemo::kBefore, bytes, count);
  };
  // The others first: the first that neither memo holds ends the block, and the trigrams are
  // looked up only before it.
  int commit = 64;
  for (std::uint64_t rest = lanes & ~ascii; rest != 0; rest &= rest - 1) {
    const int j = __builtin_ctzll(rest);
    std::uint32_t bytes;
    unsigned count;
    if (!recallWide(j, bytes, count)) {
      commit = j;
      break;
    }
    patch[j] = bytes;
    patchLength[j] = static_cast<std::uint8_t>(count);
  }
  std::uint64_t left = lanes & ascii;
  if (commit < 64) left &= (std::uint64_t{1} << commit) - 1;
  for (; left != 0; left &= left - 1) {
    const int j = __builtin_ctzll(left);
    const std::uint16_t n = near.number(keys[j]);
    std::uint32_t bytes;
    unsigned count;
    if (n > TrigramTable::kFartherNumber) {
      const std::uint64_t word = near.output(n);
      bytes = static_cast<std::uint32_t>(word);
      count = static_cast<unsigned>(word >> 32 & 7);
    } else {
      // Its rules read farther, or it is new: the other memos, as for the others.
      if (!recallWide(j, bytes, count)) return j;
    }
    patch[j] = bytes;
    patchLength[j] = static_cast<std::uint8_t>(count);
  }
  return commit;
}

// Looks each lane of `index` (below 128) up in two 64-byte rows at `table`.
HYCONV_WIDE_TARGET inline __m512i lookUp(__m512i index, const std::uint8_t* table) {
  return _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 64));
}

HYCONV_WIDE_TARGET WideStep reverseOn(const unsigned char* d, std::size_t size, std::size_t p,
                                      std::size_t end, char* w, const ReverseWideTables& t,
                                      const TrigramTable& near,
                                      const std::atomic<std::uint64_t>* nearer,
                                      const WindowMemo& window) {
  const RomanIndexes& x = kRomanIndexes;
  const __m512i spread = _mm512_load_si512(x.spread);
  const __m512i repeat = _mm512_load_si512(x.repeat);
  const __m512i position = _mm512_load_si512(x.position);
  const __m512i seven = _mm512_set1_epi8(7);
  alignas(64) std::uint32_t patch[64];
  alignas(64) std::uint8_t patchLength[64];
  alignas(64) std::uint32_t keys[64];
  char* out = w;
  const std::size_t start = p;
  // Each block with the two bytes either side of it, holding no character of four bytes. A
  // character beyond ASCII is written at its first byte, from the memo of the five bytes around
  // it; its other bytes write nothing, and a block may start among them.
  const __m512i four = _mm512_set1_epi8(static_cast<char>(0xF0));
  while (p + 66 <= size && end - p >= 64) {
    const __m512i v = _mm512_loadu_si512(d + p);
    if (_mm512_cmpge_epu8_mask(v, four) |
        _mm512_cmpge_epu8_mask(_mm512_loadu_si512(d + p + 2), four))
      break;
    const std::uint64_t high = _mm512_movepi8_mask(v);
    const std::uint64_t lead = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    __m512i o0 = lookUp(v, t.out[0]), o1 = lookUp(v, t.out[1]);
    __m512i o2 = lookUp(v, t.out[2]), o3 = lookUp(v, t.out[3]);
    __m512i lengthFlag = _mm512_mask_mov_epi8(
        lookUp(v, t.length), high, _mm512_maskz_set1_epi8(lead, static_cast<char>(0x80)));
    // Characters of two bytes up to U+027F from their own table: the lead's offset from 0xC2
    // (three bits) and the last byte's six give the row.
    if (const std::uint64_t two =
            lead & _mm512_cmple_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC9)))) {
      const __m512i offset = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xC2)));
      const __m512i row = _mm512_or_si512(
          _mm512_and_si512(_mm512_slli_epi16(offset, 6), _mm512_set1_epi8(static_cast<char>(0xC0))),
          _mm512_and_si512(_mm512_loadu_si512(d + p + 1), _mm512_set1_epi8(0x3F)));
      const std::uint64_t rowHigh = _mm512_movepi8_mask(row);
      const std::uint64_t upper = _mm512_test_epi8_mask(offset, _mm512_set1_epi8(4));
      const auto lookUp512 = [&](const std::uint8_t* table) HYCONV_WIDE_TARGET {
        return _mm512_mask_blend_epi8(upper, lookUp256(row, rowHigh, table),
                                      lookUp256(row, rowHigh, table + 256));
      };
      o0 = _mm512_mask_mov_epi8(o0, two, lookUp512(t.twoOut[0]));
      o1 = _mm512_mask_mov_epi8(o1, two, lookUp512(t.twoOut[1]));
      o2 = _mm512_mask_mov_epi8(o2, two, lookUp512(t.twoOut[2]));
      o3 = _mm512_mask_mov_epi8(o3, two, lookUp512(t.twoOut[3]));
      lengthFlag = _mm512_mask_mov_epi8(lengthFlag, two, lookUp512(t.twoLength));
    }
    // The units whose neighbours count, from the memos; the block ends before the first that
    // neither holds.
    std::uint64_t context = _mm512_movepi8_mask(lengthFlag);
    // Each lane's trigram key, seven bits a unit, where it and its neighbours are ASCII.
    const std::uint64_t ascii = ~(high | _mm512_movepi8_mask(_mm512_loadu_si512(d + p - 1)) |
                                  _mm512_movepi8_mask(_mm512_loadu_si512(d + p + 1)));
    for (int c = 0; c < 4; ++c) {
      if (((context & ascii) >> (16 * c) & 0xFFFF) == 0) continue;
      const auto widen = [&](int k) HYCONV_WIDE_TARGET {
        return _mm512_cvtepu8_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 16 * c + k)));
      };
      _mm512_store_si512(
          keys + 16 * c,
          _mm512_or_si512(widen(-1), _mm512_or_si512(_mm512_slli_epi32(widen(0), 7),
                                                     _mm512_slli_epi32(widen(1), 14))));
    }
    const int commit =
        recallLanes(d, size, p, context, ascii, keys, near, nearer, window, patch, patchLength);
    if (commit < 64) context &= (std::uint64_t{1} << commit) - 1;
    const __m512i length =
        _mm512_mask_loadu_epi8(_mm512_and_si512(lengthFlag, seven), context, patchLength);
    for (int g = 0; 16 * g < commit; ++g) {
      const __m512i step = _mm512_set1_epi8(static_cast<char>(16 * g));
      const __m512i pick = _mm512_add_epi8(spread, step);
      __m512i z =
          _mm512_mask_blend_epi8(0xCCCCCCCCCCCCCCCCu, _mm512_permutex2var_epi8(o0, pick, o1),
                                 _mm512_permutex2var_epi8(o2, pick, o3));
      z = _mm512_mask_loadu_epi32(z, static_cast<__mmask16>(context >> (16 * g)), patch + 16 * g);
      std::uint64_t keep = _mm512_cmpgt_epu8_mask(
          _mm512_permutexvar_epi8(_mm512_add_epi8(repeat, step), length), position);
      if (commit - 16 * g < 16) keep &= (std::uint64_t{1} << (4 * (commit - 16 * g))) - 1;
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, z));
      out += _mm_popcnt_u64(keep);
    }
    p += static_cast<std::size_t>(commit);
    if (commit < 64) break;
  }
  // The last bytes of a character written in the block before belong to it.
  while (p > start && p < size && (d[p] & 0xC0) == 0x80) ++p;
  return {p - start, out};
}

}  // namespace

bool wideKernels() { return on().load(std::memory_order_relaxed); }
void setWideKernels(bool want) { on().store(want && processorHasThem()); }

WideStep armscii8ToUtf8Wide(const unsigned char* p, std::size_t n, char* w,
                            const ArmSCII8Utf8Tables& t) {
  return wideKernels() ? armscii8ToUtf8On(p, n, w, t) : WideStep{0, w};
}

WideStep utf8ToArmSCII8Wide(const unsigned char* p, std::size_t n, char* w,
                            const Utf8ArmSCII8Tables& t) {
  return wideKernels() ? utf8ToArmSCII8On(p, n, w, t) : WideStep{0, w};
}

std::size_t wellFormedWide(const unsigned char* p, std::size_t n, unsigned char lastLead) {
  return wideKernels() ? wellFormedOn(p, n, lastLead) : 0;
}

WideStep romaniseUtf8Wide(const unsigned char* p, std::size_t n, std::size_t convert, char* w,
                          const RomanUtf8Tables& t, unsigned before1, unsigned before2) {
  return wideKernels() ? romaniseUtf8On(p, n, convert, w, t, before1, before2) : WideStep{0, w};
}

WideStep reverseWide(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                     char* w, const ReverseWideTables& t, const TrigramTable& near,
                     const std::atomic<std::uint64_t>* nearer, const WindowMemo& window) {
  return wideKernels() ? reverseOn(d, size, p, end, w, t, near, nearer, window) : WideStep{0, w};
}

WideStep utf16ToUtf8Wide(const char16_t* p, std::size_t n, char* w) {
  return wideKernels() ? utf16ToUtf8On(p, n, w) : WideStep{0, w};
}

#else

bool wideKernels() { return false; }
WideStep utf16ToUtf8Wide(const char16_t*, std::size_t, char* w) { return {0, w}; }
WideStep romaniseUtf8Wide(const unsigned char*, std::size_t, std::size_t, char* w,
                          const RomanUtf8Tables&, unsigned, unsigned) {
  return {0, w};
}
WideStep reverseWide(const unsigned char*, std::size_t, std::size_t, std::size_t, char* w,
                     const ReverseWideTables&, const TrigramTable&,
                     const std::atomic<std::uint64_t>*, const WindowMemo&) {
  return {0, w};
}
std::size_t wellFormedWide(const unsigned char*, std::size_t, unsigned char) { return 0; }
void setWideKernels(bool) {}
WideStep armscii8ToUtf8Wide(const unsigned char*, std::size_t, char* w,
                            const ArmSCII8Utf8Tables&) {
  return {0, w};
}
WideStep utf8ToArmSCII8Wide(const unsigned char*, std::size_t, char* w,
                            const Utf8ArmSCII8Tables&) {
  return {0, w};
}

#endif

}  // namespace hyconv::fast
