// What the romanisations that follow today's published tables share (ALA-LC 2022, BGN/PCGN
// 1981), beside the older rows of the other schemes:
// - a word starts after anything that is not a letter, a digit or one of the marks that stand
//   over a vowel (emphasis, exclamation, question); a word is all-capital when it has two or more
//   letters and all of them are capitals;
// - the marks are read through: a digraph (VO YIWN, ECH YIWN) or a pair that takes a soft sign is
//   the same with a mark between its letters;
// - the question and exclamation marks are written at the end of their sentence, as "?" and "!":
//   the walk carries one pending mark along the text (UnitBuffer::carry), so that whole text and
//   text fed in pieces give the same;
// - the other Armenian signs become their ASCII or modifier-letter forms; ASCII is copied as it
//   stands ("." and ":" keep their places).
//
// A rule reads at most kReach units either way (engine::Reach): a word is judged on the units
// within that distance, which holds every word of real text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "encoding/armenian.hpp"
#include "engine/byte_cursors.hpp"
#include "engine/engine.hpp"

namespace hyconv::published {

using armenian::Glyph;
using engine::UnitBuffer;

// How far the rules of these schemes read, either way.
inline constexpr int kReach = static_cast<int>(engine::kWordReach.ahead);

// Signs these schemes write.
inline constexpr char16_t kAspiration = 0x02BB;     // ʻ  ALA-LC's aspiration mark
inline constexpr char16_t kSoftSign = 0x02B9;       // ʹ  between two letters read apart
inline constexpr char16_t kModifierApostrophe = 0x02BC;  // ʼ  the Armenian apostrophe
inline constexpr char16_t kLeftDoubleQuote = 0x201C;     // “
inline constexpr char16_t kRightDoubleQuote = 0x201D;    // ”

// The presentation forms of the ligatures MEN NOW, MEN ECH, MEN INI, VEW NOW, MEN XEH: read as
// their two letters.
inline constexpr char16_t kFirstLigatureForm = 0xFB13;
inline constexpr char16_t kLastLigatureForm = 0xFB17;
struct LetterPair {
  armenian::Letter first, second;
};
inline constexpr LetterPair kLigatureForms[] = {
    {armenian::MEN, armenian::NOW}, {armenian::MEN, armenian::ECH}, {armenian::MEN, armenian::INI},
    {armenian::VEW, armenian::NOW}, {armenian::MEN, armenian::XEH},
};

// The three marks that stand over a vowel, in either source.
enum class Mark : std::uint8_t { kNone, kEmphasis, kExclamation, kQuestion };

template <class Source>
constexpr Mark markOf(int unit) {
  if constexpr (Source::kIsArmSCII8) {
    switch (unit) {
      case armenian::armscii8::kEmphasisMark: return Mark::kEmphasis;
      case armenian::armscii8::kExclamationMark: return Mark::kExclamation;
      case armenian::armscii8::kQuestionMark: return Mark::kQuestion;
      default: return Mark::kNone;
    }
  } else {
    switch (unit) {
      case armenian::kEmphasisMark: return Mark::kEmphasis;
      case armenian::kExclamationMark: return Mark::kExclamation;
      case armenian::kQuestionMark: return Mark::kQuestion;
      default: return Mark::kNone;
    }
  }
}

template <class Source>
constexpr bool isMark(int unit) {
  return markOf<Source>(unit) != Mark::kNone;
}

constexpr bool isLigatureForm(int unit) {
  return unit >= kFirstLigatureForm && unit <= kLastLigatureForm;
}

// An Armenian letter, the ligature ECH YIWN or one of the presentation forms.
template <class Source>
constexpr bool isArmenianLetter(int unit) {
  if (Source::decode(unit).letter != Glyph::kNone) return true;
  if constexpr (!Source::kIsArmSCII8) return isLigatureForm(unit);
  return false;
}

// What a word is made of: letters (Armenian and Latin), digits and the marks over vowels.
template <class Source>
constexpr bool isWordUnit(int unit) {
  if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
      (unit >= u'0' && unit <= u'9'))
    return true;
  return isArmenianLetter<Source>(unit) || isMark<Source>(unit);
}

template <class Source, class Cursor>
bool atWordStart(Cursor c) {
  return !isWordUnit<Source>(c.before());
}

