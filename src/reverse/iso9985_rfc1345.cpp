// ISO 9985 in RFC 1345 mnemonics back to Armenian. A letter with a diacritic is a Latin letter
// followed by a mark ("-" macron, ":" diaeresis, "<" caron, "," cedilla, "." dot above, "!" grave
// accent), an aspirate a letter followed by the apostrophe U+0027. A mark is read twice: the
// letter before it looks ahead and writes the marked letter, and the mark looks back and keeps
// silent after a letter that takes it. Anywhere else a mark is an ordinary sign.
#include "reverse/iso9985_rfc1345.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "encoding/armenian.hpp"
#include "reverse/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;

constexpr std::int8_t kNothing = -1;

// What a letter becomes with a mark after it.
struct Marked {
  char16_t mark = 0;
  std::int8_t letter = kNothing;
};

// The rules of a letter that look further than one mark.
enum class Context : std::uint8_t {
  None,
  LigatureBeforeW,   // "E" before "W" or "w": the small ligature ECH YIWN, whatever its case
  YiwnBeforeW,       // "O" before "W" or "w": VO of its case, then small YIWN
  CaronApostrophe,   // "C<" is CHEH, and CHA when the apostrophe follows
};

// A Latin letter: what it writes alone, and what it writes before each mark it takes. The
// alternatives of one letter exclude each other, as each asks for a different next unit.
struct LatinLetter {
  char16_t capital;
  char16_t small;
  std::int8_t plain;
  std::array<Marked, 2> marked = {};
  Context context = Context::None;
};

constexpr LatinLetter kLetters[] = {
    {u'A', u'a', AYB},
    {u'B', u'b', BEN},
    {u'C', u'c', kNothing, {{{u',', CA}, {u'\'', CO}}}, Context::CaronApostrophe},
    {u'D', u'd', DA},
    {u'E', u'e', ECH, {{{u'-', EH}, {u':', ET}}}, Context::LigatureBeforeW},
    {u'F', u'f', FEH},
    {u'G', u'g', GIM, {{{u'.', GHAD}}}},
    {u'H', u'h', HO},
    {u'I', u'i', INI},
    {u'J', u'j', JA, {{{u'<', JHEH}}}},
    {u'K', u'k', KEN, {{{u'\'', KEH}}}},
    {u'L', u'l', LIWN},
    {u'M', u'm', MEN},
    {u'N', u'n', NOW},
    {u'O', u'o', VO, {{{u'!', OH}}}, Context::YiwnBeforeW},
    {u'Ō', u'ō', OH},  // U+014C U+014D
    {u'P', u'p', PEH, {{{u'\'', PIWR}}}},
    {u'R', u'r', REH, {{{u'.', RA}}}},
    {u'S', u's', SEH, {{{u'<', SHA}}}},
    {u'T', u't', TIWN, {{{u'\'', TO}}}},
    {u'V', u'v', VEW},
    {u'X', u'x', XEH},
    {u'Y', u'y', YI},
    {u'Z', u'z', ZA, {{{u'<', ZHE}}}},
    // "Q", "U" and "W" write nothing themselves: YIWN comes only after "E" and "O".
};

// A mark, and the units after which it keeps silent.
struct MarkRule {
  char16_t mark;
  std::u16string_view silentAfter;
};

constexpr MarkRule kMarks[] = {
    {u'\'', u"KkCc<TtPp"},  // after "<" too: the apostrophe of "C<'"
    {u'!', u"Oo"},
    {u',', u"Cc"},
    {u'-', u"Ee"},
    {u'<', u"ZzSsCcJj"},
    {u':', u"Ee"},
    {u'.', u"GgRr"},
};

// Signs copied as they stand: the space, line breaks, and the ASCII signs that no letter takes
// as its mark (the grave accent among them).
constexpr std::u16string_view kCopied = u" \n\r\"#$%&()*+/0123456789;=>?@`";

