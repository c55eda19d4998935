// ALA-LC as the Library of Congress table of 2022 has it, back to Armenian.
//
// The text is read as the romanisation writes it. At a position where a reading begins, the rows
// are tried longest first ("tsʻ" before "ts" before "tʻ" before "t"): the first unit gives the case
// of the letter, a further letter is read in either case, and the aspiration mark in any of the
// forms it is typed in. A unit that a reading begun one or two units before has taken writes
// nothing. Where the romanisation writes two spellings alike, the reading picks one:
//   "dzh"  DA then ZHE, and "tsh" TIWN then SHA: far more words have these than JA or CA before HO
//   "ev"   the ligature ECH YIWN inside a word and in the words "ev", "evs" and "evetʻ"; at the
//          start of any other word ECH then VEW ("Ev" and "EV" always: the ligature has no
//          capital)
//   "U"    capital VO then capital YIWN in an all-capital word (UR), capital VO then small YIWN
//          elsewhere (U)
// The soft sign parts two letters that would otherwise read as one, and writes nothing. A full
// stop that closes a sentence after a letter is the Armenian full stop; the curly double quotes
// are guillemets; the modifier apostrophe is the Armenian apostrophe. Every other unit, ASCII
// included, is carried to the target; so is an aspiration mark that no letter takes (an
// apostrophe that opens a quotation stays one).
//
// A word here is Latin text: the scheme's letters, digits and the marks (the aspiration mark in
// its typed forms, the soft sign). The rules read at most kReach units either way.
#include "reverse/alalc2022.hpp"

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"
#include "engine/word_bytes.hpp"
#include "romanise/published.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::kNoUnit;
using engine::UnitBuffer;
using published::kAspiration;
using published::kReach;
using published::kSoftSign;

// ---- The Latin letters and marks ----

// The letters with a diacritic that the rows use, small and capital.
struct Accented {
  char16_t small, capital;
};
inline constexpr Accented kAccented[] = {
    {u'ē', u'Ē'},  // EH
    {u'ě', u'Ě'},  // ET
    {u'ṛ', u'Ṛ'},  // RA
    {u'ō', u'Ō'},  // OH
};

// The small form of a Latin capital; any other unit as it stands.
constexpr int smallOf(int unit) {
  if (unit >= u'A' && unit <= u'Z') return unit + (u'a' - u'A');
  for (const Accented& a : kAccented)
    if (unit == a.capital) return a.small;
  return unit;
}
constexpr bool isCapital(int unit) { return smallOf(unit) != unit; }

// The letters the rows are made of: ASCII but "q" and "x", and the four with a diacritic.
constexpr bool isLetter(int unit) {
  const int small = smallOf(unit);
  if (small >= u'a' && small <= u'z') return small != u'q' && small != u'x';
  for (const Accented& a : kAccented)
    if (small == a.small) return true;
  return false;
}
constexpr bool isDigit(int unit) { return unit >= u'0' && unit <= u'9'; }

// The aspiration mark as the table writes it, and as it is typed by hand: the ASCII apostrophe,
// the single quotation marks, the modifier left half ring.
constexpr bool isAspiration(int unit) {
  return unit == kAspiration || unit == u'\'' || unit == 0x2018 || unit == 0x2019 ||
         unit == 0x02BF;
}
constexpr bool isMark(int unit) { return isAspiration(unit) || unit == kSoftSign; }
constexpr bool isWordUnit(int unit) { return isLetter(unit) || isDigit(unit) || isMark(unit); }

// The units around the cursor by offset: 0 is the cursor's own, -1 the one before it. A unit
// beyond the reach reads as outside the text, however much text there is, so that whole text and
// text fed in pieces read alike.
template <class Cursor>
class Around {
 public:
  explicit Around(const Cursor& c) : c_(c) {}
  int operator[](int k) const {
    if (k == 0) return c_.unit();
    if (k > 0) return k <= kReach ? c_.after(k) : kNoUnit;
    return -k <= kReach ? c_.before(-k) : kNoUnit;
  }

 private:
  const Cursor& c_;
};

// ---- The rows ----

// What each letter is written as, by letter: small, with the aspiration mark U+02BB.
inline constexpr std::u16string_view kLatin[kLetterCount] = {
    u"a", u"b", u"g",   u"d",  u"e",   u"z",  u"ē", u"ě", u"tʻ", u"zh",  // AYB .. ZHE
    u"i", u"l", u"kh",  u"ts", u"k",   u"h",  u"dz", u"gh", u"ch", u"m",  // INI .. MEN
    u"y", u"n", u"sh",  u"o",  u"chʻ", u"p",  u"j", u"ṛ", u"s",  u"v",   // YI .. VEW
    u"t", u"r", u"tsʻ", u"w",  u"pʻ",  u"kʻ", u"ō", u"f",                // TIWN .. FEH
};

// What a row writes.
enum class Writes : std::uint8_t { kLetter, kVoYiwn, kLigature };
struct Row {
  std::u16string_view latin;
  Letter letter;
  Writes writes = Writes::kLetter;
};

