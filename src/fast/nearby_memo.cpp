#include "fast/nearby_memo.hpp"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hyconv::fast {
namespace {

constexpr std::size_t kNumbers = std::size_t{1} << 21;

// One lock for every table's list of outputs: it is taken only where a trigram is seen for the
// first time.
std::mutex& outputsLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

TrigramTable::TrigramTable() {
  const std::size_t bytes = kNumbers * sizeof(std::uint16_t);
  void* memory = nullptr;
#if defined(__linux__)
  memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    memory = nullptr;
  } else {
    mapped_ = true;
#if defined(MADV_HUGEPAGE)
    madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  }
#endif
  if (memory == nullptr) memory = std::calloc(kNumbers, sizeof(std::uint16_t));
  if (memory == nullptr) throw std::bad_alloc();
  numbers_ = static_cast<std::uint16_t*>(memory);
  outputs_ = static_cast<std::uint64_t*>(std::calloc(kOutputs, sizeof(std::uint64_t)));
  if (outputs_ == nullptr) {
    this->~TrigramTable();
    throw std::bad_alloc();
  }
}

TrigramTable::~TrigramTable() {
#if defined(__linux__)
  if (mapped_) {
    munmap(numbers_, kNumbers * sizeof(std::uint16_t));
  } else {
    std::free(numbers_);
  }
#else
  std::free(numbers_);
#endif
  std::free(outputs_);
}

std::uint16_t TrigramTable::keep(std::uint32_t key, bool farther, std::uint64_t written) {
  std::uint16_t number = kFartherNumber;
  if (!farther) {
    const std::lock_guard<std::mutex> hold(outputsLock());
    std::size_t k = 2;
    while (k < outputCount_ && output(static_cast<std::uint16_t>(k)) != written) ++k;
    if (k == outputCount_ && outputCount_ < kOutputs) {
      std::atomic_ref<std::uint64_t>(outputs_[k]).store(written, std::memory_order_relaxed);
      ++outputCount_;
    }
    if (k < outputCount_) number = static_cast<std::uint16_t>(k);
  }
  std::atomic_ref<std::uint16_t>(numbers_[key]).store(number, std::memory_order_release);
  return number;
}

}  // namespace hyconv::fast
