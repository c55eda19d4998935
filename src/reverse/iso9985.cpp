// ISO 9985 back to Armenian. A Latin letter, precomposed where it has a diacritic, stands for one
// Armenian letter of the same case; "C", "Č", "K", "P" and "T" stand for an aspirate when the
// apostrophe U+0027 follows. Every unit writes at most one unit, so the rules are a table.
#include "reverse/iso9985.hpp"

#include <array>
#include <cstdint>

#include "encoding/armenian.hpp"
#include "reverse/common.hpp"

namespace hyconv {
namespace {

using namespace armenian;
using engine::UnitBuffer;

constexpr std::int8_t kNothing = -1;

// A Latin letter: the Armenian letter it stands for, and the one it stands for before the
// apostrophe, if it has an aspirate.
struct LatinLetter {
  char16_t capital;
  char16_t small;
  std::int8_t plain;
  std::int8_t aspirated = kNothing;
};

constexpr LatinLetter kLetters[] = {
    {u'A', u'a', AYB},
    {u'B', u'b', BEN},
    {u'C', u'c', kNothing, CO},  // "c" means something only in "c'"
    {u'Ç', u'ç', CA},            // U+00C7 U+00E7
    {u'Č', u'č', CHEH, CHA},     // U+010C U+010D
    {u'D', u'd', DA},
    {u'E', u'e', ECH},
    {u'Ē', u'ē', EH},            // U+0112 U+0113
    {u'Ë', u'ë', ET},            // U+00CB U+00EB
    {u'F', u'f', FEH},
    {u'G', u'g', GIM},
    {u'Ġ', u'ġ', GHAD},          // U+0120 U+0121
    {u'H', u'h', HO},
    {u'I', u'i', INI},
    {u'J', u'j', JA},
    {u'\uE14B', u'ǰ', JHEH},     // U+E14B U+01F0: no capital J with caron exists
    {u'K', u'k', KEN, KEH},
    {u'L', u'l', LIWN},
    {u'M', u'm', MEN},
    {u'N', u'n', NOW},
    {u'O', u'o', VO},
    {u'Ò', u'ò', OH},            // U+00D2 U+00F2
    {u'P', u'p', PEH, PIWR},
    {u'R', u'r', REH},
    {u'Ṙ', u'ṙ', RA},            // U+1E58 U+1E59
    {u'S', u's', SEH},
    {u'Š', u'š', SHA},           // U+0160 U+0161
    {u'T', u't', TIWN, TO},
    {u'V', u'v', VEW},
    {u'W', u'w', YIWN},          // so "ew" and "ow" are two letters each
    {u'X', u'x', XEH},
    {u'Y', u'y', YI},
    {u'Z', u'z', ZA},
    {u'Ž', u'ž', ZHE},           // U+017D U+017E
    // "Q", "U" and the apostrophe itself write nothing.
};

enum class Reads : std::uint8_t { Nothing, Letter, CapitalJ, Copy, Comma, QuestionMark, Carry };

// What one input unit reads as.
struct Reading {
  Reads what = Reads::Nothing;
  bool capital = false;
  std::int8_t plain = kNothing;
  std::int8_t aspirated = kNothing;
};

// Readings of every unit: a dense table up to U+01FF and a short list for the few units above.
class ReadingTable {
 public:
  constexpr void set(char16_t unit, Reading r) {
    if (unit < kDense)
      dense_[unit] = r;
    else
      sparse_[sparseCount_++] = {unit, r};
  }
  constexpr void copy(char16_t lo, char16_t hi) {
    for (char16_t u = lo; u <= hi; ++u) set(u, {Reads::Copy});
  }
  constexpr Reading operator[](int unit) const {
    if (unit >= 0 && unit < kDense) return dense_[static_cast<unsigned>(unit)];
    for (int i = 0; i < sparseCount_; ++i)
      if (sparse_[i].unit == unit) return sparse_[i].reading;
    return {Reads::Carry};  // beyond ASCII and read as nothing
  }

 private:
  static constexpr int kDense = 0x200;
  struct Entry {
    char16_t unit = 0;
    Reading reading;
  };
  std::array<Reading, kDense> dense_{};
  std::array<Entry, 4> sparse_{};
  int sparseCount_ = 0;
};

constexpr ReadingTable kReadings = [] {
  ReadingTable t;
  // Beyond ASCII, a unit the scheme does not read is carried to the target.
  for (char16_t u = 0x80; u < 0x200; ++u) t.set(u, {Reads::Carry});
  for (const LatinLetter& l : kLetters) {
    t.set(l.capital, {Reads::Letter, true, l.plain, l.aspirated});
    t.set(l.small, {Reads::Letter, false, l.plain, l.aspirated});
  }
  t.set(u'J', {Reads::CapitalJ, true, JA});
  t.set(u'`', {Reads::Comma});
  t.set(kQuestionMark, {Reads::QuestionMark});
  // Copied as they stand: U+001F, the space to "&", and "(" to "@" (the full stop and the colon
  // among them; the apostrophe, between the two ranges, is only ever the aspirate's mark).
  t.copy(0x1F, 0x26);
  t.copy(0x28, 0x40);
  // Every control unit, line breaks among them.
  t.copy(0x00, 0x1E);
  t.copy(0x7F, 0x7F);
  return t;
}();

template <class Cursor>
bool apostropheNext(Cursor c) { return c.after() == u'\''; }

template <class Target, class Cursor = engine::Cursor>
void rules(Cursor c, UnitBuffer& out) {
  const int unit = c.unit();
  const Reading r = kReadings[unit];
  switch (r.what) {
    case Reads::Letter: {
      const std::int8_t letter =
          (r.aspirated != kNothing && apostropheNext(c)) ? r.aspirated : r.plain;
      if (letter != kNothing) Target::letter(out, static_cast<Letter>(letter), r.capital);
      break;
    }
    case Reads::CapitalJ:  // with a combining caron, capital JHEH; the caron is read with it
      Target::letter(out, c.after() == reverse::kCombiningCaron ? JHEH : JA, true);
      break;
    case Reads::Copy: out.AppendUnit(static_cast<char16_t>(unit)); break;
    case Reads::Comma: out.AppendUnit(Target::kComma); break;
    case Reads::QuestionMark: out.AppendUnit(Target::kQuestionMark); break;
    case Reads::Carry: reverse::carryUnread<Target, reverse::CaronOfCapitalJ>(c, out); break;
    case Reads::Nothing: break;
  }
}

}  // namespace

void ISO9985ToUnicode(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                      UnitBuffer& out) {
  engine::walk<rules<UnicodeTarget>>(in, begin, end, out);
}

void ISO9985ToArmSCII8(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                       UnitBuffer& out) {
  engine::walk<rules<ArmSCII8Target>>(in, begin, end, out);
}

char* ISO9985ToUnicodeBytes(const unsigned char* d, std::size_t size, std::size_t begin,
                            std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<UnicodeTarget>(
      [](auto c, UnitBuffer& out) { rules<UnicodeTarget, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

char* ISO9985ToArmSCII8Bytes(const unsigned char* d, std::size_t size, std::size_t begin,
                             std::size_t end, char* w, engine::Scratch& s) {
  return reverse::walkBytes<ArmSCII8Target>(
      [](auto c, UnitBuffer& out) { rules<ArmSCII8Target, decltype(c)>(c, out); },
      d, size, begin, end, w, s);
}

}  // namespace hyconv