// The letters' rows, "u" for VO YIWN and "ev" for the ligature (where the word lets it read so).
inline constexpr int kRowCount = kLetterCount + 2;
inline constexpr std::array<Row, kRowCount> kRows = [] {
  std::array<Row, kRowCount> rows{};
  for (int k = 0; k < kLetterCount; ++k) rows[k] = {kLatin[k], static_cast<Letter>(k)};
  rows[kLetterCount] = {u"u", VO, Writes::kVoYiwn};
  rows[kLetterCount + 1] = {u"ev", ECH, Writes::kLigature};
  return rows;
}();
inline constexpr int kLongestRow = 3;

// A row begins with a small letter; the letters after it are ASCII, or the aspiration mark.
constexpr bool wellFormed(const Row& row) {
  if (row.latin.empty() || row.latin.size() > kLongestRow) return false;
  if (!isLetter(row.latin[0]) || isCapital(row.latin[0])) return false;
  for (std::size_t i = 1; i < row.latin.size(); ++i)
    if (row.latin[i] != kAspiration && !(row.latin[i] >= u'a' && row.latin[i] <= u'z'))
      return false;
  return true;
}
static_assert([] {
  for (const Row& row : kRows)
    if (!wellFormed(row)) return false;
  return true;
}());

// The rows by their first letter, longest first: a key for each small letter of the rows.
constexpr int keyOf(int small) {
  if (small >= u'a' && small <= u'z') return small - u'a';
  for (std::size_t i = 0; i < std::size(kAccented); ++i)
    if (small == kAccented[i].small) return 26 + static_cast<int>(i);
  return -1;
}
inline constexpr int kKeys = 26 + static_cast<int>(std::size(kAccented));
struct Candidates {
  std::int8_t rows[4] = {};  // "t" has the most: tsʻ, ts, tʻ, t
  std::int8_t count = 0;
};
inline constexpr std::array<Candidates, kKeys> kByFirst = [] {
  std::array<Candidates, kKeys> byFirst{};
  for (int length = kLongestRow; length >= 1; --length)
    for (int r = 0; r < kRowCount; ++r)
      if (static_cast<int>(kRows[r].latin.size()) == length) {
        Candidates& c = byFirst[keyOf(kRows[r].latin[0])];
        c.rows[c.count++] = static_cast<std::int8_t>(r);
      }
  return byFirst;
}();

// Whether `latin` is written at offset k: its first letter in either case, its further letters
// in either case, its aspiration mark in any typed form.
template <class A>
bool spelt(const A& a, int k, std::u16string_view latin) {
  if (smallOf(a[k]) != latin[0]) return false;
  for (std::size_t i = 1; i < latin.size(); ++i) {
    const int unit = a[k + static_cast<int>(i)];
    if (latin[i] == kAspiration ? !isAspiration(unit) : smallOf(unit) != latin[i]) return false;
  }
  return true;
}

// ---- Words ----

// A word is judged across at most this many marks in a row.
inline constexpr int kMarkRun = 4;

// A word starts at k when the unit before it, across marks, is no letter or digit: an apostrophe
// that opens a quotation does not join the word after it.
template <class A>
bool startsWord(const A& a, int k) {
  int j = k - 1;
  for (int n = 0; n < kMarkRun && isMark(a[j]); ++n) --j;
  return !isLetter(a[j]) && !isDigit(a[j]);
}

// The word has ended by k: across marks, no letter or digit follows.
template <class A>
bool endsWord(const A& a, int k) {
  int j = k;
  for (int n = 0; n < kMarkRun && isMark(a[j]); ++n) ++j;
  return !isLetter(a[j]) && !isDigit(a[j]);
}

// Whether the word around the cursor has two or more letters, all of them capitals.
template <class A>
bool inAllCapitalWord(const A& a) {
  int letters = 0;
  bool capitals = true;
  const auto count = [&](int unit) {
    if (!isLetter(unit)) return;
    ++letters;
    capitals = capitals && isCapital(unit);
  };
  count(a[0]);
  for (int k = 1; k <= kReach && isWordUnit(a[-k]); ++k) count(a[-k]);
  for (int k = 1; k <= kReach && isWordUnit(a[k]); ++k) count(a[k]);
  return capitals && letters >= 2;
}

// ---- The context rules ----

// The words that begin with the ligature: ev, evs, evetʻ (k is at their "e").
template <class A>
bool isLigatureWord(const A& a, int k) {
  if (endsWord(a, k + 2)) return true;
  if (a[k + 2] == u's') return endsWord(a, k + 3);
  return a[k + 2] == u'e' && a[k + 3] == u't' && isAspiration(a[k + 4]) && endsWord(a, k + 5);
}

// Small "ev" is the ligature inside a word; at a word start, ECH then VEW but in the words that
// begin with the ligature. The ligature has no capital: "Ev" and "EV" are ECH then VEW.
template <class A>
bool readsLigature(const A& a, int k) {
  return a[k] == u'e' && a[k + 1] == u'v' && (!startsWord(a, k) || isLigatureWord(a, k));
}

