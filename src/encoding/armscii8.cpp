// ArmSCII-8 <-> Unicode. Neither rule list looks at a neighbour, so each is compiled into a table
// of what every unit writes; the tables are built from the rule lists below, in their order.
#include "encoding/armscii8.hpp"

#include <array>
#include <cstdint>

#include "encoding/armenian.hpp"

namespace hyconv {
namespace {

using namespace armenian;

// What one unit writes: at most two units. Eight bytes, so a row is one aligned load.
struct alignas(8) Writes {
  std::uint8_t count = 0;
  char16_t units[2] = {0, 0};

  constexpr void add(char16_t u) { units[count++] = u; }
};

template <std::size_t N>
struct RuleTable {
  std::array<Writes, N> rows{};
  char16_t first = 0;  // the unit of rows[0]

  // A rule: when the current unit is `unit`, append `writes`.
  constexpr void rule(char16_t unit, char16_t writes) { rows[unit - first].add(writes); }
  // The pass-through rule: every unit of [lo, hi] except the listed ones is appended unchanged.
  constexpr void passThrough(char16_t lo, char16_t hi, std::u16string_view except = {}) {
    for (char16_t u = lo; u <= hi; ++u)
      if (except.find(u) == std::u16string_view::npos) rows[u - first].add(u);
  }
  constexpr void lineBreaks() {
    rule(u'\n', u'\n');
    rule(u'\r', u'\r');
  }
  // Every other control unit is carried unchanged too.
  constexpr void controls() {
    for (char16_t u = 0; u <= 0x1F; ++u)
      if (u != u'\n' && u != u'\r') rule(u, u);
    rule(0x7F, 0x7F);
  }
  // Writes what `unit` writes at `w` (room for two units) and returns the new end.
  char16_t* write(int unit, char16_t* w) const {
    const unsigned i = static_cast<unsigned>(unit - first);
    if (i >= N) return w;
    const Writes& row = rows[i];
    w[0] = row.units[0];
    w[1] = row.units[1];
    return w + row.count;
  }
};

// ArmSCII-8 -> Unicode, rules in list order. Units above 0xFF write nothing.
constexpr RuleTable<256> kFromArmSCII8 = [] {
  RuleTable<256> t;
  for (int k = 0; k < kLetterCount; ++k) {
    t.rule(kArmSCII8Capital + 2 * k, kUnicodeCapital + k);
    t.rule(kArmSCII8Small + 2 * k, kUnicodeSmall + k);
  }
  t.rule(armscii8::kLigature, kUnicodeLigature);
  t.rule(armscii8::kLigatureAlt, kUnicodeLigature);
  t.rule(armscii8::kDot, u'.');
  t.rule(u'`', kComma);  // the grave accent also passes through below
  t.rule(armscii8::kComma, kComma);
  t.rule(armscii8::kAsciiComma, u',');
  t.rule(armscii8::kAbbreviationMarkAlt, kAbbreviationMark);
  t.rule(armscii8::kAbbreviationMark, kAbbreviationMark);
  t.rule(u'~', kExclamationMark);  // "~" also passes through below
  t.rule(armscii8::kExclamationMark, kExclamationMark);
  t.rule(armscii8::kEmphasisMark, kEmphasisMark);
  t.rule(armscii8::kQuestionMark, kQuestionMark);
  t.rule(u':', kFullStop);
  t.rule(armscii8::kFullStop, kFullStop);
  // ":" is how ArmSCII-8 text types the Armenian full stop; "." is an ASCII full stop and is
  // kept as one.
  t.passThrough(0x20, 0x7E, u":");
  t.lineBreaks();
  t.controls();
  // The standard's punctuation of real documents.
  t.rule(armscii8::kNoBreakSpace, kNoBreakSpace);
  t.rule(armscii8::kRightParenthesis, u')');
  t.rule(armscii8::kLeftParenthesis, u'(');
  t.rule(armscii8::kRightGuillemet, kRightGuillemet);
  t.rule(armscii8::kLeftGuillemet, kLeftGuillemet);
  t.rule(armscii8::kHyphen, u'-');
  t.rule(armscii8::kEllipsis, kEllipsis);
  t.rule(armscii8::kApostrophe, kApostrophe);
  return t;
}();

// Unicode -> ArmSCII-8, rules in list order, for every unit up to the ellipsis, the last one with
// a code. Every unit beyond it writes nothing.
constexpr RuleTable<kEllipsis + 1> kToArmSCII8 = [] {
  RuleTable<kEllipsis + 1> t;
  for (int k = 0; k < kLetterCount; ++k) {
    t.rule(kUnicodeCapital + k, kArmSCII8Capital + 2 * k);
    t.rule(kUnicodeSmall + k, kArmSCII8Small + 2 * k);
  }
  t.rule(kUnicodeLigature, armscii8::kLigature);
  t.rule(u'`', armscii8::kComma);  // the grave accent also passes through below
  t.rule(u'.', armscii8::kDot);
  t.rule(kComma, armscii8::kComma);
  t.rule(kAbbreviationMark, armscii8::kAbbreviationMark);
  t.rule(kExclamationMark, armscii8::kExclamationMark);
  t.rule(kEmphasisMark, armscii8::kEmphasisMark);
  t.rule(kQuestionMark, armscii8::kQuestionMark);
  t.rule(kFullStop, armscii8::kFullStop);
  // ArmSCII-8 is ASCII-compatible: a ":" stays a ":".
  t.passThrough(0x20, 0x7E, u".");
  t.lineBreaks();
  t.controls();
  // The standard's punctuation of real documents; the Armenian hyphen is the ASCII one.
  t.rule(kNoBreakSpace, armscii8::kNoBreakSpace);
  t.rule(kRightGuillemet, armscii8::kRightGuillemet);
  t.rule(kLeftGuillemet, armscii8::kLeftGuillemet);
  t.rule(kApostrophe, armscii8::kApostrophe);
  t.rule(kHyphen, u'-');
  t.rule(kEllipsis, armscii8::kEllipsis);
  return t;
}();

// Whether writing nothing for the unit at `p` leaves a character out: a character with no code,
// counted once for a surrogate pair.
inline bool leavesOut(int unit, int before) {
  return !(isLowSurrogate(unit) && isHighSurrogate(before));
}

// A unit writes at most two units.
constexpr std::size_t kMostPerUnit = 2;

}  // namespace

void ArmSCII8ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out) {
  char16_t* w = out.claim(engine::checkedMul(kMostPerUnit, static_cast<std::size_t>(end - begin)));
  for (std::ptrdiff_t p = begin; p < end; ++p) w = kFromArmSCII8.write(in.at(p), w);
  out.commit(w);
}

void UnicodeToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       engine::UnitBuffer& out) {
  char16_t* w = out.claim(engine::checkedMul(kMostPerUnit, static_cast<std::size_t>(end - begin)));
  bool leftSomethingOut = false;
  for (std::ptrdiff_t p = begin; p < end; ++p) {
    const int unit = in.inside(p);
    char16_t* const was = w;
    w = kToArmSCII8.write(unit, w);
    leftSomethingOut |= w == was;
  }
  out.commit(w);
  // Counted apart, so that text with nothing left out pays only the flag above.
  if (leftSomethingOut) [[unlikely]] {
    std::size_t leftOut = 0;
    for (std::ptrdiff_t p = begin; p < end; ++p) {
      const int unit = in.inside(p);
      char16_t two[kMostPerUnit];
      if (kToArmSCII8.write(unit, two) == two)
        leftOut += leavesOut(unit, in.at(p - 1));
    }
    out.noteLeftOut(leftOut);
  }
}

int armscii8BytesOf(int unit, unsigned char bytes[2]) {
  char16_t two[kMostPerUnit];
  const int count = static_cast<int>(kToArmSCII8.write(unit, two) - two);
  for (int k = 0; k < count; ++k) bytes[k] = static_cast<unsigned char>(two[k]);
  return count;
}

void appendAsArmSCII8(engine::UnitBuffer& out, int unit, int before) {
  char16_t* const start = out.claim(kMostPerUnit);
  char16_t* const w = kToArmSCII8.write(unit, start);
  out.commit(w);
  if (w == start && leavesOut(unit, before)) out.noteLeftOut();
}

}  // namespace hyconv
