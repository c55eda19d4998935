// The weigher: a UTF-8 decoder that keeps its place across pieces, a class for every character
// from a table, and for each step the pair's weight from a table and the triple's from a small
// hash table.
#include "detect/weigh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace hyconv::weigh {
namespace {

#include "detect/model.inc"

static_assert(kModelScale == kWeightScale);

// The model's classes other than the letters 1..38.
constexpr int kSpace = 0, kOther = 39, kElse = 40;

// What a character is to the weigher: a class 0..39, or one of the kinds below, which all step to
// kElse but the first two.
enum Kind : std::uint8_t {
  kLetters = 38,
  kTransparent = 41,  // stepped over: the marks written over a vowel, joiners, the BOM
  kLigature = 42,     // U+0587 and U+FB13..U+FB17: two letters in one character
  kLatin = 43,        // an ASCII Latin letter
  kForeign = 44,      // a letter of another script
  kBroken = 45,       // see Evidence::broken
};

// The classes of the letters the ligatures hold, ech yiwn first, then U+FB13..U+FB17.
constexpr int kMen = 20, kNow = 22, kEch = 5, kIni = 11, kVew = 30, kXeh = 13, kYiwn = 34;
constexpr std::array<std::array<int, 2>, 6> kLigatureLetters = {
    {{kEch, kYiwn}, {kMen, kNow}, {kMen, kEch}, {kMen, kIni}, {kVew, kNow}, {kMen, kXeh}}};

constexpr std::uint8_t kindBelow800(std::uint32_t c) {
  if (c < 0x80) {
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return kSpace;
    if (c < 0x20 || c == 0x7F) return kBroken;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return kLatin;
    return kOther;
  }
  if (c < 0xA0) return kBroken;  // C1 controls
  if (c < 0x100) {
    // Latin-1: the letters, with the feminine and masculine ordinals and micro; the rest symbols.
    if (c == 0xAA || c == 0xB5 || c == 0xBA) return kForeign;
    if (c >= 0xC0 && c != 0xD7 && c != 0xF7) return kForeign;
    if (c == 0xA0) return kSpace;
    if (c == 0xAD) return kTransparent;  // the soft hyphen
    return kOther;
  }
  if (c >= 0x531 && c <= 0x556) return static_cast<std::uint8_t>(c - 0x530);
  if (c >= 0x561 && c <= 0x586) return static_cast<std::uint8_t>(c - 0x560);
  if (c == 0x587) return kLigature;
  // The apostrophe, emphasis, exclamation, question and abbreviation marks sit inside a word.
  if (c == 0x559 || c == 0x55A || c == 0x55B || c == 0x55C || c == 0x55E || c == 0x55F)
    return kTransparent;
  if (c == 0x55D || (c >= 0x589 && c <= 0x58F)) return kOther;
  // Latin extended, IPA, spacing modifiers, combining marks, Greek, Cyrillic, the two letters
  // Armenian added for dialects (U+0560, U+0588), the Armenian block's unassigned codes, and the
  // scripts of U+0590..U+07FF.
  return kForeign;
}

constexpr std::array<std::uint8_t, 0x800> kKindsBelow800 = [] {
  std::array<std::uint8_t, 0x800> kinds{};
  for (std::uint32_t c = 0; c < 0x800; ++c) kinds[c] = kindBelow800(c);
  return kinds;
}();

// Characters from U+0800 up, which Armenian text meets seldom: ranges are quick enough.
std::uint8_t kindFrom800(std::uint32_t c) {
  if (c >= 0xFB13 && c <= 0xFB17) return kLigature;
  if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) return kBroken;  // noncharacters
  if (c == 0xFFFD) return kBroken;
  if (c >= 0xE000 && c <= 0xF8FF) return kBroken;  // private use
  if (c >= 0xF0000) return kBroken;                // the private use planes
  if (c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x200B && c <= 0x200F) ||
      c == 0x2060 || (c >= 0xE0000 && c <= 0xE01EF))
    return kTransparent;  // the byte order mark, joiners, variation selectors, tags
  if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
      c == 0x202F || c == 0x205F || c == 0x3000)
    return kSpace;
  // General punctuation, super- and subscripts, currency, letterlike symbols, arrows, maths,
  // technical, boxes, shapes, dingbats, braille, supplemental punctuation; CJK punctuation;
  // small and vertical forms; specials; the symbols and pictographs of plane 1.
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x2E00 && c <= 0x2E7F) ||
      (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE6F) ||
      (c >= 0xFFF0 && c <= 0xFFFC) || (c >= 0x1F000 && c <= 0x1FBFF))
    return kOther;
  return kForeign;
}