// "dzh" is DA then ZHE, "tsh" TIWN then SHA: the "h" makes a digraph with the letter before it.
template <class A>
bool partedByH(const A& a, int k, const Row& row) {
  return (row.letter == JA || row.letter == CA) && smallOf(a[k + 2]) == u'h';
}

// The reading that begins at offset k: the longest row written there that its context allows,
// or none (a unit of its own).
struct Reading {
  const Row* row = nullptr;
  int length = 1;
};
template <class A>
Reading readingAt(const A& a, int k) {
  const int key = keyOf(smallOf(a[k]));
  if (key < 0) return {};
  const Candidates& c = kByFirst[key];
  for (int i = 0; i < c.count; ++i) {
    const Row& row = kRows[c.rows[i]];
    if (!spelt(a, k, row.latin)) continue;
    if (row.writes == Writes::kLigature && !readsLigature(a, k)) continue;
    if (partedByH(a, k, row)) continue;
    return {&row, static_cast<int>(row.latin.size())};
  }
  return {};
}

// Whether a reading begun one or two units before k has taken the unit at k. A reading begins
// where none before it has taken the unit, so the question goes back only as far as readings of
// more than one unit follow each other.
template <class A>
bool takenFromBefore(const A& a, int k) {
  for (int back = 1; back < kLongestRow; ++back)
    if (readingAt(a, k - back).length > back && !takenFromBefore(a, k - back)) return true;
  return false;
}

// A "." followed by a space, a line end or the end of the text, after a letter that the rows
// read, closes a sentence.
template <class A>
bool closesSentence(const A& a) {
  const int next = a[1];
  if (next != kNoUnit && next != u' ' && next != u'\r' && next != u'\n') return false;
  return takenFromBefore(a, -1) || readingAt(a, -1).row != nullptr;
}

// What a unit that begins no row writes: the soft sign nothing; the closing full stop, the curly
// double quotes and the modifier apostrophe their Armenian signs; anything else itself.
template <class Target, class A>
void writeSign(const A& a, int before, UnitBuffer& out) {
  const int unit = a[0];
  switch (unit) {
    case kSoftSign: return;
    case published::kLeftDoubleQuote: Target::carry(out, kLeftGuillemet, before); return;
    case published::kRightDoubleQuote: Target::carry(out, kRightGuillemet, before); return;
    case published::kModifierApostrophe: Target::carry(out, kApostrophe, before); return;
    case u'.':
      if (closesSentence(a)) {
        Target::carry(out, kFullStop, before);
        return;
      }
      break;
    default: break;
  }
  Target::carry(out, unit, before);
}

// One rule list for both targets. What is not a letter goes through Target::carry, so the
// ArmSCII-8 target writes what UnicodeToArmSCII8 writes for the Unicode target's units: the
// ligature as its own code.
template <class Target, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const Around<Cursor> a(c);
  if (takenFromBefore(a, 0)) return;
  const Reading r = readingAt(a, 0);
  if (r.row == nullptr) {
    writeSign<Target>(a, c.before(), out);
    return;
  }
  const bool capital = isCapital(c.unit());
  switch (r.row->writes) {
    case Writes::kLetter: Target::letter(out, r.row->letter, capital); return;
    case Writes::kVoYiwn:
      Target::letter(out, VO, capital);
      Target::letter(out, YIWN, capital && inAllCapitalWord(a));
      return;
    case Writes::kLigature: Target::carry(out, kUnicodeLigature, c.before()); return;
  }
}

// Whether the rules write a unit as it stands wherever it is (to ArmSCII-8: carry it): no
// reading takes it, since readings are made of letters and aspiration marks, and it is none of
// the signs written otherwise. ASCII letters, the apostrophe and "." are left to the rules; so is
// the halves of a character beyond the BMP bound for ArmSCII-8, whose carry reads the high one.
template <class Target>
bool writesItself(int unit) {
  if (unit < 0x80) {
    const int small = unit | 0x20;
    return !(small >= u'a' && small <= u'z') && unit != u'\'' && unit != u'.';
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return !Target::kIsArmSCII8;
  return !isLetter(unit) && !isMark(unit) && unit != published::kLeftDoubleQuote &&
         unit != published::kRightDoubleQuote && unit != published::kModifierApostrophe;
}

}  // namespace

void ALALC2022ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                        engine::UnitBuffer& out) {
  engine::walk<rules<UnicodeTarget>>(in, begin, end, out);
}

void ALALC2022ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                         engine::UnitBuffer& out) {
  engine::walk<rules<ArmSCII8Target>>(in, begin, end, out);
}

char* ALALC2022ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                              std::size_t end, char* w, engine::Scratch& s) {
  return engine::wordBytes<&ALALC2022ToUnicode, &rules<UnicodeTarget, engine::RecordingCursor>,
                           &writesItself<UnicodeTarget>, UnicodeTarget>(d, size, begin, end, w, s);
}

char* ALALC2022ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                               std::size_t end, char* w, engine::Scratch& s) {
  return engine::wordBytes<&ALALC2022ToArmSCII8, &rules<ArmSCII8Target, engine::RecordingCursor>,
                           &writesItself<ArmSCII8Target>, ArmSCII8Target>(d, size, begin, end,
                                                                          w, s);
}

}  // namespace hyconv
