// Hübschmann-Meillet back to Armenian. Each Latin letter, with or without its diacritic, is one
// Armenian letter; an apostrophe after T, C, K, P or Č selects the aspirate; "u" is VO with YIWN
// and "ev" the ligature ECH YIWN. The full stop and the colon stay as they are.
#include "reverse/hubschmann_meillet.hpp"

#include <array>

#include "encoding/armenian.hpp"
#include "reverse/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;

constexpr std::int8_t kNoLetter = -1;

// A Latin letter of the scheme: its capital and small form, the Armenian letter it reads as, and
// the one it reads as before an apostrophe (the aspirate), if any.
struct LatinLetter {
  char16_t capital;
  char16_t small;
  Letter letter;
  std::int8_t aspirate = kNoLetter;
};

// "E", "V" and "U" are missing: they depend on their neighbours or write two letters, and have
// rules of their own below.
constexpr LatinLetter kLetters[] = {
    {u'A', u'a', AYB},
    {u'B', u'b', BEN},
    {u'G', u'g', GIM},
    {u'D', u'd', DA},
    {u'Z', u'z', ZA},
    {u'Ē', u'ē', EH},
    {u'\u018E', u'\u018F', ET},  // Ǝ, Ə
    {u'T', u't', TIWN, TO},
    {u'Ž', u'ž', ZHE},
    {u'I', u'i', INI},
    {u'L', u'l', LIWN},
    {u'X', u'x', XEH},
    {u'C', u'c', CA, CO},
    {u'K', u'k', KEN, KEH},
    {u'H', u'h', HO},
    {u'J', u'j', JA},
    {u'Ł', u'ł', GHAD},
    {u'Č', u'č', CHEH, CHA},
    {u'M', u'm', MEN},
    {u'Y', u'y', YI},
    {u'N', u'n', NOW},
    {u'Š', u'š', SHA},
    {u'O', u'o', VO},
    {u'P', u'p', PEH, PIWR},
    {u'\uE14B', u'ǰ', JHEH},  // the private-use capital of "ǰ"
    {u'Ṙ', u'ṙ', RA},
    {u'S', u's', SEH},
    {u'R', u'r', REH},
    {u'W', u'w', YIWN},
    {u'Ō', u'ō', OH},
    {u'F', u'f', FEH},
};

// What a unit reads as: a letter of the table above with its case, or nothing.
struct Reading {
  std::int8_t letter = kNoLetter;
  std::int8_t aspirate = kNoLetter;
  bool capital = false;
};

// Most letters of the table lie below U+0200 and are read through one table; the few above it
// (Ṙ, ṙ and the private-use capital J with caron) are looked up in a short list.
constexpr std::size_t kTableSize = 0x200;

constexpr std::array<Reading, kTableSize> kReadings = [] {
  std::array<Reading, kTableSize> t{};
  t.fill(Reading{kNoLetter, kNoLetter, false});  // spelled out: a unit that is no letter
  for (const LatinLetter& l : kLetters) {
    if (l.capital < kTableSize) t[l.capital] = {l.letter, l.aspirate, true};
    if (l.small < kTableSize) t[l.small] = {l.letter, l.aspirate, false};
  }
  return t;
}();

struct HighReading {
  char16_t unit;
  Reading reading;
};
constexpr std::size_t kHighCount = [] {
  std::size_t n = 0;
  for (const LatinLetter& l : kLetters) n += (l.capital >= kTableSize) + (l.small >= kTableSize);
  return n;
}();
constexpr std::array<HighReading, kHighCount> kHighReadings = [] {
  std::array<HighReading, kHighCount> t{};
  std::size_t n = 0;
  for (const LatinLetter& l : kLetters) {
    if (l.capital >= kTableSize) t[n++] = {l.capital, {l.letter, l.aspirate, true}};
    if (l.small >= kTableSize) t[n++] = {l.small, {l.letter, l.aspirate, false}};
  }
  return t;
}();

constexpr Reading readingOf(int unit) {
  if (unit >= 0 && static_cast<std::size_t>(unit) < kTableSize) return kReadings[unit];
  for (const HighReading& h : kHighReadings)
    if (unit == h.unit) return h.reading;
  return {};
}

