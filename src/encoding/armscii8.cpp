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
  return t;
}();

// Unicode -> ArmSCII-8, rules in list order, for every unit up to the end of the Armenian block.
// Every unit beyond it writes nothing.
constexpr RuleTable<0x590> kToArmSCII8 = [] {
  RuleTable<0x590> t;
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
  return t;
}();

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
  for (std::ptrdiff_t p = begin; p < end; ++p) w = kToArmSCII8.write(in.at(p), w);
  out.commit(w);
}

}  // namespace hyconv
