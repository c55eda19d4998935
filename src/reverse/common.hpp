// What every reverse transliteration shares: the walk that carries what the scheme does not read.
#pragma once

#include <cstdint>
#include <cstring>

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"

namespace hyconv::reverse {

// No unit is swallowed by a neighbour's rule unless a scheme says so.
inline bool nothingConsumed(engine::Cursor) { return false; }

// Whether four units are all printable ASCII (U+0020-U+007E), tested together in one word.
inline bool fourPrintable(const char16_t* q) {
  std::uint64_t x;
  std::memcpy(&x, q, sizeof x);
  constexpr std::uint64_t kLow7 = 0x0080008000800080u;
  return (x & 0xFF80FF80FF80FF80u) == 0 &&                // every unit below U+0080
         ((x + 0x0060006000600060u) & kLow7) == kLow7 &&  // none below U+0020
         ((x + 0x0001000100010001u) & kLow7) == 0;        // none is U+007F
}

// Where the run of printable ASCII that starts at `p` ends (at most `end`).
inline std::ptrdiff_t printableRunEnd(const engine::Input& in, std::ptrdiff_t p,
                                      std::ptrdiff_t end) {
  const char16_t* const d = in.data();
  while (end - p >= 4 && fourPrintable(d + p)) p += 4;
  while (p < end && d[p] >= 0x20 && d[p] <= 0x7E) ++p;
  return p;
}

// The walk of a reverse transliteration. At every position the scheme's rule list is evaluated;
// where it writes nothing, a control unit is copied, and a unit beyond ASCII (Armenian letters in
// mixed text, other scripts, punctuation) is carried to the target: copied to Unicode, written as
// its ArmSCII-8 code to ArmSCII-8. Printable ASCII keeps the scheme's own rows, so runs of it take
// the rule list alone. `Consumed` names the units that a neighbour's rule has already read.
// One position that is not printable ASCII.
template <auto Rules, class Target, auto Consumed>
inline void carefulStep(const engine::Input& in, std::ptrdiff_t p,
                                   engine::UnitBuffer& out) {
  const engine::Cursor c(in, p);
  const std::size_t before = out.count();
  Rules(c, out);
  if (out.count() != before) return;
  const int unit = c.unit();
  if (armenian::isControl(unit))
    out.AppendUnit(static_cast<char16_t>(unit));
  else if (unit > 0x7F && !Consumed(c))
    Target::carry(out, unit, c.before());
}

template <auto Rules, class Target, auto Consumed = nothingConsumed>
[[gnu::flatten]] void walk(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           engine::UnitBuffer& out) {
  for (std::ptrdiff_t p = begin; p < end; ++p) {
    const int unit = in.inside(p);
    if (unit >= 0x20 && unit <= 0x7E) [[likely]]
      Rules(engine::Cursor(in, p), out);
    else
      carefulStep<Rules, Target, Consumed>(in, p, out);
  }
}

// "J" followed by a combining caron is the capital J with caron that Unicode lacks as one
// character: capital JHEH in the schemes that write "ǰ" for small JHEH.
inline constexpr char16_t kCombiningCaron = 0x030C;
inline bool capitalJWithCaron(engine::Cursor c) {
  return c.unit() == u'J' && c.after() == kCombiningCaron;
}
inline bool caronOfCapitalJ(engine::Cursor c) {
  return c.unit() == kCombiningCaron && c.before() == u'J';
}

}  // namespace hyconv::reverse
