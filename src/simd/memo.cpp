#include "simd/memo.hpp"

#include <cstdlib>
#include <new>

namespace hyconv::simd {

void* allocateZeroed(std::size_t bytes) {
  void* p = std::calloc(1, bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void release(void* p) { std::free(p); }

TrigramMemo::TrigramMemo()
    : numbers_(static_cast<std::uint16_t*>(allocateZeroed(kKeys * sizeof(std::uint16_t)))) {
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
  std::uint16_t number = kReadsFartherNumber;
  if ((word & kReadsFarther) == 0) {
    word = (word & 0x7FFFFFFFFFu) | kValid;
    const std::lock_guard<std::mutex> hold(outputsLock_);
    std::size_t k = 2;
    while (k < outputCount_ && output(static_cast<std::uint16_t>(k)) != word) ++k;
    if (k == outputCount_ && outputCount_ < kOutputs) {
      __atomic_store_n(&outputs_[k], word, __ATOMIC_RELAXED);
      ++outputCount_;
    }
    if (k < outputCount_) number = static_cast<std::uint16_t>(k);
  }
  // The number is written after the output it names.
  __atomic_store_n(&numbers_[key], number, __ATOMIC_RELEASE);
  return find(key);
}

}  // namespace hyconv::simd
