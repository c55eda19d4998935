// The AVX2 tier (with BMI2): 32-byte blocks, table look-ups of 16 bytes (vpshufb) and
// compressing by tables of shuffles. Each kernel is compiled for these instructions alone and runs
// only where the dispatch found them. A kernel this tier does not have is an empty slot (nullptr):
// its callers' portable loops do the work.
#pragma once

#include "simd/kernels.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HYCONV_SIMD_AVX2 1
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#define HYCONV_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))

namespace hyconv::simd::avx2 {

// Whether the processor has the instructions.
bool supported();

// The kernels of this tier, or nullptr where it has none (the slots of simd::Kernels).
Step convertArmSCII8ToUtf8(const unsigned char* p, std::size_t n, char* w,
                           const ArmSCII8Utf8Tables& t);
Step convertUtf8ToArmSCII8(const unsigned char* p, std::size_t n, char* w,
                           const Utf8ArmSCII8Tables& t);
std::size_t validateUtf8(const unsigned char* p, std::size_t n, std::uint64_t leads);
Step convertUtf16ToUtf8(const char16_t* p, std::size_t n, char* w);
Step romaniseUtf8(const unsigned char* p, std::size_t n, std::size_t convert, char* w,
                  const RomanUtf8Tables& t, unsigned before1, unsigned before2);
Step reverseUtf8(const unsigned char* d, std::size_t size, std::size_t p, std::size_t end,
                 char* w, const ReverseTables& t, const ReverseMemos& memos);

}  // namespace hyconv::simd::avx2

#endif
