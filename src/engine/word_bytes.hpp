// The byte path of the rule lists that judge a whole word (they read kWordReach units either
// way). Their text goes through the walk over units, decoded with the reach around it; but a run
// of characters that the rules write as they stand wherever they are (other scripts for a
// romanisation, Latin letters the scheme does not use for a reading back) is copied as bytes, or
// carried to ArmSCII-8, without the walk. The walk still reads those characters where they are
// neighbours: only the positions are skipped.
//
// The window (byte_stream.hpp) holds kWordReach.behind units of history before `begin`, and
// kWordReach.ahead units after `end`, or the text's edge.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/byte_cursors.hpp"

namespace hyconv::engine {

// A run of at least this many characters that write themselves is copied; a shorter one goes
// through the walk with the text around it, which costs less than decoding the reach twice.
inline constexpr std::size_t kCopiedRun = 16;

// The target of a path that writes UTF-8 (a romanisation): what writes itself is copied.
struct ToUtf8 {
  static constexpr bool kIsArmSCII8 = false;
};

namespace word_bytes {

// The byte where the characters that hold `units` units before byte `q` start (0 at most).
inline std::size_t unitsBefore(const unsigned char* d, std::size_t q, std::size_t units) {
  while (q > 0 && units > 0) {
    do --q;
    while ((d[q] & 0xC0) == 0x80);
    units -= d[q] >= 0xF0 && units > 1 ? 2 : 1;
  }
  return q;
}

// The byte after the characters that hold `units` units from byte `q` on (`size` at most).
inline std::size_t unitsAfter(const unsigned char* d, std::size_t size, std::size_t q,
                              std::size_t units) {
  while (q < size && units > 0) {
    const unsigned b = d[q];
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    q += length;
    units -= length == 4 && units > 1 ? 2 : 1;
  }
  HYCONV_ASSUME(q <= size);
  return q;
}

}  // namespace word_bytes

// `Procedure` is the row's walk over units; `WritesItself(cp)` says that the rules write the
// character `cp` as it stands at any position, read no pending state for it and change none;
// `Target` is the target encoding's carry (ArmSCII-8 output carries what it copies).
template <ConversionProcedure Procedure, bool (*WritesItself)(char32_t), class Target>
char* wordBytes(const unsigned char* d, std::size_t size, std::size_t begin, std::size_t end,
                char* w, Scratch& s) {
  HYCONV_ASSUME(begin <= end && end <= size);
  // The walk over [from, to): decoded with the reach around it, its units written as bytes.
  const auto walked = [&](std::size_t from, std::size_t to, char* out) {
    if (from == to) return out;
    const std::size_t first = word_bytes::unitsBefore(d, from, kWordReach.behind);
    const std::size_t last = word_bytes::unitsAfter(d, size, to, kWordReach.ahead);
    UnitBuffer& units = s.decoded;
    units.clear();
    char16_t* const base = units.claim(last - first);
    char16_t* const at = unicode::decodeWellFormed(d + first, from - first, base);
    char16_t* const stop = unicode::decodeWellFormed(d + from, to - from, at);
    units.commit(unicode::decodeWellFormed(d + to, last - to, stop));
    const Input in(base, static_cast<std::ptrdiff_t>(units.count()));
    return throughRules<Target::kIsArmSCII8>(
        [&](UnitBuffer& written) { Procedure(in, at - base, stop - base, written); }, out, s);
  };
  // What writes itself, copied: as it stands to UTF-8, through the carry to ArmSCII-8.
  const auto copied = [&](std::size_t from, std::size_t to, char* out) {
    if constexpr (Target::kIsArmSCII8) {
      return throughRules<true>(
          [&](UnitBuffer& written) {
            for (std::size_t q = from; q < to;) {
              const Decoded c = decodeAt(d, q);
              Target::carry(written, static_cast<int>(c.cp), kNoUnit);
              q += c.length;
            }
          },
          out, s);
    } else {
      std::memcpy(out, d + from, to - from);
      return out + (to - from);
    }
  };
  std::size_t walkFrom = begin;  // the first byte not yet written
  std::size_t runFrom = begin;   // where the characters that write themselves began
  std::size_t run = 0;           // how many there are in a row
  for (std::size_t q = begin; q < end;) {
    const Decoded c = decodeAt(d, q);
    // The text's last character may write a mark still pending: it goes through the rules.
    if (WritesItself(c.cp) && q + c.length < size) {
      if (run++ == 0) runFrom = q;
    } else {
      if (run >= kCopiedRun) {
        w = copied(runFrom, q, walked(walkFrom, runFrom, w));
        walkFrom = q;
      }
      run = 0;
    }
    q += c.length;
  }
  if (run >= kCopiedRun) return copied(runFrom, end, walked(walkFrom, runFrom, w));
  return walked(walkFrom, end, w);
}

}  // namespace hyconv::engine
