// What every tier's check of UTF-8 does with the masks of a 64-byte block (a bit a lane): where
// it stops within a block with bad lanes, and what a block leaves the next. The tiers differ only
// in how they make the masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hyconv::simd {

// What the blocks read so far leave the next one: the continuation bytes due in its lanes 0 and
// 1, how many bytes of the last character are not yet whole, and whether that character is one of
// three bytes. `kLanes`: the bytes of a block, a bit each in the masks.
template <int kLanes>
struct BlockCarry {
  std::uint64_t due = 0;
  std::size_t unfinished = 0;
  bool inThree = false;

  // After a block of leads `lead`, of which `lead3` open three bytes, read whole.
  void after(std::uint64_t lead, std::uint64_t lead3) {
    constexpr int kLast = kLanes - 1;
    due = (lead >> kLast & 1) | (lead3 >> (kLast - 1) & 3);
    unfinished = (lead >> kLast & 1) ? 1 : (lead3 >> (kLast - 1) & 1) ? 2 : 0;
    inThree = (lead3 >> (kLast - 1) & 3) != 0;
  }
};
using Utf8Carry = BlockCarry<64>;

// How much of the text a check reads where the block at `p + read` has bad lanes `bad`: up to the
// first of them, less a character that runs into it (the last lead before it, or the character
// the block before left unfinished).
inline std::size_t readBeforeBad(const unsigned char* p, std::size_t read, std::uint64_t bad,
                                 std::uint64_t lead, const Utf8Carry& carry) {
  const int k = __builtin_ctzll(bad);
  const std::uint64_t leadsBefore = lead & ((std::uint64_t{1} << k) - 1);
  if (leadsBefore == 0) {
    const int carriedTo = (carry.due & 2) != 0 ? 2 : (carry.due & 1) != 0 ? 1 : 0;
    return k < carriedTo ? read - carry.unfinished : read + static_cast<std::size_t>(k);
  }
  const int j = 63 - __builtin_clzll(leadsBefore);
  const int length = p[read + static_cast<std::size_t>(j)] >= 0xE0 ? 3 : 2;
  return read + static_cast<std::size_t>(j + length > k ? j : k);
}

}  // namespace hyconv::simd
