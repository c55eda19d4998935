// Compaction by shuffle tables, for the tiers with no compressing store (AVX2, NEON): for each
// mask of lanes to keep, the shuffle that moves them to the front in order (simdutf packs its
// output the same way). The lanes past the kept ones read `fill` (0x80 is vpshufb's zero), or
// repeat the last kept index with kRepeatLast.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hyconv::simd::compaction {

inline constexpr int kRepeatLast = -1;

template <std::size_t kLanes>
using Shuffles = std::array<std::array<std::uint8_t, kLanes>, 256>;

namespace detail {
template <std::size_t kLanes>
constexpr void fillFrom(std::array<std::uint8_t, kLanes>& shuffle, int k, int fill) {
  for (; k < static_cast<int>(kLanes); ++k)
    shuffle[static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(fill != kRepeatLast ? fill
                                  : k > 0             ? shuffle[static_cast<std::size_t>(k - 1)]
                                                      : 0);
}
}  // namespace detail

// Eight lanes (from lane `from` on), those whose bit is set kept.
template <int kFill, int kFrom = 0>
constexpr Shuffles<8> keepLanes() {
  Shuffles<8> shuffles{};
  for (int mask = 0; mask < 256; ++mask) {
    int k = 0;
    for (int i = 0; i < 8; ++i)
      if (mask >> i & 1) shuffles[mask][k++] = static_cast<std::uint8_t>(kFrom + i);
    detail::fillFrom(shuffles[mask], k, kFill);
  }
  return shuffles;
}

// Eight pairs of bytes: the first of each kept, the second where bit i of the mask is set (the
// unit or byte i writes two).
template <int kFill>
constexpr Shuffles<16> keepPairs() {
  Shuffles<16> shuffles{};
  for (int mask = 0; mask < 256; ++mask) {
    int k = 0;
    for (int i = 0; i < 8; ++i) {
      shuffles[mask][k++] = static_cast<std::uint8_t>(2 * i);
      if (mask >> i & 1) shuffles[mask][k++] = static_cast<std::uint8_t>(2 * i + 1);
    }
    detail::fillFrom(shuffles[mask], k, kFill);
  }
  return shuffles;
}

// Four lanes of four bytes, a unit of one to three bytes of UTF-8 each: byte 0 kept, byte 1 where
// bit i is set (unit i takes two bytes or more), byte 2 where bit 4 + i is (it takes three).
template <int kFill>
constexpr Shuffles<16> keepThreeOfFour() {
  Shuffles<16> shuffles{};
  for (int mask = 0; mask < 256; ++mask) {
    int k = 0;
    for (int i = 0; i < 4; ++i) {
      shuffles[mask][k++] = static_cast<std::uint8_t>(4 * i);
      if (mask >> i & 1) shuffles[mask][k++] = static_cast<std::uint8_t>(4 * i + 1);
      if (mask >> (4 + i) & 1) shuffles[mask][k++] = static_cast<std::uint8_t>(4 * i + 2);
    }
    detail::fillFrom(shuffles[mask], k, kFill);
  }
  return shuffles;
}

}  // namespace hyconv::simd::compaction
