// What every reverse transliteration shares: what becomes of a unit that the scheme does not read.
#pragma once

#include "encoding/armenian.hpp"
#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"
#include "reverse/memos.hpp"
#include "simd/kernels.hpp"
#include "simd/memo.hpp"
#include "simd/scalar/reverse_utf8.hpp"
#include "unicode/utf8.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

namespace hyconv::reverse {

// No unit is swallowed by a neighbour's rule unless a scheme says so.
struct NothingConsumed {
  template <class Cursor>
  bool operator()(Cursor) const { return false; }
};

// Carries a unit the scheme does not read to the target. Only the low half of a surrogate pair
// looks back (a pair is left out once); any other unit is carried alone, so that its rules read
// no neighbour and the byte paths can write it from a table.
template <class Target, class Cursor>
void carryAlone(Cursor c, int unit, engine::UnitBuffer& out) {
  Target::carry(out, unit, unit >= 0xDC00 && unit <= 0xDFFF ? c.before() : engine::kNoUnit);
}

// Where a scheme's rules read nothing: a control unit is copied, and a unit beyond ASCII
// (Armenian letters in mixed text, other scripts, punctuation) is carried to the target: copied
// to Unicode, written as its ArmSCII-8 code to ArmSCII-8. Printable ASCII keeps the scheme's own
// rows. `Consumed` names the units that a neighbour's rule has already read.
template <class Target, class Consumed = NothingConsumed, class Cursor>
[[gnu::noinline]] void carryUnread(Cursor c, engine::UnitBuffer& out) {
  const int unit = c.unit();
  if (armenian::isControl(unit))
    out.AppendUnit(static_cast<char16_t>(unit));
  else if (unit > 0x7F && !Consumed{}(c))
    carryAlone<Target>(c, unit, out);
}

// "J" followed by a combining caron is the capital J with caron that Unicode lacks as one
// character: capital JHEH in the schemes that write "ǰ" for small JHEH.
inline constexpr char16_t kCombiningCaron = 0x030C;
struct CaronOfCapitalJ {
  template <class Cursor>
  bool operator()(Cursor c) const {
    return c.unit() == kCombiningCaron && c.before() == u'J';
  }
};

// A character with the bytes of UTF-8 around it known, `kBefore` of them before its first and
// `kAfter` from its first on: the units those bytes hold whole (a character of four bytes is two
// units), for remembering what the rules write there. A read of a unit the bytes do not hold
// whole is noted, and answered with no unit. The character itself is of at most `kAfter` bytes.
template <int kBefore, int kAfter>
class BytesCursor {
 public:
  BytesCursor(const unsigned char* bytes, bool* farther) : farther_(farther) {
    const auto length = [](unsigned b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; };
    constexpr int kEnd = kBefore + kAfter;
    unit_ = static_cast<int>(unicode::decodeAt(bytes, kBefore).cp);
    // After it: whole characters, a unit or two each.
    for (int at = kBefore + length(bytes[kBefore]); after_.count < kUnits && at < kEnd;) {
      const int n = length(bytes[at]);
      if (at + n > kEnd) break;
      after_.push(unicode::decodeAt(bytes, static_cast<std::size_t>(at)).cp, false);
      at += n;
    }
    // Before it: back over each character's last bytes to its first, which must be in view.
    for (int end = kBefore; before_.count < kUnits && end > 0;) {
      int at = end - 1;
      while (at > 0 && (bytes[at] & 0xC0) == 0x80) --at;
      if ((bytes[at] & 0xC0) == 0x80 || at + length(bytes[at]) != end) break;
      before_.push(unicode::decodeAt(bytes, static_cast<std::size_t>(at)).cp, true);
      end = at;
    }
  }
  int unit() const { return unit_; }
  int before(int k = 1) const { return known(before_, k); }
  int after(int k = 1) const { return known(after_, k); }
  bool atTextStart() const { return before() == engine::kNoUnit; }
  bool atWordStart() const { return engine::endsWord(before()); }

