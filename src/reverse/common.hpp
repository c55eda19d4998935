// What every reverse transliteration shares: what becomes of a unit that the scheme does not read.
#pragma once

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"
#include "fast/bytes.hpp"
#include "fast/nearby_memo.hpp"
#include "fast/wide.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

namespace hyconv::reverse {

// No unit is swallowed by a neighbour's rule unless a scheme says so.
struct NothingConsumed {
  template <class Cursor>
  bool operator()(Cursor) const { return false; }
};

// Where a scheme's rules read nothing: a control unit is copied, and a unit beyond ASCII
// (Armenian letters in mixed text, other scripts, punctuation) is carried to the target: copied
// to Unicode, written as its ArmSCII-8 code to ArmSCII-8. Printable ASCII keeps the scheme's own
// rows. `Consumed` names the units that a neighbour's rule has already read.
template <class Target, class Consumed = NothingConsumed, class Cursor>
[[gnu::noinline]] void carryUnread(Cursor c, engine::UnitBuffer& out) {
  const int unit = c.unit();
  if (armenian::isControl(unit))
    out.AppendUnit(static_cast<char16_t>(unit));
  else if (unit > 0x7F && !Consumed{}(c))
    Target::carry(out, unit, c.before());
}

// "J" followed by a combining caron is the capital J with caron that Unicode lacks as one
// character: capital JHEH in the schemes that write "ǰ" for small JHEH.
inline constexpr char16_t kCombiningCaron = 0x030C;
struct CaronOfCapitalJ {
  template <class Cursor>
  bool operator()(Cursor c) const {
    return c.unit() == kCombiningCaron && c.before() == u'J';
  }
};

// A character with the bytes of UTF-8 around it known, `kBefore` of them before its first and
// `kAfter` from its first on: the units those bytes hold whole (a character of four bytes is two
// units), for remembering what the rules write there. A read of a unit the bytes do not hold
// whole is noted, and answered with no unit. The character itself is of at most `kAfter` bytes.
template <int kBefore, int kAfter>
class BytesCursor {
 public:
  BytesCursor(const unsigned char* bytes, bool* farther) : farther_(farther) {
    const auto length = [](unsigned b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; };
    constexpr int kEnd = kBefore + kAfter;
    unit_ = static_cast<int>(fast::decodeAt(bytes, kBefore).cp);
    // After it: whole characters, a unit or two each.
    for (int at = kBefore + length(bytes[kBefore]); after_.count < kUnits && at < kEnd;) {
      const int n = length(bytes[at]);
      if (at + n > kEnd) break;
      after_.push(fast::decodeAt(bytes, static_cast<std::size_t>(at)).cp, false);
      at += n;
    }
    // Before it: back over each character's last bytes to its first, which must be in view.
    for (int end = kBefore; before_.count < kUnits && end > 0;) {
      int at = end - 1;
      while (at > 0 && (bytes[at] & 0xC0) == 0x80) --at;
      if ((bytes[at] & 0xC0) == 0x80 || at + length(bytes[at]) != end) break;
      before_.push(fast::decodeAt(bytes, static_cast<std::size_t>(at)).cp, true);
      end = at;
    }
  }
  int unit() const { return unit_; }
  int before(int k = 1) const { return known(before_, k); }
  int after(int k = 1) const { return known(after_, k); }
  bool atTextStart() const { return before() == engine::kNoUnit; }
  bool atWordStart() const { return fast::endsWord(before()); }

