// The memos of a reverse transliteration: what its rules wrote for a character among its
// neighbours, kept for the next time the same bytes stand around it. The rule list is the
// reference; a memo only remembers what it wrote, keyed by every byte it may have read.
//
// Three memos, consulted in turn: by the three ASCII units of a trigram (a direct table), by the
// five bytes around a character, and by sixteen (for rules that read a few units away, such as
// vemor's "tch", or past a neighbour of three bytes). Each is of fixed size, allocated zeroed so
// that a text touches only the pages its keys name, and safe to share between threads: a slot is
// read and written through atomics, so the worst a race gives is a miss. They live in a
// ReverseMemos that the converters of one pair share (reverse/memos.hpp owns them).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace hyconv::simd {

// A word of the memos: the bytes written (bits 0-31), their count (32-34), kValid; or
// kReadsFarther where the rules read farther than the key holds (or left a character out, or
// wrote more than four bytes), so that the key says nothing. 0 is "not kept".
inline constexpr std::uint64_t kValid = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kReadsFarther = std::uint64_t{1} << 62;
inline std::uint32_t bytesOf(std::uint64_t word) { return static_cast<std::uint32_t>(word); }
inline unsigned countOf(std::uint64_t word) { return static_cast<unsigned>(word >> 32 & 7); }

// Zeroed memory of `bytes`, untouched until written (fresh pages from the system where large).
void* allocateZeroed(std::size_t bytes);
void release(void* p);

// By the three ASCII units of a trigram: a table of 2^21 numbers (seven bits a unit), naming what
// the middle unit wrote in a list of the distinct outputs (a scheme writes a hundred or so; past
// 254, a trigram is left to the other memos). Numbers are a byte: 2 MiB of address space, of
// which a text touches the pages its trigrams name.
class TrigramMemo {
 public:
  static constexpr std::uint16_t kUnknown = 0, kReadsFartherNumber = 1;
  static constexpr std::size_t kKeys = std::size_t{1} << 21;
  static constexpr std::size_t kOutputs = 256;

  TrigramMemo();
  ~TrigramMemo();
  TrigramMemo(const TrigramMemo&) = delete;
  TrigramMemo& operator=(const TrigramMemo&) = delete;

  // The key of three units: their bytes, the first lowest.
  static std::uint32_t keyOf(std::uint64_t threeBytes) {
    return static_cast<std::uint32_t>((threeBytes & 0x7F) | (threeBytes >> 1 & 0x3F80) |
                                      (threeBytes >> 2 & 0x1FC000));
  }
  // The table read through its own pointers, for a loop that writes bytes between look-ups (a
  // byte written may alias the memo itself, so the memo's members would be read again each time).
  struct View {
    const std::uint8_t* numbers;
    const std::uint64_t* outputs;
    // The number kept for `key`: kUnknown, kReadsFartherNumber, or one that `output` gives.
    std::uint16_t number(std::uint32_t key) const {
      return __atomic_load_n(&numbers[key], __ATOMIC_ACQUIRE);
    }
    // The bytes of a number beyond kReadsFartherNumber and their count, as bytesOf() and
    // countOf() read them, without kValid: the count is the word shifted by 32.
    std::uint64_t output(std::uint16_t n) const {
      return __atomic_load_n(&outputs[n], __ATOMIC_RELAXED);
    }
  };
  View view() const { return {numbers_, outputs_}; }
  std::uint16_t number(std::uint32_t key) const { return view().number(key); }
  std::uint64_t output(std::uint16_t n) const { return view().output(n); }
  std::uint64_t find(std::uint32_t key) const {
    const std::uint16_t n = number(key);
    if (n == kUnknown) return 0;
    return kValid | (n == kReadsFartherNumber ? kReadsFarther : output(n));
  }
  // Keeps a word; returns it as find() will give it.
  std::uint64_t keep(std::uint32_t key, std::uint64_t word);

 private:
  std::uint8_t* numbers_;
  std::uint64_t* outputs_;  // bytes and count alone
  std::size_t outputCount_ = 2;
  std::mutex outputsLock_;  // taken only where a trigram is seen for the first time
};

