// The NEON tier (AArch64 Advanced SIMD, which every 64-bit ARM processor has): 16-byte vectors,
// table look-ups of up to 64 bytes (TBL) and narrowing moves. A kernel this tier does not have is
// an empty slot (nullptr): its callers' portable loops do the work.
#pragma once

#include "simd/kernels.hpp"

#if defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define HYCONV_SIMD_NEON 1
#include <arm_neon.h>

#include <cstdint>
#include <cstring>

namespace hyconv::simd::neon {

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

}  // namespace hyconv::simd::neon

#endif