// The distance to the next unit after the cursor that is not a mark over a vowel (0 when there
// is none within reach): digraphs and soft-sign pairs are read across the marks.
template <class Source, class Cursor>
int nextPastMarks(Cursor c) {
  for (int k = 1; k <= kReach; ++k)
    if (!isMark<Source>(c.after(k))) return k;
  return 0;
}
template <class Source, class Cursor>
int previousPastMarks(Cursor c) {
  for (int k = 1; k <= kReach; ++k)
    if (!isMark<Source>(c.before(k))) return k;
  return 0;
}

// A presentation form of two letters (ﬓ MEN NOW) counts as its first letter for what stands
// before it, and as its second for what follows. Every other unit is what it decodes to.
template <class Source>
constexpr Glyph firstLetterOf(int unit) {
  if constexpr (!Source::kIsArmSCII8)
    if (isLigatureForm(unit)) return {kLigatureForms[unit - kFirstLigatureForm].first, false};
  return Source::decode(unit);
}
template <class Source>
constexpr Glyph lastLetterOf(int unit) {
  if constexpr (!Source::kIsArmSCII8)
    if (isLigatureForm(unit)) return {kLigatureForms[unit - kFirstLigatureForm].second, false};
  return Source::decode(unit);
}

// The letters next to the cursor, read across the marks over vowels (ո՞ւ is VO YIWN).
template <class Source, class Cursor>
Glyph letterAfter(Cursor c) {
  const int k = nextPastMarks<Source>(c);
  return k == 0 ? Glyph{} : firstLetterOf<Source>(c.after(k));
}
template <class Source, class Cursor>
Glyph letterBefore(Cursor c) {
  const int k = previousPastMarks<Source>(c);
  return k == 0 ? Glyph{} : lastLetterOf<Source>(c.before(k));
}

// A capital letter's spelling in a word of capitals: every Latin letter a capital ("KH", "TSʻ").
constexpr engine::ShortUnits inCapitals(engine::ShortUnits s) {
  for (char16_t& unit : s.units)
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  return s;
}

// By letter, whether its capital is spelt otherwise in a word of capitals ("Kh" and "KH"; "B" is
// "B"): where it is not, a capital needs not ask about its word. `Letters` is a scheme's table of
// spellings, by letter.
template <class Letters>
constexpr std::array<bool, armenian::kLetterCount> changedInCapitals(const Letters& letters) {
  std::array<bool, armenian::kLetterCount> changed{};
  for (int k = 0; k < armenian::kLetterCount; ++k)
    changed[k] = letters[k].capital.view() != inCapitals(letters[k].capital).view();
  return changed;
}

// Whether the word around the cursor has two or more Armenian letters, all of them capitals.
// The ligature ECH YIWN and its presentation forms have no capital.
template <class Source, class Cursor>
bool inAllCapitalWord(Cursor c) {
  int letters = 0;
  const auto count = [&](int unit) {
    const Glyph g = Source::decode(unit);
    if (g.isLetter() && g.capital) {
      ++letters;
      return true;
    }
    return !isArmenianLetter<Source>(unit);  // a digit, a mark or a Latin letter: no verdict
  };
  if (!count(c.unit())) return false;
  for (int k = 1; k <= kReach && isWordUnit<Source>(c.before(k)); ++k)
    if (!count(c.before(k))) return false;
  for (int k = 1; k <= kReach && isWordUnit<Source>(c.after(k)); ++k)
    if (!count(c.after(k))) return false;
  return letters >= 2;
}

// Of each byte, what the question above makes of it, as three bits eight places apart (so
// that the bytes of a window fold into three masks): bit 0 a unit of a word, bit 8 an Armenian
// letter that is not a capital (the answer is no), bit 16 a capital letter.
template <class Source>
inline constexpr std::array<std::uint32_t, 256> kWordCasing = [] {
  std::array<std::uint32_t, 256> t{};
  for (int unit = 0; unit < 256; ++unit) {
    const Glyph g = Source::decode(unit);
    const bool capital = g.isLetter() && g.capital;
    t[static_cast<std::size_t>(unit)] = (isWordUnit<Source>(unit) ? 1u : 0u) |
                                        (!capital && isArmenianLetter<Source>(unit) ? 1u << 8 : 0u) |
                                        (capital ? 1u << 16 : 0u);
  }
  return t;
}();

