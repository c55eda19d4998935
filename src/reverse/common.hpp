// What every reverse transliteration shares: what becomes of a unit that the scheme does not read.
#pragma once

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"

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

}  // namespace hyconv::reverse