// By the 2 * kReach + 1 bytes around a character (its first in the middle, the first byte
// lowest), in a table of 2^kSlotBits slots, each holding the last key given to it or to the slot
// beside it. The key, mixed by an odd multiplier (a bijection), gives its own slot (the top
// kSlotBits bits) and the tag kept in the word (the rest). A word: as above, with the tag from bit
// 35 and kAway in the slot beside the key's own.
template <int kReach, int kSlotBits>
class ContextMemo {
 public:
  static constexpr int kKeyBits = 8 * (2 * kReach + 1);
  static constexpr int kTagBits = kKeyBits - kSlotBits;
  static_assert(35 + kTagBits <= 61);
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr std::uint64_t kAway = std::uint64_t{1} << 61;
  static constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << kKeyBits) - 1;
  static constexpr std::uint64_t kTagMask = (std::uint64_t{1} << kTagBits) - 1;

  ContextMemo()
      : slots_(static_cast<std::atomic<std::uint64_t>*>(
            allocateZeroed(kSlots * sizeof(std::atomic<std::uint64_t>)))) {}
  ~ContextMemo() { release(slots_); }
  ContextMemo(const ContextMemo&) = delete;
  ContextMemo& operator=(const ContextMemo&) = delete;

  // The key of the bytes, the first lowest.
  static std::uint64_t keyOf(std::uint64_t bytes) { return bytes & kKeyMask; }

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
  // The bytes kept for `key` and their count, where the rules read no farther.
  bool written(std::uint64_t key, std::uint32_t& bytes, unsigned& count) const {
    const std::uint64_t e = find(key);
    if ((e & (kValid | kReadsFarther)) != kValid) return false;
    bytes = bytesOf(e);
    count = countOf(e);
    return true;
  }
  // Kept in the key's own slot, or in the slot beside it (marked kAway) where its own holds
  // another key and that one holds none.
  std::uint64_t keep(std::uint64_t key, std::uint64_t word) {
    const Place at = placeOf(key);
    word = (word & (kReadsFarther | 0x7FFFFFFFFFu)) | kValid | at.tag << 35;
    if ((slots_[at.slot].load(std::memory_order_relaxed) & kValid) != 0 &&
        (slots_[at.slot ^ 1].load(std::memory_order_relaxed) & kValid) == 0) {
      slots_[at.slot ^ 1].store(word | kAway, std::memory_order_relaxed);
    } else {
      slots_[at.slot].store(word, std::memory_order_relaxed);
    }
    return word;
  }

 private:
  // An odd multiplier is a bijection of the keys: slot and tag together tell the key.
  static constexpr std::uint64_t kMixer = 0x9E3779B97F4A7C15u;
  struct Place {
    std::size_t slot;
    std::uint64_t tag;
  };
  static Place placeOf(std::uint64_t key) {
    const std::uint64_t mixed = (key * kMixer) & kKeyMask;
    return {static_cast<std::size_t>(mixed >> kTagBits), mixed & kTagMask};
  }
  std::atomic<std::uint64_t>* slots_;
};

// By the sixteen bytes around a character (kBefore of them before its first), each slot holding
// the last key given to it. A slot is four atomic words under a sequence number (a seqlock): a
// reader that finds it odd, or changed after reading, takes it as a miss; a writer that finds it
// odd leaves the slot to the other writer.
class WideContextMemo {
 public:
  static constexpr int kBefore = 6, kAfter = 10;
  static constexpr int kSlotBits = 11;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

  WideContextMemo()
      : slots_(static_cast<Slot*>(allocateZeroed(kSlots * sizeof(Slot)))) {}
  ~WideContextMemo() { release(slots_); }
  WideContextMemo(const WideContextMemo&) = delete;
  WideContextMemo& operator=(const WideContextMemo&) = delete;

  // The word kept for the bytes at `first` (kBefore + kAfter of them), or 0.
  std::uint64_t find(const unsigned char* first) const {
    std::uint64_t key[2];
    std::memcpy(key, first, 16);
    const Slot& slot = slots_[slotOf(key)];
    const std::uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
    if ((sequence & 1) != 0) return 0;
    // Acquire loads: the second reading of the sequence number stays after them, and a word
    // from a writer comes with that writer's odd number.
    const std::uint64_t k0 = slot.key[0].load(std::memory_order_acquire);
    const std::uint64_t k1 = slot.key[1].load(std::memory_order_acquire);
    const std::uint64_t word = slot.word.load(std::memory_order_acquire);
    if (slot.sequence.load(std::memory_order_relaxed) != sequence) return 0;
    return k0 == key[0] && k1 == key[1] ? word : 0;
  }
  bool written(const unsigned char* first, std::uint32_t& bytes, unsigned& count) const {
    const std::uint64_t word = find(first);
    if ((word & (kValid | kReadsFarther)) != kValid) return false;
    bytes = bytesOf(word);
    count = countOf(word);
    return true;
  }
  std::uint64_t keep(const unsigned char* first, std::uint64_t word) {
    word |= kValid;
    std::uint64_t key[2];
    std::memcpy(key, first, 16);
    Slot& slot = slots_[slotOf(key)];
    std::uint64_t sequence = slot.sequence.load(std::memory_order_relaxed);
    if ((sequence & 1) != 0 ||
        !slot.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acq_rel))
      return word;
    slot.key[0].store(key[0], std::memory_order_release);
    slot.key[1].store(key[1], std::memory_order_release);
    slot.word.store(word, std::memory_order_release);
    slot.sequence.store(sequence + 2, std::memory_order_release);
    return word;
  }

 private:
  struct Slot {
    std::atomic<std::uint64_t> sequence, key[2], word;
  };
  static std::size_t slotOf(const std::uint64_t (&key)[2]) {
    const std::uint64_t mixed = (key[0] ^ (key[1] * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(mixed >> (64 - kSlotBits));
  }
  Slot* slots_;
};

// What each unit from U+0800 to U+FFFF writes alone (an alone:: word), where it is known: the
// rules run over the unit alone the first time it is met. Four bytes a unit, 256 KiB of address
// space, of which a text touches the pages of the units it holds.
class AloneUnits {
 public:
  static constexpr std::size_t kUnits = 0x10000;
  AloneUnits() : words_(static_cast<std::atomic<std::uint32_t>*>(
                     allocateZeroed(kUnits * sizeof(std::atomic<std::uint32_t>)))) {}
  ~AloneUnits() { release(words_); }
  AloneUnits(const AloneUnits&) = delete;
  AloneUnits& operator=(const AloneUnits&) = delete;
  std::uint32_t of(char32_t unit) const { return words_[unit].load(std::memory_order_relaxed); }
  void keep(char32_t unit, std::uint32_t word) {
    words_[unit].store(word, std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint32_t>* words_;
};

// The memos of one reverse pair.
struct ReverseMemos {
  TrigramMemo trigrams;
  ContextMemo<2, 14> context;
  WideContextMemo wide;
  AloneUnits alone;
};

}  // namespace hyconv::simd