// The same over bytes, for a capital at `p`: the eight bytes on each side fold into masks, and
// the word's bytes are the run of word units from the capital out, found without a branch. A
// word that reaches farther, or a window that does not hold the bytes, takes the walk above.
template <class Source>
[[gnu::always_inline]] inline bool inAllCapitalWord(const unsigned char* d, std::size_t size,
                                                    std::size_t p) {
  constexpr std::size_t kNear = 8;
  static_assert(kNear < static_cast<std::size_t>(kReach));
  const auto& casing = kWordCasing<Source>;
  if (p >= kNear && p + kNear < size && (casing[d[p]] >> 16) != 0) {
    std::uint32_t ahead = 0, behind = 0;  // bit k - 1 of each mask: the byte k away
    for (std::size_t k = 1; k <= kNear; ++k) {
      ahead |= casing[d[p + k]] << (k - 1);
      behind |= casing[d[p - k]] << (k - 1);
    }
    constexpr std::uint32_t kAll = (1u << kNear) - 1;
    const auto run = [](std::uint32_t side) {  // the set bits below the first clear one
      const std::uint32_t word = side & kAll;
      return (~word & (word + 1)) - 1;
    };
    const std::uint32_t runAhead = run(ahead), runBehind = run(behind);
    if ((((ahead >> 8) & runAhead) | ((behind >> 8) & runBehind)) != 0) return false;
    if (runAhead != kAll && runBehind != kAll)
      return (((ahead >> 16) & runAhead) | ((behind >> 16) & runBehind)) != 0;
  }
  return inAllCapitalWord<Source, engine::ByteCursor>(engine::ByteCursor(d, size, p));
}
template <class Source>
bool inAllCapitalWord(engine::ByteCursor c) {
  return inAllCapitalWord<Source>(c.data(), c.size(), c.position());
}

// ---- The marks moved to the end of their sentence ----

// The pending mark travels in the output buffer's carry: 0 none, 1 "!", 2 "?" ("?" wins).
inline constexpr std::uint32_t kPendingExclamation = 1;
inline constexpr std::uint32_t kPendingQuestion = 2;

inline void notePending(UnitBuffer& out, Mark m) {
  const std::uint32_t p = m == Mark::kQuestion ? kPendingQuestion : kPendingExclamation;
  if (out.carry < p) out.carry = p;
}

// Writes the pending mark, if any, and clears it. Returns whether one was written.
inline bool writePending(UnitBuffer& out) {
  if (out.carry == 0) return false;
  out.AppendUnit(out.carry == kPendingQuestion ? u'?' : u'!');
  out.carry = 0;
  return true;
}

// Whether the unit at the cursor closes a sentence: the Armenian full stop, or "." or ":"
// (older text types the full stop so) followed by a space, a line end or the end of the text.
template <class Source, class Cursor>
bool closesSentence(Cursor c) {
  const int u = c.unit();
  if constexpr (Source::kIsArmSCII8) {
    if (u == armenian::armscii8::kFullStop) return true;
    if (u != u'.' && u != u':' && u != armenian::armscii8::kDot) return false;
  } else {
    if (u == armenian::kFullStop) return true;
    if (u != u'.' && u != u':') return false;
  }
  const int next = c.after();
  return next == engine::kNoUnit || next == u' ' || next == u'\r' || next == u'\n';
}

// What a sign writes in these schemes, from either source: the Armenian full stop ".", the
// comma ",", the apostrophe ʼ, the hyphen "-"; the emphasis mark, the left half ring and the
// abbreviation mark nothing; ASCII and control units themselves. From Unicode every other unit
// is copied; from ArmSCII-8 the punctuation codes give their characters and the codes without
// one give nothing. The guillemets are the scheme's to choose. The marks that move to the
// sentence end are not signs here: see writeNonLetter.
template <class Source>
constexpr int plainSignOutput(int unit, char16_t leftGuillemet, char16_t rightGuillemet) {
  namespace a = armenian;
  if (unit >= 0 && unit <= 0x7F) return unit;
  if constexpr (Source::kIsArmSCII8) {
    switch (unit) {
      case a::armscii8::kFullStop: return u'.';
      case a::armscii8::kDot: return u'.';
      case a::armscii8::kComma: return u',';
      case a::armscii8::kAsciiComma: return u',';
      case a::armscii8::kApostrophe: return kModifierApostrophe;
      case a::armscii8::kNoBreakSpace: return a::kNoBreakSpace;
      case a::armscii8::kRightParenthesis: return u')';
      case a::armscii8::kLeftParenthesis: return u'(';
      case a::armscii8::kRightGuillemet: return rightGuillemet;
      case a::armscii8::kLeftGuillemet: return leftGuillemet;
      case a::armscii8::kHyphen: return u'-';
      case a::armscii8::kEllipsis: return a::kEllipsis;
      default: return engine::kNoUnit;  // the abbreviation mark, codes without a character
    }
  } else {
    switch (unit) {
      case a::kFullStop: return u'.';
      case a::kComma: return u',';
      case a::kApostrophe: return kModifierApostrophe;
      case a::kHyphen: return u'-';
      case a::kLeftGuillemet: return leftGuillemet;
      case a::kRightGuillemet: return rightGuillemet;
      default:
        // The left half ring and the abbreviation mark write nothing.
        if (unit >= 0x0559 && unit <= 0x055F) return engine::kNoUnit;
        return unit;
    }
  }
}

