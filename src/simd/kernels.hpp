// The kernels: loops over 32 or 64 units at a time that convert the plain stretches of a text,
// and the table of them that the rest of the library calls through. The processor is detected
// once; a tier (an instruction set) fills the table with its kernels. A kernel converts the
// longest start of its input that it can and says how far it read; the caller's own loop takes
// what it leaves, so a tier without some kernel leaves its slot empty and every caller works
// with an empty table (the scalar tier; WebAssembly's SIMD128 fills two slots).
//
// The tables a kernel reads are compiled by its callers from the rule lists; no mapping is
// written here. This layer includes nothing from the layers above it.
//
// Buffer contracts: each kernel states how far past its input it reads and how far past the
// output it writes; the callers assert the room they give (HYCONV_ASSUME).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hyconv::simd {
// Stops the program where a buffer contract does not hold: a fault of ours, never of the input.
[[noreturn]] void contractBroken(const char* condition, const char* file, int line);
}  // namespace hyconv::simd

// A buffer contract, checked in debug and sanitizer builds (and wherever HYCONV_CHECK_CONTRACTS
// is defined).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HYCONV_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HYCONV_SANITIZED 1
#endif
#if !defined(NDEBUG) || defined(HYCONV_SANITIZED) || defined(HYCONV_CHECK_CONTRACTS)
#define HYCONV_ASSUME(condition) \
  ((condition) ? void(0) : ::hyconv::simd::contractBroken(#condition, __FILE__, __LINE__))
#else
#define HYCONV_ASSUME(condition) static_cast<void>(0)
#endif

namespace hyconv::simd {

// The instruction sets, best last (a processor has the x86 ones, NEON or SIMD128, never two of
// them).
enum class Tier { Scalar, Neon, Avx2, Avx512, Simd128 };
inline constexpr Tier kTiers[] = {Tier::Scalar, Tier::Neon, Tier::Avx2, Tier::Avx512,
                                  Tier::Simd128};
std::string_view nameOf(Tier tier);
// The tier of a name (as HYCONV_KERNELS spells it: "scalar", "neon", "avx2", "avx512",
// "simd128"); false for none.
bool tierNamed(std::string_view name, Tier& tier);

// Where a kernel stopped reading, and where its writing stopped; for a reverse, how many of the
// characters it read it left out (they write nothing in the target).
struct Step {
  std::size_t read;
  char* w;
  std::size_t leftOut = 0;
};

// What a unit writes where its rules read no neighbour, as one word: up to three bytes (bits
// 0-23) and their count (bits 24-25), with kKnown; a unit left out writes none and has
// kLeftOut too. A unit whose rules read its neighbours has kNeighbours, one that writes more than
// three bytes kLong. 0 is "not known yet".
namespace alone {
inline constexpr std::uint32_t kKnown = std::uint32_t{1} << 31;
inline constexpr std::uint32_t kLeftOut = std::uint32_t{1} << 30;
inline constexpr std::uint32_t kNeighbours = std::uint32_t{1} << 29;
inline constexpr std::uint32_t kLong = std::uint32_t{1} << 28;
inline constexpr bool written(std::uint32_t word) {
  return (word & (kKnown | kNeighbours | kLong)) == kKnown;
}
inline constexpr std::uint32_t bytesOf(std::uint32_t word) { return word & 0xFFFFFF; }
inline constexpr unsigned countOf(std::uint32_t word) { return word >> 24 & 3; }
inline constexpr std::uint32_t wordOf(std::uint32_t bytes, unsigned count, bool leftOut) {
  return kKnown | (leftOut ? kLeftOut : 0) | std::uint32_t{count} << 24 | bytes;
}
}  // namespace alone

// ArmSCII-8 -> UTF-8, indexed by the byte: the first byte of its UTF-8, the second (0 where it
// has one byte), and 0xFF as the second where it writes neither one nor two bytes.
struct alignas(64) ArmSCII8Utf8Tables {
  std::uint8_t first[256];
  std::uint8_t second[256];
};

// UTF-8 -> ArmSCII-8: what the characters of one or two bytes write, where it is one byte; the
// characters of two bytes outside the rows, and of three bytes but U+2026, have no code.
struct alignas(64) Utf8ArmSCII8Tables {
  std::uint8_t ascii[128];   // what an ASCII character writes where it is one byte, else 0
  std::uint8_t leadRow[64];  // a two-byte lead (its low six bits): its row in `two`, times 64
  std::uint8_t leadOk[64];   // nonzero for the leads that have a row
  std::uint8_t two[256];     // row * 64 + the last byte's low six bits: one byte, or 0 for none
  std::uint8_t ellipsis;     // what U+2026 writes
};

// UTF-8 -> a romanisation, compiled from the scheme's tables and rule list (romanise/common.hpp).
// A character of one or two bytes has an index: ASCII its byte, U+0530..U+05AF 0x80 + (cp -
// 0x530). The other characters below U+10000 write themselves and are of class `copyClass`.
struct alignas(64) RomanUtf8Tables {
  static constexpr int kLetters = 8;    // context letters a scheme may have
  static constexpr int kClassBits = 3;  // classes of neighbours
  // By index: the bytes written where no context is needed; for a context letter, its number
  // in out[0].
  std::uint8_t out[4][256];
  // How many bytes are written | the neighbour class << 3 | 0x80 for a context letter.
  std::uint8_t lengthClass[256];
  // A context letter's key: base[letter] + digit[place][letter << 3 | class] over the four
  // places (before2, before1, after1, after2); what it writes there, by key.
  std::uint8_t base[64];
  std::uint8_t digit[4][64];
  std::uint8_t contextOut[4][256];
  std::uint8_t contextLength[256];
  std::uint8_t copyClass;
  int longest;  // the most bytes any character writes
};

// A reverse transliteration: what each ASCII unit writes where the rules read no neighbour, and
// the same for the characters of two bytes from U+0080 to U+027F (by cp - 0x80). A length of
// 0x80 marks a unit whose neighbours count: its output comes from the memos. `alone` holds
// what every unit below U+0800 writes alone (an alone:: word), for the characters of two bytes
// beyond the block tables (Cyrillic, Greek, modifier letters); the memos hold the same for the
// units of three bytes.
struct alignas(64) ReverseTables {
  std::uint8_t out[4][128];
  std::uint8_t length[128];
  std::uint8_t twoOut[4][512];
  std::uint8_t twoLength[512];
  std::uint32_t alone[0x800];
};

struct ReverseMemos;  // simd/memo.hpp

struct Kernels {
  Tier tier = Tier::Scalar;

  // Converts 64-byte blocks from `p` while each byte of a block writes one or two bytes. Reads
  // only [p, p + n); writes at `w`, which has room for two bytes a byte read and 64 more.
  Step (*armscii8ToUtf8)(const unsigned char* p, std::size_t n, char* w,
                         const ArmSCII8Utf8Tables& t) = nullptr;

  // Converts 64-byte blocks from `p` (the start of a character) while a block holds only
  // well-formed characters of one to three bytes that write one byte or none (those with no
  // code, counted in `leftOut`); a character cut by the end of the block waits for the next.
  // Reads only [p, p + n); writes at `w`, which has room for a byte a byte read and 64 more. It
  // reads whole characters only.
  Step (*utf8ToArmSCII8)(const unsigned char* p, std::size_t n, char* w,
                         const Utf8ArmSCII8Tables& t) = nullptr;

  // The length of the longest start of `p` made of 64-byte blocks of well-formed characters of
  // one to three bytes whose leads are among `leads` (bit k for the lead 0xC0 + k; never those
  // of four bytes), cut to whole characters. Reads only [p, p + n).
  std::size_t (*validateUtf8)(const unsigned char* p, std::size_t n,
                              std::uint64_t leads) = nullptr;

  // UTF-16 -> UTF-8: converts 32-unit blocks from `p` while no unit of a block is a surrogate.
  // Reads only [p, p + n); writes at `w`, which has room for three bytes a unit of [p, p + n)
  // (each block's stores end within them); `read` counts units.
  Step (*utf16ToUtf8)(const char16_t* p, std::size_t n, char* w) = nullptr;

  // UTF-8 -> a romanisation: converts 64-byte blocks from `p` (the start of a character) while
  // a block holds no character of four bytes and at least 64 bytes of the `convert` are left
  // (AVX2 takes blocks of 128 bytes while it can); the two units before `p` are of classes
  // `before1` and `before2`. A block converts all but its last two characters, which the rules
  // of the others look at (AVX2: at most 62 of a block's characters). Reads [p, p + 66) at
  // least, and never past `n`, so needs n >= 66; writes at `w`, which has room for twelve bytes
  // a byte converted and 64 more.
  Step (*romaniseUtf8)(const unsigned char* p, std::size_t n, std::size_t convert, char* w,
                       const RomanUtf8Tables& t, unsigned before1, unsigned before2) = nullptr;

  // A reverse transliteration: converts 64-byte blocks from `p` (at least 2, the start of a
  // character) of the `size` bytes at `d`, while a block and two bytes either side hold no
  // character of four bytes, at least 64 bytes of the text up to `end` are left, and the tables
  // or the memos hold what every unit writes; stops at the first that they do not hold. The
  // text is well formed. Reads [p - 2, p + 66) and the memos' windows inside [0, size); writes
  // at `w`, which has room for four bytes a byte converted and 64 more; `read` counts the bytes
  // converted, `leftOut` the characters among them left out.
  Step (*reverseUtf8)(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                      char* w, const ReverseTables& t, const ReverseMemos& memos) = nullptr;
};

// When a caller calls a kernel again after it stopped: as soon as the caller's own loop has taken
// the character it stopped at; but where it read less than kShortRead bytes several times in a
// row (text it does not read, or a stretch whose memos are still to be learnt), after a stretch
// twice as long each time, up to kMostBytes, so that such text costs a kernel call a stretch
// rather than a call a character. A call costs about as much as a block read through, so one that
// reads a few bytes costs more than the caller's loop would have for them.
class KernelRetry {
 public:
  // `shortRead`: the bytes below which a call counts as idle, if not kShortRead.
  KernelRetry(bool kernel, std::size_t from, std::size_t shortRead = kShortRead)
      : next_(kernel ? from : SIZE_MAX), shortRead_(shortRead) {}
  bool due(std::size_t at) const { return at >= next_; }
  // Where the kernel was called at `from` and stopped at `at`.
  void stopped(std::size_t from, std::size_t at) {
    if (at - from >= shortRead_) {
      idle_ = 0;
      wait_ = 1;
    } else if (++idle_ < kIdleCalls) {
      wait_ = 1;
    } else {
      wait_ = std::min(wait_ < kLeastBytes ? kLeastBytes : 2 * wait_, kMostBytes);
    }
    next_ = at + wait_;
  }
  // The end of the stretch the caller's loop takes before the kernel is due again.
  std::size_t next() const { return next_; }

 private:
  static constexpr std::size_t kShortRead = 16, kLeastBytes = 64, kMostBytes = 256;
  static constexpr unsigned kIdleCalls = 3;
  std::size_t next_;
  std::size_t shortRead_;
  std::size_t wait_ = 1;
  unsigned idle_ = 0;
};

// The table in use: chosen once from the processor and HYCONV_KERNELS (auto, or a tier's name:
// a tier the processor lacks, or an unknown name, gives the best it has).
const Kernels& kernels();
// Whether the processor has a tier's instructions (and this build its kernels).
bool available(Tier tier);
// The best tier available.
Tier best();
// Uses `tier` from now on, where available (tests compare the tiers); returns whether it was.
bool use(Tier tier);

}  // namespace hyconv::simd
