// The Armenian character table: 38 letters, their codes in ArmSCII-8 and in Unicode, and the two
// encodings seen as a source (units decoded into letters) and as a target (letters encoded into
// units). Every scheme names letters through this table, so one rule list serves both encodings.
#pragma once

#include <array>
#include <cstdint>

#include "engine/engine.hpp"

namespace hyconv {
// What UnicodeToArmSCII8 writes for one unit, appended to `out`; a unit with no ArmSCII-8 code
// writes nothing and is counted as left out (the second unit of a surrogate pair is not counted
// again). `before` is the unit before it, or engine::kNoUnit.
void appendAsArmSCII8(engine::UnitBuffer& out, int unit, int before);
}  // namespace hyconv

namespace hyconv::armenian {

// Letters in alphabetical order, named by their Unicode names. Letter k is U+0531+k (capital) and
// U+0561+k (small) in Unicode, 0xB2+2k and 0xB3+2k in ArmSCII-8.
enum Letter : std::int8_t {
  AYB, BEN, GIM, DA, ECH, ZA, EH, ET, TO, ZHE,
  INI, LIWN, XEH, CA, KEN, HO, JA, GHAD, CHEH, MEN,
  YI, NOW, SHA, VO, CHA, PEH, JHEH, RA, SEH, VEW,
  TIWN, REH, CO, YIWN, PIWR, KEH, OH, FEH,
};
inline constexpr int kLetterCount = 38;

inline constexpr char16_t kUnicodeCapital = 0x0531;
inline constexpr char16_t kUnicodeSmall = 0x0561;
inline constexpr char16_t kUnicodeLigature = 0x0587;  // ARMENIAN SMALL LIGATURE ECH YIWN
inline constexpr char16_t kArmSCII8Capital = 0xB2;
inline constexpr char16_t kArmSCII8Small = 0xB3;

// Armenian signs in Unicode.
inline constexpr char16_t kApostrophe = 0x055A;
inline constexpr char16_t kEmphasisMark = 0x055B;
inline constexpr char16_t kExclamationMark = 0x055C;
inline constexpr char16_t kComma = 0x055D;
inline constexpr char16_t kQuestionMark = 0x055E;
inline constexpr char16_t kAbbreviationMark = 0x055F;
inline constexpr char16_t kFullStop = 0x0589;
inline constexpr char16_t kHyphen = 0x058A;

// Punctuation of real documents that ArmSCII-8 has codes for.
inline constexpr char16_t kNoBreakSpace = 0x00A0;
inline constexpr char16_t kLeftGuillemet = 0x00AB;   // «
inline constexpr char16_t kRightGuillemet = 0x00BB;  // »
inline constexpr char16_t kEllipsis = 0x2026;        // …

// Control units are carried unchanged by every conversion.
constexpr bool isControl(int unit) { return (unit >= 0 && unit <= 0x1F) || unit == 0x7F; }
constexpr bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Armenian signs in ArmSCII-8.
namespace armscii8 {
inline constexpr char16_t kNoBreakSpace = 0xA0;
inline constexpr char16_t kLigature = 0xA2;
inline constexpr char16_t kLigatureAlt = 0xA8;
inline constexpr char16_t kFullStop = 0xA3;
inline constexpr char16_t kRightParenthesis = 0xA4;
inline constexpr char16_t kLeftParenthesis = 0xA5;
inline constexpr char16_t kRightGuillemet = 0xA6;  // »
inline constexpr char16_t kLeftGuillemet = 0xA7;   // «
inline constexpr char16_t kDot = 0xA9;  // the ASCII full stop's own code
inline constexpr char16_t kComma = 0xAA;
inline constexpr char16_t kAsciiComma = 0xAB;
inline constexpr char16_t kHyphen = 0xAC;
inline constexpr char16_t kAbbreviationMark = 0xAD;
inline constexpr char16_t kEllipsis = 0xAE;
inline constexpr char16_t kAbbreviationMarkAlt = 0x98;
inline constexpr char16_t kExclamationMark = 0xAF;
inline constexpr char16_t kEmphasisMark = 0xB0;
inline constexpr char16_t kQuestionMark = 0xB1;
inline constexpr char16_t kApostrophe = 0xFE;
}  // namespace armscii8

// What one source unit stands for: a letter of either case, the ligature ECH YIWN, or neither.
struct Glyph {
  static constexpr std::int8_t kNone = -1;
  static constexpr std::int8_t kLigature = kLetterCount;

