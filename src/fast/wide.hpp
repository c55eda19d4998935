// Wide kernels: ArmSCII-8 <-> UTF-8, the check of UTF-8 and UTF-16 -> UTF-8, sixty-four bytes at
// a time, with the byte permutes and the compressing stores of AVX-512 (VBMI and VBMI2). They are
// chosen at run time, where the processor has them (HYCONV_WIDE_KERNELS=0 in the environment
// turns them off); elsewhere, and in WebAssembly, `wideKernels` is false and the callers keep
// their portable loops, which give the same bytes. The tables come from the rule lists (see
// armscii8_utf8.cpp and utf8_armscii8.cpp), so no mapping is written here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace hyconv::fast {

// Whether the wide kernels run on this processor, and are on.
bool wideKernels();
// Turns them off, or back on where the processor has them (for tests, which compare both roads).
void setWideKernels(bool on);

// What a kernel read, and where its writing stopped.
struct WideStep {
  std::size_t read;
  char* w;
};

// ArmSCII-8 -> UTF-8, indexed by the byte: the first byte of its UTF-8, the second (0 where it
// has one byte), and 0xFF as the second where it writes neither one nor two bytes.
struct alignas(64) ArmSCII8Utf8Tables {
  std::uint8_t first[256];
  std::uint8_t second[256];
};

// Converts 64-byte blocks from `p` while each byte of a block writes one or two bytes, writing
// at `w`, which has room for two bytes a byte read and 64 more.
WideStep armscii8ToUtf8Wide(const unsigned char* p, std::size_t n, char* w,
                            const ArmSCII8Utf8Tables& t);

// UTF-8 -> ArmSCII-8: for the characters of one or two bytes that write exactly one byte.
struct alignas(64) Utf8ArmSCII8Tables {
  std::uint8_t ascii[128];   // what an ASCII character writes where it is one byte, else 0
  std::uint8_t leadRow[64];  // a two-byte lead (its low six bits): its row in `two`, times 64
  std::uint8_t leadOk[64];   // nonzero for the leads that have a row
  std::uint8_t two[256];     // row * 64 + the last byte's low six bits: one byte, or 0
};

// Converts 64-byte blocks from `p` (the start of a character) while a block holds only those
// characters, well formed (a lead cut by the end of the block waits for the next), writing at
// `w`, which has room for a byte a byte read and 64 more. It reads whole characters only.
WideStep utf8ToArmSCII8Wide(const unsigned char* p, std::size_t n, char* w,
                            const Utf8ArmSCII8Tables& t);

// The length of the longest start of `p` made of 64-byte blocks of ASCII and well-formed two-byte
// characters whose lead is at most `lastLead`, cut to whole characters.
std::size_t wellFormedWide(const unsigned char* p, std::size_t n, unsigned char lastLead);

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

// Converts 64-byte blocks from `p` (the start of a character), `n` bytes readable, while a block
// holds no character of four bytes and at least 64 bytes of the `convert` are left; the two
// units before `p` are of classes `before1` and `before2`. A block converts all but its last two
// characters, which the rules of the others look at. Writes at `w`, which has room for twelve
// bytes a byte converted and 64 more.
WideStep romaniseUtf8Wide(const unsigned char* p, std::size_t n, std::size_t convert, char* w,
                          const RomanUtf8Tables& t, unsigned before1, unsigned before2);

// A reverse transliteration: what each ASCII unit writes where the rules read no neighbour, and
// the memos of what the other characters wrote among their neighbours (nearby_memo.hpp).
struct alignas(64) ReverseWideTables {
  std::uint8_t out[4][128];
  std::uint8_t length[128];  // how many of out[] are written; 0x80 where the neighbours count
  // The same for the characters of two bytes from U+0080 to U+027F, by cp - 0x80.
  std::uint8_t twoOut[4][512];
  std::uint8_t twoLength[512];
};

// Converts 64-byte blocks from `p` (at least 2, the start of a character) of the `size` bytes at
// `d`, while a block and two bytes either side hold no character of four bytes, at least 64
// bytes of the text up to `end` are left, and the memos `near` (an ASCII unit with an ASCII
// neighbour each side), `nearer` (the five bytes around a character) or `window` (sixteen) hold
// what every character whose neighbours count writes; stops at the first that none holds. Writes at `w`,
// which has room for four bytes a byte converted and 64 more; `read` counts the bytes converted.
class TrigramTable;
class WindowMemo;
WideStep reverseWide(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                     char* w, const ReverseWideTables& t, const TrigramTable& near,
                     const std::atomic<std::uint64_t>* nearer, const WindowMemo& window);

// UTF-16 -> UTF-8: converts 32-unit blocks from `p` while every unit of a block is below U+0800,
// writing at `w`, which has room for two bytes a unit read and 64 more; `read` counts units.
WideStep utf16ToUtf8Wide(const char16_t* p, std::size_t n, char* w);

}  // namespace hyconv::fast
