// What a reverse transliteration's rules wrote for a character among its neighbours, kept for the
// next time the same bytes stand around it (see reverse/common.hpp): three memos, by the three
// ASCII units of a trigram, by the five bytes around a character, and by sixteen.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace hyconv::fast {

// What the rules wrote for a character with the 2 * kReach + 1 bytes around it (its first in the
// middle), where they read nothing those bytes do not hold whole: the same bytes there always
// write the same. Kept by those bytes (the first lowest) in a table of fixed size, each slot
// holding the last key given to it or to the slot beside it; a slot is one atomic word, so threads may share the table. The
// key, mixed by an odd multiplier, gives its own slot (the top 16 bits) and the tag kept in the
// word (the rest). A word: the bytes written (bits 0-31), their count (32-34), the tag (from 35),
// kAway in the slot beside the key's own, kFarther where the rules read farther (or left a
// character out), kValid.
template <int kReach>
class NearbyMemo {
 public:
  static constexpr int kReachOf = kReach;
  static constexpr int kKeyBits = 8 * (2 * kReach + 1);
  static constexpr int kSlotBits = 16;
  static constexpr int kTagBits = kKeyBits - kSlotBits;
  static_assert(35 + kTagBits <= 61);
  using Slots = const std::atomic<std::uint64_t>*;
  static constexpr std::uint64_t kValid = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kFarther = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kAway = std::uint64_t{1} << 61;

  NearbyMemo()
      : slots_(std::make_unique<std::atomic<std::uint64_t>[]>(std::size_t{1} << kSlotBits)) {}

  // The key of the 2 * kReach + 1 bytes, the first lowest.
  static std::uint64_t keyOf(std::uint64_t bytes) { return bytes & kKeyMask; }

  // The bytes kept for `key` and their count, where the rules read no farther.
  Slots slots() const { return slots_.get(); }
  static bool written(Slots slots_, std::uint64_t key, std::uint32_t& bytes, unsigned& count) {
    const Place at = placeOf(key);
    constexpr std::uint64_t kTagged = kValid | kFarther | kAway | kTagMask << 35;
    const std::uint64_t want = kValid | at.tag << 35;
    std::uint64_t e = slots_[at.slot].load(std::memory_order_relaxed);
    if ((e & kTagged) != want) {
      e = slots_[at.slot ^ 1].load(std::memory_order_relaxed);
      if ((e & kTagged) != (want | kAway)) return false;
    }
    bytes = static_cast<std::uint32_t>(e);
    count = static_cast<unsigned>(e >> 32 & 7);
    return true;
  }
  // The word kept for `key`, or 0.
  std::uint64_t find(std::uint64_t key) const {
    const Place at = placeOf(key);
    constexpr std::uint64_t kTagged = kValid | kAway | kTagMask << 35;
    const std::uint64_t want = kValid | at.tag << 35;
    if (const std::uint64_t e = slots_[at.slot].load(std::memory_order_relaxed);
        (e & kTagged) == want)
      return e;
    if (const std::uint64_t e = slots_[at.slot ^ 1].load(std::memory_order_relaxed);
        (e & kTagged) == (want | kAway))
      return e;
    return 0;
  }
  // Kept in the key's own slot, or in the slot beside it (marked kAway) where its own holds
  // another key and that one holds none.
  std::uint64_t keep(std::uint64_t key, std::uint64_t word) {
    const Place at = placeOf(key);
    word |= kValid | at.tag << 35;
    if ((slots_[at.slot].load(std::memory_order_relaxed) & kValid) != 0 &&
        (slots_[at.slot ^ 1].load(std::memory_order_relaxed) & kValid) == 0) {
      slots_[at.slot ^ 1].store(word | kAway, std::memory_order_relaxed);
    } else {
      slots_[at.slot].store(word, std::memory_order_relaxed);
    }
    return word;
  }

  static constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << kKeyBits) - 1;
  static constexpr std::uint64_t kTagMask = (std::uint64_t{1} << kTagBits) - 1;
  // An odd multiplier is a bijection of the keys: slot and tag together tell the key.
  static constexpr std::uint64_t kMixer = 0x9E3779B97F4A7C15u;

 private:
  struct Place {
    std::size_t slot;
    std::uint64_t tag;
  };
  static Place placeOf(std::uint64_t key) {
    const std::uint64_t mixed = (key * kMixer) & kKeyMask;
    return {static_cast<std::size_t>(mixed >> kTagBits), mixed & kTagMask};
  }
  std::unique_ptr<std::atomic<std::uint64_t>[]> slots_;
};

}  // namespace hyconv::fast

