/*
 * Allocates the trigram table and fills it: `keep` finds or adds an output in a list shared by all
 * keys, then stores its number under the key, while readers take no lock.
 */
#include "fast/nearby_memo.hpp"

#include <cstdlib>
#include <new>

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

TrigramTable::TrigramTable()
    : numbers_(static_cast<std::uint16_t*>(std::calloc(kNumbers, sizeof(std::uint16_t)))),
      outputs_(static_cast<std::uint64_t*>(std::calloc(kOutputs, sizeof(std::uint64_t)))) {
  // The destructor does not run when a constructor throws, so both are freed here; free accepts
  // null.
  if (numbers_ == nullptr || outputs_ == nullptr) {
    std::free(numbers_);
    std::free(outputs_);
    throw std::bad_alloc();
  }
}

TrigramTable::~TrigramTable() {
  std::free(numbers_);
  std::free(outputs_);
}

std::uint16_t TrigramTable::keep(std::uint32_t key, bool farther, std::uint64_t written) {
  std::uint16_t number = kFartherNumber;
  if (!farther) {
    const std::lock_guard<std::mutex> hold(outputsLock());
    std::size_t k = 2;
    while (k < outputCount_ && output(static_cast<std::uint16_t>(k)) != written) ++k;
    // Outputs start at 2, after the two reserved numbers. With the list full, a new output is kept
    // as kFartherNumber.
    if (k == outputCount_ && outputCount_ < kOutputs) {
      __atomic_store_n(&outputs_[k], written, __ATOMIC_RELAXED);
      ++outputCount_;
    }
    if (k < outputCount_) number = static_cast<std::uint16_t>(k);
  }
  // Pairs with the acquire load in `number`: whoever sees this number also sees its output.
  __atomic_store_n(&numbers_[key], number, __ATOMIC_RELEASE);
  return number;
}

}  // namespace hyconv::fast