// The rows of everything that is not a letter: the marks over vowels (the question and
// exclamation marks become pending), the sentence's closer (which gives way to a pending mark),
// a closing "?" or "!" (which drops it), a line end (before which it is written), and the signs.
// At the end of the text a pending mark is written after the last unit's own output: the walk
// below does that.
template <class Source, class Cursor>
void writeNonLetter(Cursor c, UnitBuffer& out, char16_t leftGuillemet, char16_t rightGuillemet) {
  const int u = c.unit();
  switch (markOf<Source>(u)) {
    case Mark::kExclamation:
    case Mark::kQuestion: notePending(out, markOf<Source>(u)); return;
    case Mark::kEmphasis: return;
    case Mark::kNone: break;
  }
  // Only a pending mark asks whether the sentence closes here: with none, a full stop reads no
  // neighbour and is written as any sign.
  if (out.carry != 0 && closesSentence<Source>(c)) {
    writePending(out);
    return;
  }
  if (u == u'?' || u == u'!') out.carry = 0;
  if (u == u'\r' || u == u'\n') writePending(out);
  const int w = plainSignOutput<Source>(u, leftGuillemet, rightGuillemet);
  if (w != engine::kNoUnit) out.AppendUnit(static_cast<char16_t>(w));
}

// Whether the rules of these schemes write a Unicode unit as it stands wherever it is,
// neither reading nor changing the pending mark: anything but an Armenian character (the block's
// letters and signs, the presentation forms), the guillemets, which each scheme writes its own
// way, and the ASCII units that close a sentence, drop the pending mark or write it (".", ":",
// "?", "!", CR, LF). Letters of other scripts, Latin letters and digits among them, are copied.
constexpr bool writesItself(int unit) {
  if (unit < 0x80)
    return unit != u'.' && unit != u':' && unit != u'?' && unit != u'!' && unit != u'\r' &&
           unit != u'\n';
  if (unit >= 0x0530 && unit <= 0x058F) return false;
  if (isLigatureForm(unit)) return false;
  return unit != armenian::kLeftGuillemet && unit != armenian::kRightGuillemet;
}

// After the last unit of the text, a mark still pending is written there.
template <class Cursor>
void finishUnit(Cursor c, UnitBuffer& out) {
  if (out.carry != 0 && c.after() == engine::kNoUnit) writePending(out);
}

// The walk of these schemes: the rule list at every position, and at the last one a pending mark.
template <auto Rules>
void walk(const engine::Input& in, std::ptrdiff_t begin, std::ptrdiff_t end, UnitBuffer& out) {
  for (std::ptrdiff_t p = begin; p < end; ++p) {
    const engine::Cursor c(in, p);
    Rules(c, out);
    finishUnit(c, out);
  }
}

// ---- Straight from ArmSCII-8 bytes ----

// A byte alone, as engine::RecordingCursor has it, with one more question answered without
// reading: whether its word is all capitals (`allCapital`). A capital whose rules read nothing
// but that is written one of two ways, and the walk below asks the word itself. A probe may also
// know one neighbour (`offset` -1 the byte before, 1 the byte after): reading it is no read.
class CasingProbe {
 public:
  CasingProbe(int unit, bool allCapital, bool* read, int offset = 0, int neighbour = 0,
              bool* asked = nullptr)
      : alone_(unit, read),
        allCapital_(allCapital),
        offset_(offset),
        neighbour_(neighbour),
        asked_(asked) {}
  int unit() const { return alone_.unit(); }
  int before(int k = 1) const { return offset_ == -k ? neighbour_ : alone_.before(k); }
  int after(int k = 1) const { return offset_ == k ? neighbour_ : alone_.after(k); }
  bool atTextStart() const { return before() == engine::kNoUnit; }
  bool atWordStart() const { return engine::endsWord(before()); }
  bool allCapital() const {
    if (asked_ != nullptr) *asked_ = true;
    return allCapital_;
  }

