// The processor is detected once, and HYCONV_KERNELS read once, on the first call; the table in
// use is then one pointer, which tests may swap.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "simd/avx2/avx2.hpp"
#include "simd/avx512/avx512.hpp"
#include "simd/kernels.hpp"
#include "simd/neon/neon.hpp"
#include "simd/wasm/wasm.hpp"

namespace hyconv::simd {
namespace {

// Every slot keeps its default null pointer, so callers run their own loops; with no build guard
// around it, this table is there for every build to fall back on.
constexpr Kernels kScalar{};

#if HYCONV_SIMD_AVX512
// The initialisers are positional and must follow the order of the members of Kernels.
constexpr Kernels kAvx512{Tier::Avx512,
                          avx512::convertArmSCII8ToUtf8,
                          avx512::convertUtf8ToArmSCII8,
                          avx512::validateUtf8,
                          avx512::convertUtf16ToUtf8,
                          avx512::romaniseUtf8,
                          avx512::reverseUtf8};
#endif

#if HYCONV_SIMD_AVX2
constexpr Kernels kAvx2{Tier::Avx2,
                        avx2::convertArmSCII8ToUtf8,
                        avx2::convertUtf8ToArmSCII8,
                        avx2::validateUtf8,
                        avx2::convertUtf16ToUtf8,
                        avx2::romaniseUtf8,
                        avx2::reverseUtf8};
#endif

#if HYCONV_SIMD_NEON
constexpr Kernels kNeon{Tier::Neon,
                        neon::convertArmSCII8ToUtf8,
                        neon::convertUtf8ToArmSCII8,
                        neon::validateUtf8,
                        neon::convertUtf16ToUtf8,
                        neon::romaniseUtf8,
                        neon::reverseUtf8};
#endif

#if HYCONV_SIMD_WASM
// The kernels that pay in WebAssembly; the other slots' portable loops run faster there.
constexpr Kernels kSimd128{Tier::Simd128,
                           nullptr,
                           nullptr,
                           wasm::validateUtf8,
                           nullptr,
                           nullptr,
                           wasm::reverseUtf8};
#endif

// Null means that this build lacks the tier's kernels or that the processor lacks its
// instructions; available(), use() and chosen() all rest on this one answer.
const Kernels* tableOf(Tier tier) {
  switch (tier) {
    case Tier::Scalar:
      return &kScalar;
    case Tier::Neon:
#if HYCONV_SIMD_NEON
      return &kNeon;  // every 64-bit ARM processor has it
#else
      return nullptr;
#endif
    case Tier::Avx2:
#if HYCONV_SIMD_AVX2
      return avx2::supported() ? &kAvx2 : nullptr;
#else
      return nullptr;
#endif
    case Tier::Avx512:
#if HYCONV_SIMD_AVX512
      return avx512::supported() ? &kAvx512 : nullptr;
#else
      return nullptr;
#endif
    case Tier::Simd128:
#if HYCONV_SIMD_WASM
      return &kSimd128;  // a module built with it runs only where it is
#else
      return nullptr;
#endif
  }
  return nullptr;
}

// Never null, since best() names only a tier that has a table; kernels() dereferences the result
// unchecked. With "avx512" asked for on a processor that stops at AVX2, `tier` stays Avx2.
const Kernels* chosen() {
  Tier tier = best();
  const char* value = std::getenv("HYCONV_KERNELS");
  // The order matters: a null `value` must not become a string_view, and `wanted` is set only once
  // tierNamed() returns true.
  if (Tier wanted; value != nullptr && tierNamed(value, wanted) && available(wanted))
    tier = wanted;
  return tableOf(tier);
}

// The language runs the static's initialiser once even when threads race to the first call; use()
// passes through here too, so chosen() runs before any swap.
std::atomic<const Kernels*>& inUse() {
  // Never destroyed: a pointer to constant tables, read by threads that may outlive main().
  static std::atomic<const Kernels*> table{chosen()};
  return table;
}

}  // namespace

std::string_view nameOf(Tier tier) {
  switch (tier) {
    case Tier::Scalar:
      return "scalar";
    case Tier::Neon:
      return "neon";
    case Tier::Avx2:
      return "avx2";
    case Tier::Avx512:
      return "avx512";
    case Tier::Simd128:
      return "simd128";
  }
  return "scalar";
}

// The match is exact, case included, and `tier` is left untouched when nothing matches.
bool tierNamed(std::string_view name, Tier& tier) {
  for (const Tier t : kTiers)
    if (nameOf(t) == name) {
      tier = t;
      return true;
    }
  return false;
}

bool available(Tier tier) { return tableOf(tier) != nullptr; }

void contractBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "hyconv: a buffer contract does not hold at %s:%d: %s\n", file, line,
               condition);
  std::abort();
}

// Relies on kTiers running from worst to best: the last available tier wins, and a gap, such as
// Neon on x86, is passed over.
Tier best() {
  Tier found = Tier::Scalar;
  for (const Tier t : kTiers)
    if (available(t)) found = t;
  return found;
}

// Relaxed order is enough because the tables are compile-time constants: no other write has to
// become visible with the pointer.
const Kernels& kernels() { return *inUse().load(std::memory_order_relaxed); }

// A refused tier leaves the current table in place. A reference already taken from kernels() stays
// valid but keeps naming the old table.
bool use(Tier tier) {
  const Kernels* table = tableOf(tier);
  if (table == nullptr) return false;
  inUse().store(table, std::memory_order_relaxed);
  return true;
}

#if HYCONV_SIMD_AVX2
namespace avx2 {
// BMI2 and POPCNT are reported separately from AVX2, so each is asked for. The init call matters
// if the first use comes from a static initialiser.
bool supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}
}  // namespace avx2
#endif

#if HYCONV_SIMD_AVX512
namespace avx512 {
// AVX512F alone is not enough: the byte permutes across a block need VBMI, and the byte compress
// that packs the output needs VBMI2.
bool supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
}  // namespace avx512
#endif

}  // namespace hyconv::simd