 private:
  static constexpr int kUnits = kBefore + kAfter;
  // The units one way from the character, nearest first.
  struct Units {
    int units[kUnits + 1] = {};
    int count = 0;
    void push(char32_t cp, bool backwards) {
      if (cp < 0x10000) {
        units[count++] = static_cast<int>(cp);
      } else if (backwards) {
        units[count++] = fast::lowOf(cp);
        units[count++] = fast::highOf(cp);
      } else {
        units[count++] = fast::highOf(cp);
        units[count++] = fast::lowOf(cp);
      }
    }
  };
  int unit_;
  Units before_, after_;
  bool* farther_;
  int known(const Units& u, int k) const {
    if (k >= 1 && k <= u.count) return u.units[k - 1];
    *farther_ = true;
    return engine::kNoUnit;
  }
};

// Writes what the memos keep for the units from `p` (at least 2) on, while each unit and its
// neighbours one away, or else two, are ASCII and a memo holds them; returns where it stopped.
// Its own function, so that the writing position stays in a register.
struct Recalled {
  std::size_t p;
  char* w;
};
[[gnu::noinline]] inline Recalled recallRun(const fast::TrigramTable& near,
                                            fast::NearbyMemo<2>::Slots nearer,
                                            const unsigned char* d, std::size_t size, std::size_t p,
                                            std::size_t end, char* w) {
  for (std::uint32_t bytes; p < end && p + 6 <= size; ++p) {
    std::uint64_t five;
    std::memcpy(&five, d + p - 2, 8);
    unsigned count;
    const std::uint16_t n = (five & 0x80808000u) != 0 ? fast::TrigramTable::kUnknown
                                                      : near.number(near.keyOf(five >> 8));
    if (n > fast::TrigramTable::kFartherNumber) {
      const std::uint64_t word = near.output(n);
      bytes = static_cast<std::uint32_t>(word);
      count = static_cast<unsigned>(word >> 32 & 7);
    } else if ((five & 0x800000u) != 0 ||
               !fast::NearbyMemo<2>::written(nearer, fast::NearbyMemo<2>::keyOf(five), bytes,
                                             count)) {
      break;
    }
    std::memcpy(w, &bytes, 4);
    w += count;
  }
  return {p, w};
}

// The walk of a reverse transliteration straight from UTF-8 to the target's bytes. `Rules` runs
// the scheme's rule list over any cursor. A unit for which the rule list reads no neighbour writes
// the same wherever it stands: what it writes is compiled into a table, found by running the rule
// list on the unit alone (over fast::RecordingCursor). An ASCII unit among ASCII neighbours writes
// what a memo kept for it and its neighbours, one away or else two; or what the rule list writes
// there, kept for next time where it read no farther. Every other position runs the rule list,
// both halves of a character beyond the BMP included: where the units the rules may read are all
// ASCII, one unit a byte, over fast::ByteCursor, elsewhere over fast::Utf8Cursor.
template <class Target, class Rules>
char* walkBytes(Rules rules, const unsigned char* d, std::size_t size, std::size_t begin,
                std::size_t end, char* w, fast::Scratch& s) {
  // Every unit of one or two UTF-8 bytes up to the end of Latin Extended-B.
  constexpr std::size_t kTableSize = 0x250;
  using Table = std::array<fast::Entry, kTableSize>;
  // The units a rule list writes, as the target's bytes.
  const auto bytesOf = [](std::u16string_view units, fast::Entry& e) {
    if constexpr (Target::kIsArmSCII8) {
      for (const char16_t unit : units) e.bytes[e.length++] = static_cast<char>(unit);
      e.contextual = false;
    } else {
      e = fast::entryOf(units);
    }
  };
  static const Table table = [&] {
    Table t{};
    for (std::size_t u = 0; u < kTableSize; ++u) {
      bool read = false;
      engine::UnitBuffer units;
      rules(fast::RecordingCursor(static_cast<int>(u), &read), units);
      if (read || units.leftOut() != 0) continue;
      bytesOf(units.view(), t[u]);
    }
    return t;
  }();
  static fast::TrigramTable near;
  static fast::NearbyMemo<2> nearer;
  static thread_local fast::WindowMemo window;
  // The wide kernel's tables: the units up to U+027F whose rules read no neighbour, four bytes
  // at most.
  static const fast::ReverseWideTables wideTables = [] {
    fast::ReverseWideTables t{};
    const auto fill = [](const fast::Entry& e, std::uint8_t(&out)[4], std::uint8_t& length) {
      length = e.contextual || e.length > 4 ? 0x80 : e.length;
      for (int k = 0; k < 4; ++k) out[k] = length > k ? static_cast<std::uint8_t>(e.bytes[k]) : 0;
    };
    for (std::size_t u = 0; u < 0x280; ++u) {
      const fast::Entry e = u < kTableSize ? table[u] : fast::Entry{};
      std::uint8_t out[4], length;
      fill(e, out, length);
      for (int k = 0; k < 4; ++k) (u < 0x80 ? t.out[k][u] : t.twoOut[k][u - 0x80]) = out[k];
      (u < 0x80 ? t.length[u] : t.twoLength[u - 0x80]) = length;
    }
    return t;
  }();
  const bool wide = fast::wideKernels();
  // What the memo for `kReach` keeps for the units at `p` - kReach.., run through the rules if
  // it has nothing.
  // What the rules write over `cursor`, as a word of the memos: kFarther where they read
  // farther than it holds, left a character out or wrote more than four bytes.
  engine::UnitBuffer learning;
  const auto learn = [&](auto cursor, const bool& farther) -> std::uint64_t {
    learning.clear();
    rules(cursor, learning);
    const bool leftOut = learning.takeLeftOut() != 0;
    fast::Entry e;
    if (!farther && !leftOut && learning.view().size() <= 4) bytesOf(learning.view(), e);
    if (farther || leftOut || e.contextual || e.length > 4) return fast::WindowMemo::kFarther;
    std::uint32_t written = 0;
    std::memcpy(&written, e.bytes, 4);
    return written | std::uint64_t{e.length} << 32;
  };
  // What the memo for `kReach` keeps for the units at `p` - kReach.., learnt if it has nothing.
  const auto recall = [&](auto& memo, const unsigned char* units) {
    constexpr int kReach = std::remove_reference_t<decltype(memo)>::kReachOf;
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, units, 2 * kReach + 1);
    const auto key = memo.keyOf(bytes);
    if (const std::uint64_t word = memo.find(key)) return word;
    bool farther = false;
    const std::uint64_t word = learn(BytesCursor<kReach, kReach + 1>(units, &farther), farther);
    return memo.keep(key, (word & fast::WindowMemo::kFarther) != 0 ? memo.kFarther : word);
  };
  // The same from the sixteen bytes from `first`.
  const auto recallWindow = [&](const unsigned char* first) {
    if (const std::uint64_t word = window.find(first)) return word;
    bool farther = false;
    using Cursor = BytesCursor<fast::WindowMemo::kBefore, fast::WindowMemo::kAfter>;
    return window.keep(first, learn(Cursor(first, &farther), farther));
  };
  std::size_t p = begin;
  while (p < end) {
    // Through the memos while each unit and its neighbours are ASCII and they hold its key: 64
    // bytes at a time in the wide kernel, else a unit at a time for 64 bytes before it is tried
    // again.
    if (p >= 2) {
      if (wide) {
        const fast::WideStep step =
            fast::reverseWide(d, size, p, end, w, wideTables, near, nearer.slots(), window);
        p += step.read;
        w = step.w;
      }
      const std::size_t stop = wide ? std::min(end, p + 64) : end;
      const Recalled r = recallRun(near, nearer.slots(), d, size, p, stop, w);
      p = r.p;
      w = r.w;
      if (p >= end) break;
    }
    const unsigned b0 = d[p];
    const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    const auto put = [&w](std::uint64_t word) {
      const auto bytes = static_cast<std::uint32_t>(word);
      std::memcpy(w, &bytes, 4);
      w += word >> 32 & 7;
    };
    if (n == 1 && p >= 1 && p + 1 < size && ((d[p - 1] | d[p + 1]) & 0x80) == 0) {
      if (const std::uint64_t word = recall(near, d + p - 1); (word & near.kFarther) == 0) {
        put(word);
        ++p;
        continue;
      }
    }
    if (n <= 2) {
      const std::size_t unit = n == 1 ? b0 : ((b0 & 0x1Fu) << 6) | (d[p + 1] & 0x3Fu);
      if (unit < kTableSize && !table[unit].contextual) {
        w = fast::put(w, table[unit]);
        p += n;
        continue;
      }
    }
    if (n <= 3 && p >= 2 && p + 2 < size) {
      if (const std::uint64_t word = recall(nearer, d + p - 2); (word & nearer.kFarther) == 0) {
        put(word);
        p += n;
        continue;
      }
    }
    if (n <= 3 && p >= fast::WindowMemo::kBefore && p + fast::WindowMemo::kAfter <= size) {
      if (const std::uint64_t word = recallWindow(d + p - fast::WindowMemo::kBefore);
          (word & fast::WindowMemo::kFarther) == 0) {
        put(word);
        p += n;
        continue;
      }
    }
    if (n == 1 && fast::asciiAround(d, size, p)) {
      w = fast::throughRules<Target::kIsArmSCII8>(
          [&](engine::UnitBuffer& out) { rules(fast::ByteCursor(d, size, p), out); }, w, s);
      ++p;
      continue;
    }
    w = fast::throughRules<Target::kIsArmSCII8>(
        [&](engine::UnitBuffer& out) {
          rules(fast::Utf8Cursor(d, size, p), out);
          if (n == 4) rules(fast::Utf8Cursor(d, size, p, true), out);
        },
        w, s);
    p += n;
  }
  return w;
}

}  // namespace hyconv::reverse
