// What every reverse transliteration shares: what becomes of a unit that the scheme does not read.
#pragma once

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"
#include "fast/bytes.hpp"

#include <array>
#include <cstring>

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

// The walk of a reverse transliteration straight from UTF-8 to the target's bytes. A unit for which
// the rule list reads no neighbour writes the same wherever it stands: what it writes is compiled
// into a table, found by running the rule list on the unit alone (`Recorded`, the rule list over
// fast::RecordingCursor). Every other position runs the rule list (`Rules`, over
// fast::Utf8Cursor), both halves of a character beyond the BMP included; where the units the
// rules may read are all ASCII, one unit a byte, through the same rule list over
// fast::ByteCursor (`AsciiRules`).
template <class Target, auto Rules, auto Recorded, auto AsciiRules>
char* walkBytes(const unsigned char* d, std::size_t size, std::size_t begin, std::size_t end,
                char* w, fast::Scratch& s) {
  // Every unit of one or two UTF-8 bytes up to the end of Latin Extended-B.
  constexpr std::size_t kTableSize = 0x250;
  using Table = std::array<fast::Entry, kTableSize>;
  static const Table table = [] {
    Table t{};
    for (std::size_t u = 0; u < kTableSize; ++u) {
      bool read = false;
      engine::UnitBuffer units;
      Recorded(fast::RecordingCursor(static_cast<int>(u), &read), units);
      if (read || units.leftOut() != 0) continue;
      if constexpr (Target::kIsArmSCII8) {
        fast::Entry& e = t[u];
        for (const char16_t unit : units.view()) e.bytes[e.length++] = static_cast<char>(unit);
        e.contextual = false;
      } else {
        t[u] = fast::entryOf(units.view());
      }
    }
    return t;
  }();
  std::size_t p = begin;
  while (p < end) {
    const unsigned b0 = d[p];
    std::size_t n = 1;
    if (b0 < 0x80) {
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
          [&](engine::UnitBuffer& out) { AsciiRules(fast::ByteCursor(d, size, p), out); }, w, s);
      ++p;
      continue;
    }
    w = fast::throughRules<Target::kIsArmSCII8>(
        [&](engine::UnitBuffer& out) {
          Rules(fast::Utf8Cursor(d, size, p), out);
          if (n == 4) Rules(fast::Utf8Cursor(d, size, p, true), out);
        },
        w, s);
    p += n;
  }
  return w;
}

}  // namespace hyconv::reverse