namespace hyconv::fast {

// What the rules wrote for an ASCII unit between two ASCII neighbours, where they read no farther,
// found by the three units themselves: a table of 2^21 numbers, one for every three ASCII units
// (seven bits each), naming what they wrote in a list of the distinct outputs. The numbers are
// 16 bits, so the table is 4 MiB, zero where nothing is kept, of which a text touches the pages
// its trigrams name. Threads may share the table: each number is read and written whole, with
// the compiler's atomic built-ins (a number is written after the output it names).
class TrigramTable {
 public:
  static constexpr std::uint16_t kUnknown = 0, kFartherNumber = 1;
  static constexpr std::size_t kOutputs = 4096;

  TrigramTable();
  ~TrigramTable();
  TrigramTable(const TrigramTable&) = delete;
  TrigramTable& operator=(const TrigramTable&) = delete;

  // The key of three units: their bytes, the first lowest.
  static std::uint32_t keyOf(std::uint64_t threeBytes) {
    return static_cast<std::uint32_t>((threeBytes & 0x7F) | (threeBytes >> 1 & 0x3F80) |
                                      (threeBytes >> 2 & 0x1FC000));
  }
  // The number kept for `key`: kUnknown, kFartherNumber, or one that `output` gives.
  std::uint16_t number(std::uint32_t key) const {
    return __atomic_load_n(&numbers_[key], __ATOMIC_ACQUIRE);
  }
  // The bytes written (bits 0-31) and their count (32-34), for a number beyond kFartherNumber.
  std::uint64_t output(std::uint16_t n) const {
    return __atomic_load_n(&outputs_[n], __ATOMIC_RELAXED);
  }
  // Keeps what the unit wrote there (bytes | count << 32), or that the rules read farther;
  // returns the number kept.
  std::uint16_t keep(std::uint32_t key, bool farther, std::uint64_t written);

  // The same as words of NearbyMemo: 0 where nothing is kept, else kValid with the bytes and
  // their count, or with kFarther.
  static constexpr int kReachOf = 1;
  static constexpr std::uint64_t kValid = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kFarther = std::uint64_t{1} << 62;
  std::uint64_t find(std::uint32_t key) const {
    const std::uint16_t n = number(key);
    return n == kUnknown ? 0 : kValid | (n == kFartherNumber ? kFarther : output(n));
  }
  std::uint64_t keep(std::uint32_t key, std::uint64_t word) {
    const bool farther = (word & kFarther) != 0;
    const std::uint16_t n = keep(key, farther, farther ? 0 : word & 0x7FFFFFFFFFu);
    return kValid | (n == kFartherNumber ? kFarther : output(n));
  }


 private:
  std::uint16_t* numbers_;
  std::uint64_t* outputs_;
  std::size_t outputCount_ = 2;
};

// What the rules wrote for a character with the sixteen bytes around it (six before its first),
// where they read no farther: for the positions the other memos give back, whose rules read a
// few units away (vemor's "tch") or past a neighbour of three bytes. Kept by all sixteen bytes in
// a table of its own for each thread, each slot holding the last key given to it.
class WindowMemo {
 public:
  static constexpr int kBefore = 6, kAfter = 10;
  static constexpr std::uint64_t kValid = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kFarther = std::uint64_t{1} << 62;
  WindowMemo() : slots_(std::make_unique<Slot[]>(kSlots)) {}
  // The word kept for the bytes at `first` (kBefore + kAfter of them), or 0.
  std::uint64_t find(const unsigned char* first) const {
    std::uint64_t key[2];
    std::memcpy(key, first, 16);
    const Slot& slot = slots_[slotOf(key)];
    return slot.key[0] == key[0] && slot.key[1] == key[1] ? slot.word : 0;
  }
  std::uint64_t keep(const unsigned char* first, std::uint64_t word) {
    std::uint64_t key[2];
    std::memcpy(key, first, 16);
    Slot& here = slots_[slotOf(key)];
    here.key[0] = key[0];
    here.key[1] = key[1];
    here.word = word | kValid;
    return here.word;
  }
  // The bytes written and their count, where the rules read no farther.
  bool written(const unsigned char* first, std::uint32_t& bytes, unsigned& count) const {
    const std::uint64_t word = find(first);
    if ((word & (kValid | kFarther)) != kValid) return false;
    bytes = static_cast<std::uint32_t>(word);
    count = static_cast<unsigned>(word >> 32 & 7);
    return true;
  }

 private:
  static constexpr std::size_t kSlots = std::size_t{1} << 14;
  struct Slot {
    std::uint64_t key[2] = {};
    std::uint64_t word = 0;
  };
  static std::size_t slotOf(const std::uint64_t (&key)[2]) {
    const std::uint64_t mixed = (key[0] ^ (key[1] * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(mixed >> (64 - 14));
  }
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace hyconv::fast