 private:
  engine::RecordingCursor alone_;
  bool allCapital_;
  int offset_, neighbour_;
  bool* asked_;  // set where the rules ask, when not null
};

template <class Source>
bool inAllCapitalWord(CasingProbe c) {
  return c.allCapital();
}

// What each byte writes wherever it stands, as UTF-8, found by running the rules on the byte
// alone, once with each pending mark (0, "!", "?"):
//   - `entry[pending][byte]`, where the rules read no neighbour, with the pending mark it leaves
//     in `pendingAfter`: most bytes leave it as it was, the marks, the sentence's closers and the
//     line ends set or write it;
//   - `capital[byte]` and `allCapital[byte]` where `cased`: the rules read only whether the
//     byte's word is all capitals, leave the pending mark alone and write the same whatever it
//     is (a capital spelt "Rr", or "RR" in a word of capitals). The two are of one length, and
//     `entry` holds the first: the walk writes it, notes where, and writes the second over it
//     where the word turns out to be all capitals;
//   - `byNeighbour`, where the rules read only the byte before (the ligature after a vowel or
//     not, YIWN after VO) or only the byte after (a full stop before a space while a mark is
//     pending): a table by that byte, in the slot that `slot[side][pending][byte]` names (0 for
//     none), of numbers in `outputs` (what is written and the pending mark left). Number 0 is a
//     neighbour after which the rules read on (a mark over a vowel), or one past the tables'
//     room; slots alike are kept once.
// The text's last byte always goes through the rules, which write a mark still pending after it.
struct BytesAlone {
  static constexpr std::size_t kPendings = 3;
  static constexpr std::size_t kSlots = 64, kOutputs = 256;  // slot and output 0 stand for none
  std::array<std::array<engine::Entry, 256>, kPendings> entry{};
  std::array<std::array<std::uint8_t, 256>, kPendings> pendingAfter{};
  std::array<engine::Entry, 256> capital{}, allCapital{};
  std::array<bool, 256> cased{};
  std::array<std::array<std::array<std::uint8_t, 256>, kPendings>, 2> slot{};  // before, after
  std::array<std::array<std::uint8_t, 256>, kSlots> byNeighbour{};
  std::array<engine::Entry, kOutputs> outputs{};
  std::array<std::uint8_t, kOutputs> outputPending{};
};
static_assert(kPendingExclamation < BytesAlone::kPendings &&
              kPendingQuestion < BytesAlone::kPendings);

// The rules for `byte` with `pending`, the probe knowing the neighbour `offset` away to be
// `neighbour` (offset 0: none): what they write where the byte's word is not all capitals and
// where it is, into `ways` (run once where they do not ask). False where they read anything else.
template <void (*RulesAlone)(CasingProbe, UnitBuffer&)>
bool spellings(int byte, std::uint32_t pending, int offset, int neighbour, UnitBuffer (&ways)[2]) {
  bool read = false, asked = false;
  for (UnitBuffer& way : ways) {
    way.clear();
    way.carry = pending;
  }
  RulesAlone(CasingProbe(byte, false, &read, offset, neighbour, &asked), ways[0]);
  if (read) return false;
  if (!asked) {
    ways[1].append(ways[0].view());
    ways[1].carry = ways[0].carry;
    return true;
  }
  RulesAlone(CasingProbe(byte, true, &read, offset, neighbour), ways[1]);
  return !read;
}

// Whether both spellings are one: the same units, the same pending mark left.
inline bool alike(const UnitBuffer (&ways)[2]) {
  return ways[0].view() == ways[1].view() && ways[0].carry == ways[1].carry;
}