  std::int8_t letter = kNone;  // a Letter, kLigature or kNone
  bool capital = false;

  constexpr bool isLetter() const { return letter >= 0 && letter < kLetterCount; }
  constexpr bool is(Letter l) const { return letter == l; }
  constexpr bool isLigature() const { return letter == kLigature; }
};

// Armenian text in ArmSCII-8, one unit per byte value. Units above 0xFF stand for nothing.
struct ArmSCII8Source {
  static constexpr bool kIsArmSCII8 = true;

  static constexpr std::array<Glyph, 256> kTable = [] {
    std::array<Glyph, 256> t{};
    // Every entry is set explicitly: GCC 12.2 emits the entries left to the default member
    // initialisers as zero bytes (letter AYB) once later entries are assigned.
    t.fill(Glyph{});
    for (int k = 0; k < kLetterCount; ++k) {
      t[kArmSCII8Capital + 2 * k] = {static_cast<std::int8_t>(k), true};
      t[kArmSCII8Small + 2 * k] = {static_cast<std::int8_t>(k), false};
    }
    t[armscii8::kLigature] = {Glyph::kLigature, false};
    t[armscii8::kLigatureAlt] = {Glyph::kLigature, false};
    return t;
  }();

  static constexpr Glyph decode(int unit) {
    return (unit >= 0 && unit <= 0xFF) ? kTable[static_cast<unsigned>(unit)] : Glyph{};
  }
};

// Armenian text in Unicode.
struct UnicodeSource {
  static constexpr bool kIsArmSCII8 = false;

  static constexpr Glyph decode(int unit) {
    if (unit >= kUnicodeCapital && unit < kUnicodeCapital + kLetterCount)
      return {static_cast<std::int8_t>(unit - kUnicodeCapital), true};
    if (unit >= kUnicodeSmall && unit < kUnicodeSmall + kLetterCount)
      return {static_cast<std::int8_t>(unit - kUnicodeSmall), false};
    if (unit == kUnicodeLigature) return {Glyph::kLigature, false};
    return {};
  }
};

// Armenian text written in Unicode.
struct UnicodeTarget {
  static constexpr bool kIsArmSCII8 = false;
  static constexpr char16_t kComma = armenian::kComma;
  static constexpr char16_t kQuestionMark = armenian::kQuestionMark;

  static constexpr char16_t unit(Letter l, bool capital) {
    return static_cast<char16_t>((capital ? kUnicodeCapital : kUnicodeSmall) + l);
  }
  static void letter(engine::UnitBuffer& out, Letter l, bool capital) {
    out.AppendUnit(unit(l, capital));
  }
  // The ligature ECH YIWN is one unit in Unicode.
  static void ligature(engine::UnitBuffer& out) { out.AppendUnit(kUnicodeLigature); }
  // A unit beyond ASCII that the scheme does not read is copied: Armenian letters in mixed text,
  // other scripts, punctuation.
  static void carry(engine::UnitBuffer& out, int unit, int /*before*/) {
    out.AppendUnit(static_cast<char16_t>(unit));
  }
};

// Armenian text written in ArmSCII-8, one unit per byte value.
struct ArmSCII8Target {
  static constexpr bool kIsArmSCII8 = true;
  static constexpr char16_t kComma = armscii8::kComma;
  static constexpr char16_t kQuestionMark = armscii8::kQuestionMark;

  static constexpr char16_t unit(Letter l, bool capital) {
    return static_cast<char16_t>((capital ? kArmSCII8Capital : kArmSCII8Small) + 2 * l);
  }
  static void letter(engine::UnitBuffer& out, Letter l, bool capital) {
    out.AppendUnit(unit(l, capital));
  }
  // The reverse transliterations spell the ligature as its two letters, small ECH and small
  // YIWN; its own codes 0xA2 and 0xA8 are never written.
  static void ligature(engine::UnitBuffer& out) {
    letter(out, ECH, false);
    letter(out, YIWN, false);
  }
  // A unit beyond ASCII that the scheme does not read: written as the Unicode text would be.
  static void carry(engine::UnitBuffer& out, int unit, int before) {
    appendAsArmSCII8(out, unit, before);
  }
};

}  // namespace hyconv::armenian