// A triple's correction to its pair, 0 where the model has none.
int tripleWeight(int before, int previous, int next) {
  const std::uint32_t key =
      static_cast<std::uint32_t>((before * kModelClasses + previous) * kModelClasses + next);
  constexpr std::uint32_t kMask = (1u << kTripleBits) - 1;
  for (std::uint32_t i = (key * 2654435769u) >> (32 - kTripleBits);; i = (i + 1) & kMask) {
    const std::uint32_t slot = kTriples[i];
    if (slot == 0) return kUnseen[before][previous];
    if ((slot >> 12) == key + 1) {
      // The weight's 12 bits, two's complement, from 1/kTripleScale bit to 1/kModelScale.
      const int w = static_cast<int>(slot & 0xFFF) - ((slot & 0x800) ? 0x1000 : 0);
      return w * (kModelScale / kTripleScale);
    }
  }
}

// Readings of one input are compared by their likelihood, which every letter lowers by some 4 to 5
// bits: by that alone, a reading that drops what it cannot read, or joins two letters into one,
// would win. Compared by the order alone (likelihood less chance), a reading that turns common
// letters into rare ones would. The score is in between: each step is given back kChanceShare of
// what the same class costs in no order, and each letter kLetterCredit bits.
constexpr double kChanceShare = 0.3;
constexpr double kLetterCredit = 3.5;
// A broken character costs the comparison and the order this much: a reading full of them is a
// wrong one, while the right reading of a damaged file keeps its lead.
constexpr double kBrokenCost = 12.0;
// A letter the reading took over from its input, for the Latin schemes (see Evidence::kept).
constexpr double kKeptCost = 1.0;

// Whether a reading looks Armenian, by its order. Letters in no order score 0 a step; Armenian
// text about 1.5 bits, foreign names written in Armenian down to about 0; English read back
// through a romanisation about -1.3, junk from a wrong code page far less. A sum of n steps is
// trusted to within a few times its spread, which grows as sqrt(n): the floor is kFloorPerStep a
// step plus kFloorSpread sqrt(n), strict on a line (0.05 bit a step at 30 steps) and lenient on a
// page (-0.4 at a thousand).
constexpr std::uint64_t kMinSteps = 12;
constexpr double kFloorPerStep = -0.5;
constexpr double kFloorSpread = 3.0;

}  // namespace

double Evidence::order() const {
  return static_cast<double>(likelihood - chance) / kWeightScale -
         kBrokenCost * static_cast<double>(broken);
}

double Evidence::score() const {
  return (static_cast<double>(likelihood) - kChanceShare * static_cast<double>(chance)) /
             kWeightScale +
         kLetterCredit * static_cast<double>(letters) - kBrokenCost * static_cast<double>(broken) -
         kKeptCost * static_cast<double>(kept);
}

bool Evidence::armenian() const {
  if (steps < kMinSteps || letters < latin + foreign) return false;
  const double n = static_cast<double>(steps);
  return order() >= kFloorPerStep * n + kFloorSpread * std::sqrt(n);
}

void Weigher::step(int next) {
  // A run of one class other than a letter counts once.
  if (next == previous_ && (next == kSpace || next >= kOther)) return;
  seen_.likelihood += kPair[previous_][next] + tripleWeight(before_, previous_, next);
  seen_.chance += kChance[next];
  ++seen_.steps;
  before_ = previous_;
  previous_ = next;
}

void Weigher::character(std::uint32_t code, std::uint32_t kind) {
  ++seen_.characters;
  if (kind >= 1 && kind <= kLetters) {
    ++seen_.letters;
    step(static_cast<int>(kind));
    return;
  }
  switch (kind) {
    case kSpace:
    case kOther:
      step(static_cast<int>(kind));
      return;
    case kTransparent:
      return;
    case kLigature: {
      const auto& pair = kLigatureLetters[code == 0x587 ? 0 : code - 0xFB12];
      seen_.letters += 2;
      step(pair[0]);
      step(pair[1]);
      return;
    }
    case kLatin:
      ++seen_.latin;
      break;
    case kForeign:
      ++seen_.foreign;
      break;
    default:
      ++seen_.broken;
      break;
  }
  step(kElse);
}