template <class Cursor>
bool apostropheNext(Cursor c) { return c.after() == u'\''; }

// "ev" is the ligature and "Ev" capital ECH with small VEW; the "v" itself then writes nothing.
template <class Cursor>
bool smallVNext(Cursor c) { return c.after() == u'v'; }
template <class Cursor>
bool afterE(Cursor c) { return c.before() == u'E' || c.before() == u'e'; }

template <class Target, class Cursor>
void writeEch(Cursor c, bool capital, UnitBuffer& out) {
  if (!smallVNext(c)) {
    Target::letter(out, ECH, capital);
  } else if (capital) {
    Target::letter(out, ECH, true);
    Target::letter(out, VEW, false);
  } else {
    Target::ligature(out);  // two letters in ArmSCII-8: small ECH, small YIWN
  }
}

// The Armenian comma, typed as itself or as the grave accent. ArmSCII-8 text types it as the
// grave accent too, which reads back as the comma.
template <class Target>
void writeComma(UnitBuffer& out) {
  if constexpr (Target::kIsArmSCII8)
    out.AppendUnit(u'`');
  else
    out.AppendUnit(kComma);
}

// Space, digits and most ASCII punctuation are copied; the apostrophe, "[", "\", "]", "^", "_",
// "{", "|", "}" and "~" are not. The copied range starts at U+001F.
bool copied(int unit) { return (unit >= 0x1F && unit <= 0x26) || (unit >= 0x28 && unit <= 0x40); }

template <class Target, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const int unit = c.unit();
  switch (unit) {
    case u'E':
    case u'e': writeEch<Target>(c, unit == u'E', out); return;
    // A capital "V" is VEW even after "E": "EV" is capital ECH then capital VEW.
    case u'V': Target::letter(out, VEW, true); return;
    case u'v':
      if (!afterE(c)) Target::letter(out, VEW, false);
      return;
    // "U" and "u" are VO with a small YIWN, whatever follows.
    case u'U':
    case u'u':
      Target::letter(out, VO, unit == u'U');
      Target::letter(out, YIWN, false);
      return;
    case kQuestionMark: out.AppendUnit(Target::kQuestionMark); return;
    case kComma:
    case u'`': writeComma<Target>(out); return;
    default: break;
  }
  const Reading r = readingOf(unit);
  if (r.letter != kNoLetter) {
    const bool aspirated = r.aspirate != kNoLetter && apostropheNext(c);
    Letter letter = static_cast<Letter>(aspirated ? r.aspirate : r.letter);
    // "J" with a combining caron is capital JHEH; the caron is read with it.
    if (letter == JA && r.capital && c.after() == reverse::kCombiningCaron) letter = JHEH;
    Target::letter(out, letter, r.capital);
  } else if (copied(unit) || armenian::isControl(unit)) {
    out.AppendUnit(static_cast<char16_t>(unit));
  } else if (unit > 0x7F) {
    // Beyond ASCII, a unit the scheme does not read is carried to the target; a combining caron
    // after "J" has been read with it.
    reverse::carryUnread<Target, reverse::CaronOfCapitalJ>(c, out);
  }
}

}  // namespace

void HubschmannMeilletToUnicode(const engine::Input& in, std::ptrdiff_t begin,
                                std::ptrdiff_t end, engine::UnitBuffer& out) {
  engine::walk<rules<UnicodeTarget>>(in, begin, end, out);
}

void HubschmannMeilletToArmSCII8(const engine::Input& in, std::ptrdiff_t begin,
                                 std::ptrdiff_t end, engine::UnitBuffer& out) {
  engine::walk<rules<ArmSCII8Target>>(in, begin, end, out);
}

char* HubschmannMeilletToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                      std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<UnicodeTarget>(
      [](auto c, UnitBuffer& out) { rules<UnicodeTarget, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

char* HubschmannMeilletToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                       std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<ArmSCII8Target>(
      [](auto c, UnitBuffer& out) { rules<ArmSCII8Target, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

}  // namespace hyconv