// The tables by one neighbour of `t`, for the bytes its entries and cased capitals leave to the
// rules: a space and a letter beside a byte tell at once whether its rules read farther, before
// each neighbour is tried.
template <void (*RulesAlone)(CasingProbe, UnitBuffer&)>
void fillByNeighbour(BytesAlone& t) {
  std::size_t slots = 1, outputs = 1;
  UnitBuffer ways[2];
  std::map<std::pair<std::u16string, std::uint32_t>, std::uint8_t> numbers;
  const auto numberOf = [&](const UnitBuffer& out) -> std::uint8_t {
    const auto key = std::make_pair(std::u16string(out.view()), out.carry);
    if (const auto it = numbers.find(key); it != numbers.end()) return it->second;
    if (outputs == BytesAlone::kOutputs) return 0;
    t.outputs[outputs] = engine::entryOf(out.view());
    t.outputPending[outputs] = static_cast<std::uint8_t>(out.carry);
    return numbers[key] = static_cast<std::uint8_t>(outputs++);
  };
  const auto beside = [&](int byte, std::uint32_t pending, int offset, int neighbour) {
    return spellings<RulesAlone>(byte, pending, offset, neighbour, ways) && alike(ways);
  };
  for (std::uint32_t pending = 0; pending < BytesAlone::kPendings; ++pending) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<std::size_t>(byte);
      if (!t.entry[pending][b].contextual || t.cased[b]) continue;
      for (int side = 0; side < 2 && slots < BytesAlone::kSlots; ++side) {
        const int offset = side == 0 ? -1 : 1;
        if (!beside(byte, pending, offset, u' ') && !beside(byte, pending, offset, u'a')) continue;
        std::array<std::uint8_t, 256>& numbered = t.byNeighbour[slots];
        for (int neighbour = 0; neighbour < 256; ++neighbour)
          if (beside(byte, pending, offset, neighbour))
            numbered[static_cast<std::size_t>(neighbour)] = numberOf(ways[0]);
        std::size_t slot = 1;
        while (t.byNeighbour[slot] != numbered) ++slot;
        if (slot == slots) ++slots;
        else numbered.fill(0);
        t.slot[static_cast<std::size_t>(side)][pending][b] = static_cast<std::uint8_t>(slot);
        break;  // one side a byte
      }
    }
  }
}

template <void (*RulesAlone)(CasingProbe, UnitBuffer&)>
const BytesAlone& bytesAlone() {
  // Filled in place (tens of KiB, too many for a small stack), once; nothing to destroy at exit.
  static_assert(std::is_trivially_destructible_v<BytesAlone>);
  static const BytesAlone& table = *[] {
    static BytesAlone t;
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<std::size_t>(byte);
      bool casedAlike = true;
      UnitBuffer spelt[2];  // without pending mark: not all capitals, all capitals
      for (std::uint32_t pending = 0; pending < BytesAlone::kPendings; ++pending) {
        UnitBuffer ways[2];
        const bool readsNothing = spellings<RulesAlone>(byte, pending, 0, 0, ways);
        if (readsNothing && alike(ways)) {
          t.entry[pending][b] = engine::entryOf(ways[0].view());
          t.pendingAfter[pending][b] = static_cast<std::uint8_t>(ways[0].carry);
        }
        casedAlike = casedAlike && readsNothing && ways[0].carry == pending &&
                     ways[1].carry == pending &&
                     (pending == 0 || (ways[0].view() == spelt[0].view() &&
                                       ways[1].view() == spelt[1].view()));
        if (pending == 0) {
          spelt[0] = std::move(ways[0]);
          spelt[1] = std::move(ways[1]);
        }
      }
      if (casedAlike && spelt[0].view() != spelt[1].view()) {
        t.capital[b] = engine::entryOf(spelt[0].view());
        t.allCapital[b] = engine::entryOf(spelt[1].view());
        t.cased[b] = t.capital[b].length == t.allCapital[b].length;
      }
    }
    fillByNeighbour<RulesAlone>(t);
    for (std::size_t b = 0; b < 256; ++b) {
      if (!t.cased[b]) continue;
      for (std::uint32_t pending = 0; pending < BytesAlone::kPendings; ++pending) {
        t.entry[pending][b] = t.capital[b];
        t.pendingAfter[pending][b] = static_cast<std::uint8_t>(pending);
      }
    }
    return &t;
  }();
  return table;
}

// Where the walk wrote cased capitals as in a word of mixed case: each one's byte and the place
// of what it wrote, kept until the notes are full or the walk ends, and then written over where
// the word is all capitals. Noting takes no branch: every byte writes a note, and the count
// grows by 0 or 1.
struct CapitalNotes {
  static constexpr std::size_t kNotes = 256;
  struct Note {
    std::size_t at;
    char* written;
  };
  Note notes[kNotes];
  std::size_t noted = 0;

