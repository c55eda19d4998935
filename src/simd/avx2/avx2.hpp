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
inline constexpr auto convertArmSCII8ToUtf8 =
    static_cast<Step (*)(const unsigned char*, std::size_t, char*, const ArmSCII8Utf8Tables&)>(
        nullptr);
inline constexpr auto convertUtf8ToArmSCII8 =
    static_cast<Step (*)(const unsigned char*, std::size_t, char*, const Utf8ArmSCII8Tables&)>(
        nullptr);
inline constexpr auto validateUtf8 =
    static_cast<std::size_t (*)(const unsigned char*, std::size_t, std::uint64_t)>(nullptr);
inline constexpr auto convertUtf16ToUtf8 =
    static_cast<Step (*)(const char16_t*, std::size_t, char*)>(nullptr);
inline constexpr auto romaniseUtf8 =
    static_cast<Step (*)(const unsigned char*, std::size_t, std::size_t, char*,
                         const RomanUtf8Tables&, unsigned, unsigned)>(nullptr);
inline constexpr auto reverseUtf8 =
    static_cast<Step (*)(const unsigned char*, std::size_t, std::size_t, std::size_t, char*,
                         const ReverseTables&, const ReverseMemos&)>(nullptr);

}  // namespace hyconv::simd::avx2

#endif