 private:
  static constexpr int kUnits = kBefore + kAfter;
  // The units one way from the character, nearest first.
  struct Units {
    int units[kUnits + 1] = {};
    int count = 0;
    void push(char32_t cp, bool backwards) {
      if (cp < 0x10000) {
        units[count++] = static_cast<int>(cp);
      } else if (backwards) {
        units[count++] = unicode::lowOf(cp);
        units[count++] = unicode::highOf(cp);
      } else {
        units[count++] = unicode::highOf(cp);
        units[count++] = unicode::lowOf(cp);
      }
    }
  };
  int unit_;
  Units before_, after_;
  bool* farther_;
  int known(const Units& u, int k) const {
    if (k >= 1 && k <= u.count) return u.units[k - 1];
    *farther_ = true;
    return engine::kNoUnit;
  }
};

// The walk of a reverse transliteration straight from UTF-8 to the target's bytes. `Rules` runs
// the scheme's rule list over any cursor. A unit for which the rule list reads no neighbour writes
// the same wherever it stands: for the units of one and two bytes, what it writes is compiled
// into a table, found by running the rule list on the unit alone (over engine::RecordingCursor);
// for the others, what kind of output it has is found the first time it is met (copied, left
// out). A unit whose neighbours count writes what a memo kept for it and its neighbours (a
// trigram of ASCII units, else five bytes, else sixteen), or what the rule list writes there,
// kept for next time where it read no farther and the memos are learning. The tier's kernel and
// the portable loop (simd/scalar/reverse_utf8.hpp) read the tables and memos; this loop takes
// the characters they stop at. Every other position runs the rule list, both halves of a
// character beyond the BMP included: where the units the rules may read are all ASCII, one unit a
// byte, over engine::ByteCursor, elsewhere over engine::Utf8Cursor.
template <class Target, class Rules>
char* walkBytes(Rules rules, const unsigned char* d, std::size_t size, std::size_t begin,
                std::size_t end, char* w, engine::Scratch& s) {
  // Every unit of one or two UTF-8 bytes: ASCII, Latin with its diacritics, Greek, Cyrillic,
  // Armenian, Hebrew, Arabic.
  constexpr std::size_t kTableSize = 0x800;
  using Table = std::array<engine::Entry, kTableSize>;
  // The units a rule list wrote, as the target's bytes.
  const auto bytesOf = [](std::u16string_view units, engine::Entry& e) {
    if constexpr (Target::kIsArmSCII8) {
      for (const char16_t unit : units) e.bytes[e.length++] = static_cast<char>(unit);
      e.contextual = false;
    } else {
      e = engine::entryOf(units);
    }
  };
  // What a unit alone writes where its rules read no neighbour and leave nothing out.
  const auto alone = [&](int unit, engine::UnitBuffer& units) {
    bool read = false;
    units.reset();
    rules(engine::RecordingCursor(unit, &read), units);
    return !read;
  };
  // What a unit writes alone, as an alone:: word: its bytes where its rules read no neighbour,
  // leave nothing out and write three bytes at most.
  const auto aloneWord = [&](int unit, engine::UnitBuffer& units) -> std::uint32_t {
    namespace word = simd::alone;
    if (!alone(unit, units)) return word::kKnown | word::kNeighbours;
    engine::Entry e;
    bytesOf(units.view(), e);
    if (units.leftOut() != 0)
      return units.view().empty() ? word::wordOf(0, 0, true) : word::kKnown | word::kLong;
    if (e.contextual || e.length > 3) return word::kKnown | word::kLong;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, e.bytes, 3);
    return word::wordOf(bytes & ((1u << 8 * e.length) - 1), e.length, false);
  };
  static const Table table = [&] {
    Table t{};
    engine::UnitBuffer units;
    for (std::size_t u = 0; u < kTableSize; ++u)
      if (alone(static_cast<int>(u), units) && units.leftOut() == 0) bytesOf(units.view(), t[u]);
    return t;
  }();
  // The units of one and two bytes that, alone, write nothing and are left out (letters the
  // target cannot hold).
  static const std::bitset<kTableSize> leftOutAlone = [&] {
    std::bitset<kTableSize> t;
    engine::UnitBuffer units;
    for (std::size_t u = 0; u < kTableSize; ++u)
      t[u] = alone(static_cast<int>(u), units) && units.leftOut() == 1 && units.view().empty();
    return t;
  }();
  // The kernel's tables: the units up to U+027F whose rules read no neighbour, four bytes at
  // most.
  static const simd::ReverseTables kernelTables = [&] {
    simd::ReverseTables t{};
    const auto fill = [](const engine::Entry& e, std::uint8_t(&out)[4], std::uint8_t& length) {
      length = e.contextual || e.length > 4 ? 0x80 : e.length;
      for (int k = 0; k < 4; ++k) out[k] = length > k ? static_cast<std::uint8_t>(e.bytes[k]) : 0;
    };
    for (std::size_t u = 0; u < 0x280; ++u) {
      std::uint8_t out[4], length;
      fill(table[u], out, length);
      for (int k = 0; k < 4; ++k) (u < 0x80 ? t.out[k][u] : t.twoOut[k][u - 0x80]) = out[k];
      (u < 0x80 ? t.length[u] : t.twoLength[u - 0x80]) = length;
    }
    engine::UnitBuffer units;
    for (std::size_t u = 0; u < kTableSize; ++u) t.alone[u] = aloneWord(static_cast<int>(u), units);
    return t;
  }();
  static constexpr char kPair = 0;
  if (!s.memos) s.memos = sharedMemos(&kPair);
  simd::ReverseMemos& memos = *s.memos;
  // The AVX2 kernel pays where most letters write alone (its look-ups give them 32 at a time);
  // where a third of the small letters or more read their neighbours, nearly every lane goes to
  // the memos one by one, and the portable loop, whose trigrams' keys are cut from words of the
  // bytes, serves the text alone at less cost.
  static const bool mostlyContext = [] {
    int context = 0;
    for (int b = 'a'; b <= 'z'; ++b) context += (kernelTables.length[b] & 0x80) != 0;
    return 3 * context >= 26;
  }();
  const simd::Kernels& tier = simd::kernels();
  const auto kernel =
      tier.tier == simd::Tier::Avx2 && mostlyContext ? nullptr : tier.reverseUtf8;