void Weigher::add(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (needed_ > 0) {
      if (b >= low_ && b <= high_) {
        pending_ = (pending_ << 6) | (b & 0x3F);
        low_ = 0x80;
        high_ = 0xBF;
        if (--needed_ > 0) continue;
        const std::uint32_t c = pending_;
        character(c, c < 0x800 ? kKindsBelow800[c] : kindFrom800(c));
        continue;
      }
      // The character was cut short: what came of it is one broken character, and this byte
      // starts afresh.
      needed_ = 0;
      low_ = 0x80;
      high_ = 0xBF;
      character(0, kBroken);
    }
    if (b < 0x80) {
      character(b, kKindsBelow800[b]);
    } else if (b >= 0xC2 && b <= 0xDF) {
      pending_ = b & 0x1F;
      needed_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
      pending_ = b & 0x0F;
      needed_ = 2;
      low_ = b == 0xE0 ? 0xA0 : 0x80;
      high_ = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // No overlong forms (F0 80..8F) and nothing past U+10FFFF (F4 90..BF).
      pending_ = b & 0x07;
      needed_ = 3;
      low_ = b == 0xF0 ? 0x90 : 0x80;
      high_ = b == 0xF4 ? 0x8F : 0xBF;
    } else {
      character(b, kBroken);  // a continuation byte alone, C0, C1, F5..FF
    }
  }
}

Evidence Weigher::evidence() const {
  // The end of the reading, on a copy: an unfinished character is broken, and the last word ends.
  Weigher end = *this;
  if (end.needed_ > 0) {
    end.needed_ = 0;
    end.character(0, kBroken);
  }
  end.step(kSpace);
  return end.seen_;
}

namespace {

// The chance that odds of 2^x give.
double oddsToChance(double bits) { return 1.0 / (1.0 + std::exp2(-bits)); }

// The steps of a text are not independent, and the model is not the text's source: a margin of
// x bits is taken as odds of 2^(kMarginScale x).
constexpr double kMarginScale = 0.25;

// What clear() wants before reading may stop: enough letters that the verdict of the whole text
// seldom differs, and a lead over every other reading that a few odd lines would not undo.
constexpr std::uint64_t kClearLetters = 400;
constexpr double kClearMargin = 64.0;

}  // namespace

Verdict choose(std::span<const Evidence> candidates) {
  Verdict v;
  const auto n = static_cast<int>(candidates.size());
  std::vector<double> scores(candidates.size());
  for (int i = 0; i < n; ++i) {
    scores[i] = candidates[i].score();
    v.closest.push_back(i);
  }
  // Those that look Armenian first, then by score; on a tie the earlier.
  std::stable_sort(v.closest.begin(), v.closest.end(), [&](int a, int b) {
    const bool ra = candidates[a].armenian(), rb = candidates[b].armenian();
    if (ra != rb) return ra;
    return scores[a] > scores[b];
  });
  if (v.closest.empty() || !candidates[v.closest[0]].armenian()) return v;
  v.best = v.closest[0];
  // The chance that the best is right rather than the runner-up, times the chance that it is
  // Armenian at all, from how far its order clears the floor. The runner-up is the best of the
  // others that look Armenian and read otherwise: one with the very same evidence has read the
  // same text, and either answer is as good.
  const Evidence& e = candidates[v.best];
  double margin = 64.0;
  for (std::size_t k = 1; k < v.closest.size(); ++k) {
    const Evidence& other = candidates[v.closest[k]];
    if (!other.armenian()) break;
    if (other == e) continue;
    margin = scores[v.best] - scores[v.closest[k]];
    break;
  }
  const double steps = static_cast<double>(e.steps);
  const double above = e.order() - (kFloorPerStep * steps + kFloorSpread * std::sqrt(steps));
  v.confidence = (2.0 * oddsToChance(kMarginScale * margin) - 1.0) *
                 (2.0 * oddsToChance(kMarginScale * above) - 1.0);
  return v;
}

bool clear(std::span<const Evidence> candidates) {
  const Verdict v = choose(candidates);
  if (v.best < 0) return false;
  const Evidence& best = candidates[v.best];
  if (best.letters < kClearLetters) return false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (static_cast<int>(i) == v.best || candidates[i] == best) continue;
    if (best.score() - candidates[i].score() < kClearMargin) return false;
  }
  return true;
}

}  // namespace hyconv::weigh
