// What every romanisation shares: the letter table's shape, and the rows for everything that is
// not a letter (ASCII with "." and ":" changing places, line breaks, the Armenian signs).
#pragma once

#include <array>
#include <string_view>

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"

namespace hyconv::romanise {

using armenian::Glyph;
using armenian::Letter;
using engine::Cursor;
using engine::UnitBuffer;

// How a letter is written when no context rule applies: capital and small.
struct Spelling {
  engine::ShortUnits capital;
  engine::ShortUnits small;
};
// Indexed by letter, AYB to FEH.
using LetterTable = std::array<Spelling, armenian::kLetterCount>;

inline void writeLetter(UnitBuffer& out, const LetterTable& table, Glyph g) {
  out.append(g.capital ? table[g.letter].capital : table[g.letter].small);
}

// ECH joins a YIWN of either case only as the very next unit.
template <class Source>
bool yiwnNext(Cursor c) {
  return Source::decode(c.after(1)).is(armenian::YIWN);
}

// VO joins a YIWN of the given case standing next or two after it, whatever is between them.
template <class Source>
bool yiwnAhead(Cursor c, bool capital) {
  const auto isYiwn = [capital](Glyph g) { return g.is(armenian::YIWN) && g.capital == capital; };
  return isYiwn(Source::decode(c.after(1))) || isYiwn(Source::decode(c.after(2)));
}

// Where the romanisations differ on signs.
struct SignStyle {
  char16_t unicodeFullStop;  // what U+0589 writes (an ArmSCII-8 full stop always writes ".")
  bool keepsQuestionMark;    // whether the Armenian question mark is written as U+055E
};

inline constexpr char16_t kAbbreviationOut = 0x0098;  // the one unit written for the mark

// Every unit that is neither a letter nor the ligature. The ASCII range is copied except that "."
// and ":" change places (":" being how the Armenian full stop is typed in ArmSCII-8 text);
// Armenian signs become ASCII signs; anything else writes nothing.
template <class Source>
void writeSign(int unit, UnitBuffer& out, SignStyle style) {
  namespace a = armenian;
  if (unit >= 0x20 && unit <= 0x7E) {
    out.AppendUnit(unit == u'.' ? u':' : unit == u':' ? u'.' : static_cast<char16_t>(unit));
    return;
  }
  if (engine::copyLineBreak(unit, out)) return;
  if constexpr (Source::kIsArmSCII8) {
    switch (unit) {
      case a::armscii8::kFullStop: out.AppendUnit(u'.'); break;
      case a::armscii8::kDot: out.AppendUnit(u':'); break;
      case a::armscii8::kComma: out.AppendUnit(u'`'); break;
      case a::armscii8::kAsciiComma: out.AppendUnit(u','); break;
      case a::armscii8::kGuillemetOpen: out.AppendUnit(u'«'); break;
      case a::armscii8::kGuillemetClose: out.AppendUnit(u'»'); break;
      case a::armscii8::kAbbreviationMark:
      case a::armscii8::kAbbreviationMarkAlt: out.AppendUnit(kAbbreviationOut); break;
      case a::armscii8::kExclamationMark: out.AppendUnit(u'~'); break;
      case a::armscii8::kQuestionMark:
        if (style.keepsQuestionMark) out.AppendUnit(a::kQuestionMark);
        break;
      default: break;
    }
  } else {
    switch (unit) {
      case a::kFullStop: out.AppendUnit(style.unicodeFullStop); break;
      case a::kComma: out.AppendUnit(u'`'); break;
      case a::kAbbreviationMark: out.AppendUnit(kAbbreviationOut); break;
      case a::kExclamationMark: out.AppendUnit(u'~'); break;
      case a::kQuestionMark:
        if (style.keepsQuestionMark) out.AppendUnit(a::kQuestionMark);
        break;
      case u'«':
      case u'»': out.AppendUnit(static_cast<char16_t>(unit)); break;
      default: break;
    }
  }
}

}  // namespace hyconv::romanise