  // What the rules write over `cursor`, as a word of the memos: kReadsFarther where they read
  // farther than it holds, left a character out or wrote more than four bytes.
  engine::UnitBuffer learnt;
  const auto learn = [&](auto cursor, const bool& farther) -> std::uint64_t {
    learnt.clear();
    rules(cursor, learnt);
    const bool leftOut = learnt.takeLeftOut() != 0;
    engine::Entry e;
    if (!farther && !leftOut && learnt.view().size() <= 4) bytesOf(learnt.view(), e);
    if (farther || leftOut || e.contextual || e.length > 4) return simd::kReadsFarther;
    std::uint32_t written = 0;
    std::memcpy(&written, e.bytes, 4);
    return written | std::uint64_t{e.length} << 32;
  };
  // What a memo keeps for the units at `first`, learnt if it has nothing and the memos are
  // learning; 0 where it has nothing.
  const auto recall = [&](auto& memo, const unsigned char* first) -> std::uint64_t {
    using Memo = std::remove_reference_t<decltype(memo)>;
    std::uint64_t word;
    if constexpr (std::is_same_v<Memo, simd::WideContextMemo>) {
      word = memo.find(first);
    } else {
      constexpr int kReach = std::is_same_v<Memo, simd::TrigramMemo> ? 1 : 2;
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, first, 2 * kReach + 1);
      word = memo.find(memo.keyOf(bytes));
    }
    // The trigrams' table is direct: what it learns takes no other key's place, and a text has few
    // trigrams, so it always learns. The memo of sixteen bytes misses on most real text (its keys
    // rarely repeat): the memo of five bytes judges whether the neighbourhoods of a text come
    // back, and where they do not, the hashed memos learn nothing for a while.
    constexpr bool kDirect = std::is_same_v<Memo, simd::TrigramMemo>;
    if constexpr (std::is_same_v<Memo, decltype(memos.context)>) s.noteLookUp(word == 0);
    if (word != 0 || (!kDirect && !s.learning())) return word;
    bool farther = false;
    if constexpr (std::is_same_v<Memo, simd::WideContextMemo>) {
      using Cursor = BytesCursor<simd::WideContextMemo::kBefore, simd::WideContextMemo::kAfter>;
      return memo.keep(first, learn(Cursor(first, &farther), farther));
    } else {
      constexpr int kReach = std::is_same_v<Memo, simd::TrigramMemo> ? 1 : 2;
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, first, 2 * kReach + 1);
      return memo.keep(memo.keyOf(bytes),
                       learn(BytesCursor<kReach, kReach + 1>(first, &farther), farther));
    }
  };
  const auto usable = [](std::uint64_t word) {
    return (word & (simd::kValid | simd::kReadsFarther)) == simd::kValid;
  };
  const auto put = [&w](std::uint64_t word) {
    const std::uint32_t bytes = simd::bytesOf(word);
    std::memcpy(w, &bytes, 4);
    w += simd::countOf(word);
  };
  // The kernel stops at a block it cannot convert whole; the loop below takes what it leaves.
  simd::KernelRetry retry(kernel != nullptr, begin);
  // What a unit from U+0800 on writes alone (an alone:: word), found the first time it is met.
  const auto aloneOf = [&](char32_t unit) {
    std::uint32_t word = memos.alone.of(unit);
    if (word != 0) return word;
    word = aloneWord(static_cast<int>(unit), learnt);
    memos.alone.keep(unit, word);
    return word;
  };
  // Writes the character of `n` bytes at `p` and goes past it, where its unit writes alone.
  const auto writeAlone = [&](std::size_t& p, std::size_t n) {
    if (n <= 2) {
      const std::size_t unit = n == 1 ? d[p] : ((d[p] & 0x1Fu) << 6) | (d[p + 1] & 0x3Fu);
      if (!table[unit].contextual) {
        w = engine::put(w, table[unit]);
      } else if (leftOutAlone[unit]) {
        s.units.noteLeftOut();
      } else {
        return false;
      }
      p += n;
      return true;
    }
    if (n != 3) return false;
    const char32_t unit = (d[p] & 0x0Fu) << 12 | (d[p + 1] & 0x3Fu) << 6 | (d[p + 2] & 0x3Fu);
    const std::uint32_t word = aloneOf(unit);
    if (simd::alone::written(word)) {
      const std::uint32_t bytes = simd::alone::bytesOf(word);
      std::memcpy(w, &bytes, 4);
      w += simd::alone::countOf(word);
      if ((word & simd::alone::kLeftOut) != 0) s.units.noteLeftOut();
    } else if ((word & simd::alone::kLong) != 0) {
      bool read = false;
      w = engine::throughRules<Target::kIsArmSCII8>(
          [&](engine::UnitBuffer& out) {
            rules(engine::RecordingCursor(static_cast<int>(unit), &read), out);
          },
          w, s);
    } else {
      return false;
    }
    p += 3;
    return true;
  };
  const std::size_t converted = s.converted;
  std::size_t p = begin;
  while (p < end) {
    s.converted = converted + (p - begin);
    if (p >= 2) {
      if (retry.due(p)) {
        // Room: four bytes a byte converted and 64 more (kMostBytesPerByte and kSlack).
        const simd::Step step = kernel(d, size, p, end, w, kernelTables, memos);
        s.units.noteLeftOut(step.leftOut);
        retry.stopped(p, p + step.read);
        p += step.read;
        w = step.w;
      }
      if (p < end) {  // the tables and memos, a character at a time, up to the kernel's turn
        const simd::Step step =
            simd::scalar::reverseUtf8(d, size, p, std::min(end, retry.next()), w, kernelTables,
                                      memos);
        s.units.noteLeftOut(step.leftOut);
        p += step.read;
        w = step.w;
      }
      if (p >= end) break;
    }
    const unsigned b0 = d[p];
    const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    if (n == 1 && p >= 1 && p + 1 < size && ((d[p - 1] | d[p + 1]) & 0x80) == 0) {
      if (const std::uint64_t word = recall(memos.trigrams, d + p - 1); usable(word)) {
        put(word);
        ++p;
        continue;
      }
    }
    if (writeAlone(p, n)) {
      // The run after it of characters that write alone: words of other alphabets and scripts,
      // and what stands between them.
      while (p < end) {
        const unsigned b = d[p];
        if (!writeAlone(p, b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4)) break;
      }
      continue;
    }
    if (n <= 3 && p >= 2 && p + 2 < size) {
      if (const std::uint64_t word = recall(memos.context, d + p - 2); usable(word)) {
        put(word);
        p += n;
        continue;
      }
    }
    if (n <= 3 && p >= simd::WideContextMemo::kBefore &&
        p + simd::WideContextMemo::kAfter <= size) {
      if (const std::uint64_t word = recall(memos.wide, d + p - simd::WideContextMemo::kBefore);
          usable(word)) {
        put(word);
        p += n;
        continue;
      }
    }
    if (n == 1 && engine::asciiAround(d, size, p)) {
      w = engine::throughRules<Target::kIsArmSCII8>(
          [&](engine::UnitBuffer& out) { rules(engine::ByteCursor(d, size, p), out); }, w, s);
      ++p;
      continue;
    }
    w = engine::throughRules<Target::kIsArmSCII8>(
        [&](engine::UnitBuffer& out) {
          rules(engine::Utf8Cursor(d, size, p), out);
          if (n == 4) rules(engine::Utf8Cursor(d, size, p, true), out);
        },
        w, s);
    p += n;
  }
  s.converted = converted + (end - begin);
  return w;
}

}  // namespace hyconv::reverse