  std::size_t room() const { return kNotes - noted; }
  [[gnu::always_inline]] void note(std::size_t at, char* written, bool cased) {
    HYCONV_ASSUME(noted < kNotes);
    notes[noted] = {at, written};
    noted += cased;
  }
  void writeOver(const BytesAlone& t, const unsigned char* d, std::size_t size) {
    HYCONV_ASSUME(noted <= kNotes);
    for (std::size_t i = 0; i < noted; ++i) {
      const std::size_t at = notes[i].at;
      if (!inAllCapitalWord<armenian::ArmSCII8Source>(d, size, at)) continue;
      const engine::Entry& all = t.allCapital[d[at]];
      std::memcpy(notes[i].written, all.bytes, all.length);
    }
    noted = 0;
  }
};

// Writes the bytes from `p` on, up to `stop`, while each has an entry for the pending mark
// `Pending` and leaves that mark as it was; returns at the first byte without one, or after the
// first that changes the mark (its new value in `pending`). One loop for each pending mark, so
// that the mark is a constant of the loop and not a load each byte waits for. A cased capital
// is written as in a word of mixed case, and noted.
template <std::uint32_t Pending>
[[gnu::always_inline]] inline char* putWhilePending(const BytesAlone& t, const unsigned char* d,
                                                    std::size_t size, std::size_t& p,
                                                    std::size_t stop, char* w,
                                                    std::uint32_t& pending, CapitalNotes& n) {
  const auto& entry = t.entry[Pending];
  const auto& after = t.pendingAfter[Pending];
  while (p < stop) {
    const std::size_t stretchEnd = std::min(stop, p + n.room());
    for (; p < stretchEnd; ++p) {
      const std::size_t b = d[p];
      const engine::Entry& e = entry[b];
      if (e.contextual) return w;
      n.note(p, w, t.cased[b]);
      w = engine::put(w, e);
      if (after[b] != Pending) {
        pending = after[b];
        ++p;
        return w;
      }
    }
    if (n.room() == 0) n.writeOver(t, d, size);
  }
  return w;
}

// The byte path from ArmSCII-8: each byte's entry for the mark pending where it has one, the
// two spellings of a cased capital after a look at its word, and the rules (over the bytes as
// units, `Rules`) and the pending mark at the text's end everywhere else.
template <void (*Rules)(engine::ByteCursor, UnitBuffer&),
          void (*RulesAlone)(CasingProbe, UnitBuffer&)>
char* walkBytes(const unsigned char* d, std::size_t size, std::size_t begin, std::size_t end,
                char* w, engine::Scratch& s) {
  const BytesAlone& t = bytesAlone<RulesAlone>();
  std::uint32_t pending = s.units.carry;
  CapitalNotes notes;
  const std::size_t stop = std::min(end, size - 1);  // the text's last byte takes the rules
  for (std::size_t p = begin; p < end;) {
    HYCONV_ASSUME(pending < BytesAlone::kPendings);
    static_assert(BytesAlone::kPendings == 3);
    switch (pending) {
      case 0: w = putWhilePending<0>(t, d, size, p, stop, w, pending, notes); break;
      case 1: w = putWhilePending<1>(t, d, size, p, stop, w, pending, notes); break;
      default: w = putWhilePending<2>(t, d, size, p, stop, w, pending, notes); break;
    }
    if (p >= end) break;
    if (p < stop) {
      const std::size_t b = d[p];
      if (!t.entry[pending][b].contextual) continue;  // the pending mark changed
      // A byte whose rules read one neighbour (one side a byte), where they read no farther.
      const std::size_t before = t.slot[0][pending][b], after = t.slot[1][pending][b];
      const std::size_t slot = before != 0 ? (p > 0 ? before : 0) : after;
      if (slot != 0) {
        const std::size_t neighbour = before != 0 ? d[p - 1] : d[p + 1];
        if (const std::size_t n = t.byNeighbour[slot][neighbour]; n != 0) {
          w = engine::put(w, t.outputs[n]);
          pending = t.outputPending[n];
          ++p;
          continue;
        }
      }
    }
    s.units.carry = pending;
    w = engine::throughRules<false>(
        [&](UnitBuffer& out) {
          const engine::ByteCursor c(d, size, p);
          Rules(c, out);
          finishUnit(c, out);
        },
        w, s);
    pending = s.units.carry;
    ++p;
  }
  notes.writeOver(t, d, size);
  s.units.carry = pending;
  return w;
}

}  // namespace hyconv::published
