#include "simd/memo.hpp"

#include <cstdlib>
#include <new>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define HYCONV_MAP_PAGES 1
#endif

namespace hyconv::simd {

// The pages come straight from the system, zero and untouched until written, and go back to it
// when released: an allocator may clear a block it reuses, touching every page. The size is
// kept in front of the memory.
void* allocateZeroed(std::size_t bytes) {
  constexpr std::size_t kHeader = 64;  // keeps the memory 64-byte aligned
#if HYCONV_MAP_PAGES
  void* p = mmap(nullptr, bytes + kHeader, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#else
  void* p = std::calloc(1, bytes + kHeader);
  if (p == nullptr) throw std::bad_alloc();
#endif
  *static_cast<std::size_t*>(p) = bytes + kHeader;
  return static_cast<char*>(p) + kHeader;
}

void release(void* memory) {
  if (memory == nullptr) return;
  void* p = static_cast<char*>(memory) - 64;
#if HYCONV_MAP_PAGES
  munmap(p, *static_cast<std::size_t*>(p));
#else
  std::free(p);
#endif
}

TrigramMemo::TrigramMemo()
    : numbers_(static_cast<std::uint8_t*>(allocateZeroed(kKeys))) {
  try {
    outputs_ = static_cast<std::uint64_t*>(allocateZeroed(kOutputs * sizeof(std::uint64_t)));
  } catch (...) {
    release(numbers_);
    throw;
  }
}

TrigramMemo::~TrigramMemo() {
  release(numbers_);
  release(outputs_);
}

std::uint64_t TrigramMemo::keep(std::uint32_t key, std::uint64_t word) {
  std::uint8_t number = kReadsFartherNumber;
  if ((word & kReadsFarther) == 0) {
    word &= 0x7FFFFFFFFFu;
    const std::lock_guard<std::mutex> hold(outputsLock_);
    std::size_t k = 2;
    while (k < outputCount_ && output(static_cast<std::uint16_t>(k)) != word) ++k;
    if (k == outputCount_ && outputCount_ < kOutputs) {
      __atomic_store_n(&outputs_[k], word, __ATOMIC_RELAXED);
      ++outputCount_;
    }
    if (k < outputCount_) number = static_cast<std::uint8_t>(k);
  }
  // The number is written after the output it names.
  __atomic_store_n(&numbers_[key], number, __ATOMIC_RELEASE);
  return find(key);
}

}  // namespace hyconv::simd
