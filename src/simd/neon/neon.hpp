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

}  // namespace hyconv::simd::neon

#endif
