// What every reverse transliteration shares: what becomes of a unit that the scheme does not read.
#pragma once

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"
#include "fast/bytes.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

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

// An ASCII unit with only its two neighbours known, for remembering what the rules write between
// them: a read farther away is noted, and answered with no unit.
class TrigramCursor {
 public:
  TrigramCursor(int before, int unit, int after, bool* farther)
      : before_(before), unit_(unit), after_(after), farther_(farther) {}
  int unit() const { return unit_; }
  int before(int k = 1) const { return k == 1 ? before_ : far(); }
  int after(int k = 1) const { return k == 1 ? after_ : far(); }
  bool atTextStart() const { return before() == engine::kNoUnit; }
  bool atWordStart() const { return fast::endsWord(before()); }

 private:
  int before_, unit_, after_;
  bool* farther_;
  int far() const {
    *farther_ = true;
    return engine::kNoUnit;
  }
};

// What the rules wrote for an ASCII unit between two ASCII neighbours, where they read no farther:
// the same three units always write the same there. Kept by the three units in a table of fixed
// size, each slot holding the last trigram given to it; a slot is one atomic word, so threads may
// share the table. A word: the bytes written (bits 0-31), their count (32-34), kFarther where the
// rules read farther (or left a character out), the trigram (40-60), kValid.
class TrigramMemo {
 public:
  static constexpr std::uint64_t kValid = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kFarther = std::uint64_t{1} << 62;

  TrigramMemo() : slots_(std::make_unique<std::atomic<std::uint64_t>[]>(kSlots)) {}

  static std::uint32_t keyOf(unsigned before, unsigned unit, unsigned after) {
    return before | unit << 7 | after << 14;
  }
  // The word kept for `key`, or 0.
  std::uint64_t find(std::uint32_t key) const {
    const std::uint64_t e = slots_[slotOf(key)].load(std::memory_order_relaxed);
    return (e >> 40 & 0x1FFFFF) == key && (e & kValid) != 0 ? e : 0;
  }
  // The bytes kept for `key` and their count, where the rules read no farther; else false.
  bool written(std::uint32_t key, std::uint32_t& bytes, unsigned& count) const {
    const std::uint64_t e = slots_[slotOf(key)].load(std::memory_order_relaxed);
    constexpr std::uint64_t kTagged = kValid | kFarther | std::uint64_t{0x1FFFFF} << 40;
    if ((e & kTagged) != (kValid | std::uint64_t{key} << 40)) return false;
    bytes = static_cast<std::uint32_t>(e);
    count = static_cast<unsigned>(e >> 32 & 7);
    return true;
  }
  std::uint64_t keep(std::uint32_t key, std::uint64_t word) {
    word |= kValid | std::uint64_t{key} << 40;
    slots_[slotOf(key)].store(word, std::memory_order_relaxed);
    return word;
  }

 private:
  static constexpr std::size_t kSlots = std::size_t{1} << 16;
  static std::size_t slotOf(std::uint32_t key) { return (key * 0x9E3779B1u) >> 16; }
  std::unique_ptr<std::atomic<std::uint64_t>[]> slots_;
};

// The walk of a reverse transliteration straight from UTF-8 to the target's bytes. `Rules` runs
// the scheme's rule list over any cursor. A unit for which the rule list reads no neighbour writes
// the same wherever it stands: what it writes is compiled into a table, found by running the rule
// list on the unit alone (over fast::RecordingCursor). An ASCII unit between ASCII neighbours
// writes what the trigram memo kept, or what the rule list writes there, kept for next time where
// it read no farther. Every other position runs the rule list, both halves of a character beyond
// the BMP included: where the units the rules may read are all ASCII, one unit a byte, over
// fast::ByteCursor, elsewhere over fast::Utf8Cursor.
template <class Target, class Rules>
char* walkBytes(Rules rules, const unsigned char* d, std::size_t size, std::size_t begin,
                std::size_t end, char* w, fast::Scratch& s) {
  // Every unit of one or two UTF-8 bytes up to the end of Latin Extended-B.
  constexpr std::size_t kTableSize = 0x250;
  using Table = std::array<fast::Entry, kTableSize>;
  // The units a rule list writes, as the target's bytes: four at most, or false.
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
  static TrigramMemo memo;
  const auto learn = [&](unsigned before, unsigned unit, unsigned after) {
    bool farther = false;
    engine::UnitBuffer units;
    rules(TrigramCursor(static_cast<int>(before), static_cast<int>(unit),
                        static_cast<int>(after), &farther),
          units);
    fast::Entry e;
    if (!farther && units.leftOut() == 0 && units.view().size() <= 4) bytesOf(units.view(), e);
    if (farther || units.leftOut() != 0 || e.contextual || e.length > 4)
      return memo.keep(TrigramMemo::keyOf(before, unit, after), TrigramMemo::kFarther);
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, e.bytes, 4);
    return memo.keep(TrigramMemo::keyOf(before, unit, after),
                     bytes | std::uint64_t{e.length} << 32);
  };
  std::size_t p = begin;
  while (p < end) {
    // Through the memo while each unit and its neighbours are ASCII and it holds their trigram.
    if (p >= 1) {
      for (std::uint32_t bytes; p < end && p + 3 <= size; ++p) {
        std::uint32_t three;
        std::memcpy(&three, d + p - 1, 4);
        if ((three & 0x808080u) != 0) break;
        unsigned count;
        if (!memo.written(TrigramMemo::keyOf(three & 0x7F, three >> 8 & 0x7F, three >> 16 & 0x7F),
                          bytes, count))
          break;
        std::memcpy(w, &bytes, 4);
        w += count;
      }
      if (p >= end) break;
    }
    const unsigned b0 = d[p];
    std::size_t n = 1;
    if (b0 < 0x80) {
      if (p >= 1 && p + 1 < size) {
        const unsigned before = d[p - 1], after = d[p + 1];
        if (((before | after) & 0x80) == 0) {
          std::uint64_t word = memo.find(TrigramMemo::keyOf(before, b0, after));
          if (word == 0) word = learn(before, b0, after);
          if ((word & TrigramMemo::kFarther) == 0) {  // the memo takes it from here
            const auto bytes = static_cast<std::uint32_t>(word);
            std::memcpy(w, &bytes, 4);
            w += word >> 32 & 7;
            ++p;
            continue;
          }
        }
      }
      if (const fast::Entry& e = table[b0]; !e.contextual) {
        w = fast::put(w, e);
        ++p;
        continue;
      }
    } else if (b0 < 0xE0) {
      n = 2;
      const std::size_t unit = ((b0 & 0x1Fu) << 6) | (d[p + 1] & 0x3Fu);
      if (unit < kTableSize && !table[unit].contextual) {
        w = fast::put(w, table[unit]);
        p += 2;
        continue;
      }
    } else {
      n = b0 < 0xF0 ? 3 : 4;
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