enum class Reads : std::uint8_t { Nothing, Letter, Mark, Copy };

struct Reading {
  Reads what = Reads::Nothing;
  bool capital = false;
  std::uint8_t index = 0;  // into kLetters or kMarks
};

// Every unit this scheme reads lies below U+0150 ("ō" is U+014D).
constexpr int kReadable = 0x150;

constexpr std::array<Reading, kReadable> kReadings = [] {
  std::array<Reading, kReadable> t{};
  for (std::uint8_t i = 0; i < std::size(kLetters); ++i) {
    t[kLetters[i].capital] = {Reads::Letter, true, i};
    t[kLetters[i].small] = {Reads::Letter, false, i};
  }
  for (std::uint8_t i = 0; i < std::size(kMarks); ++i) t[kMarks[i].mark] = {Reads::Mark, false, i};
  for (char16_t u : kCopied) t[u] = {Reads::Copy};
  return t;
}();

// For each mark, whether it keeps silent after each ASCII unit.
constexpr auto kSilentAfter = [] {
  std::array<std::array<bool, 0x80>, std::size(kMarks)> t{};
  for (std::size_t i = 0; i < std::size(kMarks); ++i)
    for (char16_t u : kMarks[i].silentAfter) t[i][u] = true;
  return t;
}();

bool isW(int unit) { return unit == u'W' || unit == u'w'; }

template <class Target, class Cursor>
void writeLatinLetter(Cursor c, const LatinLetter& l, bool capital, UnitBuffer& out) {
  const int next = c.after(1);
  for (const Marked& m : l.marked) {
    if (m.mark != 0 && next == m.mark) {
      Target::letter(out, static_cast<Letter>(m.letter), capital);
      return;
    }
  }
  switch (l.context) {
    case Context::LigatureBeforeW:
      if (isW(next)) return Target::ligature(out);
      break;
    case Context::YiwnBeforeW:
      if (isW(next)) {
        Target::letter(out, VO, capital);
        Target::letter(out, YIWN, false);
        return;
      }
      break;
    case Context::CaronApostrophe:
      if (next == u'<') return Target::letter(out, c.after(2) == u'\'' ? CHA : CHEH, capital);
      break;
    case Context::None: break;
  }
  if (l.plain != kNothing) Target::letter(out, static_cast<Letter>(l.plain), capital);
}

template <class Target, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const int unit = c.unit();
  if (unit >= kReadable) [[unlikely]] {
    reverse::carryUnread<Target>(c, out);
    return;
  }
  const Reading r = kReadings[static_cast<unsigned>(unit)];
  switch (r.what) {
    case Reads::Letter: writeLatinLetter<Target>(c, kLetters[r.index], r.capital, out); break;
    case Reads::Mark: {
      const int previous = c.before(1);
      const bool silent = previous >= 0 && previous < 0x80 &&
                          kSilentAfter[r.index][static_cast<unsigned>(previous)];
      if (!silent) out.AppendUnit(static_cast<char16_t>(unit));
      break;
    }
    case Reads::Copy: out.AppendUnit(static_cast<char16_t>(unit)); break;
    case Reads::Nothing:  // controls are copied and what lies beyond ASCII is carried
      if (unit > 0x7F || armenian::isControl(unit)) reverse::carryUnread<Target>(c, out);
      break;
  }
}

}  // namespace

void ISO9985RFC1345ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                             UnitBuffer& out) {
  engine::walk<rules<UnicodeTarget>>(in, begin, end, out);
}

void ISO9985RFC1345ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                              UnitBuffer& out) {
  engine::walk<rules<ArmSCII8Target>>(in, begin, end, out);
}

char* ISO9985RFC1345ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                   std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<UnicodeTarget>(
      [](auto c, UnitBuffer& out) { rules<UnicodeTarget, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

char* ISO9985RFC1345ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                                    std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<ArmSCII8Target>(
      [](auto c, UnitBuffer& out) { rules<ArmSCII8Target, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

}  // namespace hyconv
