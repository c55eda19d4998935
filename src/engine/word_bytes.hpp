// The byte path of the rule lists that judge a whole word (they read kWordReach units either
// way). Their text goes through the walk over units, decoded with the reach around it; but a run
// of characters that the rules write as they stand wherever they are (other scripts for a
// romanisation, Latin letters the scheme does not use for a reading back) is copied as bytes, or
// carried to ArmSCII-8, without the walk. The walk still reads those characters where they are
// neighbours: only the positions are skipped.
//
// The window (byte_stream.hpp) holds kWordReach.behind units of history before `begin`, and
// kWordReach.ahead units after `end`, or the text's edge.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstddef>
#include <cstring>

#include "engine/byte_cursors.hpp"
#include "unicode/utf8.hpp"

namespace hyconv::engine {

// A run of at least this many bytes of characters that write themselves is copied; a shorter
// one goes through the walk with the text around it, which costs less than decoding the reach
// twice.
inline constexpr std::size_t kCopiedRun = 32;

// The target of a path that writes UTF-8 (a romanisation): what writes itself is copied.
struct ToUtf8 {
  static constexpr bool kIsArmSCII8 = false;
};

namespace word_bytes {

// The byte where the characters that hold `units` units before byte `q` start (0 at most).
inline std::size_t unitsBefore(const unsigned char* d, std::size_t q, std::size_t units) {
  while (q > 0 && units > 0) {
    do --q;
    while ((d[q] & 0xC0) == 0x80);
    units -= d[q] >= 0xF0 && units > 1 ? 2 : 1;
  }
  return q;
}

// The byte after the characters that hold `units` units from byte `q` on (`size` at most).
inline std::size_t unitsAfter(const unsigned char* d, std::size_t size, std::size_t q,
                              std::size_t units) {
  while (q < size && units > 0) {
    const unsigned b = d[q];
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    q += length;
    units -= length == 4 && units > 1 ? 2 : 1;
  }
  HYCONV_ASSUME(q <= size);
  return q;
}

// What a byte tells of whether the character it belongs to may stand in a run: it writes itself
// (`kIn`: ASCII that does, a continuation byte, the first byte of characters that all do); it
// is an ASCII unit whose rules read no neighbour, whatever mark is pending (`kAlone`: they give
// the same on the unit alone as anywhere but at the text's end, where a pending mark follows);
// it starts a character of two bytes, which `twoBytes` tells (`kTwo`: letters with diacritics
// mix both kinds); the character must be decoded to tell (`kAsk`); or it does not (`kOut`).
// Compiled once per rule list from its `WritesItself` and its rules.
enum RunClass : std::uint8_t { kIn, kAlone, kTwo, kAsk, kOut };
struct RunClasses {
  std::array<RunClass, 256> ofByte;
  std::array<bool, 0x800> twoBytes;  // by code point, U+0080-U+07FF: whether it writes itself
  bool inRun(const unsigned char* d, std::size_t q) const {  // `q` starts two bytes
    return twoBytes[(d[q] & 0x1Fu) << 6 | (d[q + 1] & 0x3Fu)];
  }
};
template <bool (*WritesItself)(int), void (*RulesAlone)(RecordingCursor, UnitBuffer&)>
const RunClasses& runClasses() {
  static const RunClasses table = [] {
    RunClasses classes{};
    for (int u = 0; u < 0x800; ++u) classes.twoBytes[static_cast<std::size_t>(u)] = WritesItself(u);
    std::array<RunClass, 256>& t = classes.ofByte;
    for (int b = 0; b < 256; ++b) {
      RunClass& c = t[static_cast<std::size_t>(b)];
      if (b < 0x80) {
        bool read = false;
        for (std::uint32_t pending = 0; pending < 3; ++pending) {
          UnitBuffer out;
          out.carry = pending;
          RulesAlone(RecordingCursor(b, &read), out);
        }
        c = WritesItself(b) ? kIn : read ? kOut : kAlone;
        continue;
      }
      if (b < 0xC0) {
        c = kIn;
        continue;
      }
      int from = 0xD800, to = 0xD800;  // the units of the characters that `b` starts
      if (b < 0xC2 || b > 0xF4) {
        c = kOut;  // no byte of well-formed UTF-8
        continue;
      }
      if (b < 0xE0) {
        c = kTwo;
        continue;
      }
      if (b < 0xF0) {
        from = b == 0xE0 ? 0x800 : (b & 0x0F) << 12;
        to = b == 0xED ? 0xD7FF : ((b & 0x0F) << 12) + 0xFFF;
      }  // beyond the BMP: asked as a surrogate
      bool any = false, all = true;
      for (int u = from; u <= to; ++u) {
        const bool itself = WritesItself(u);
        any = any || itself;
        all = all && itself;
      }
      c = all ? kIn : any ? kAsk : kOut;
    }
    return classes;
  }();
  return table;
}

// What the target's carry writes for each unit below U+0800, compiled once: for ArmSCII-8, up to
// two bytes, or none and a character left out.
struct Carried {
  std::uint8_t count;
  bool leftOut;
  char bytes[2];
};
template <class Target>
const std::array<Carried, 0x800>& carriedBelow800() {
  static const std::array<Carried, 0x800> table = [] {
    std::array<Carried, 0x800> t{};
    for (int u = 0; u < 0x800; ++u) {
      UnitBuffer out;
      Target::carry(out, u, kNoUnit);
      Carried& c = t[static_cast<std::size_t>(u)];
      c.leftOut = out.leftOut() != 0;
      c.count = static_cast<std::uint8_t>(std::min<std::size_t>(out.count(), 2));
      for (std::size_t k = 0; k < c.count; ++k) c.bytes[k] = static_cast<char>(out.view()[k]);
      HYCONV_ASSUME(out.count() <= 2);
    }
    return t;
  }();
  return table;
}

}  // namespace word_bytes

// `Procedure` is the row's walk over units, and `RulesAlone` its rule list over one unit;
// `WritesItself(unit)` says that the rules write the unit as it stands at any position, read no
// pending state for it and change none (the two halves of a surrogate pair alike, asked as
// U+D800); `Target` is the target encoding's carry (ArmSCII-8 output carries what it copies).
// An ASCII unit whose rules read no neighbour (a line end, which writes a pending mark before it)
// joins a run too: its rules run there on it alone.
template <ConversionProcedure Procedure, void (*RulesAlone)(RecordingCursor, UnitBuffer&),
          bool (*WritesItself)(int), class Target>
char* wordBytes(const unsigned char* d, std::size_t size, std::size_t begin, std::size_t end,
                char* w, Scratch& s) {
  HYCONV_ASSUME(begin <= end && end <= size);
  // The walk over the characters of [from, to), decoded with the reach around them.
  const auto walked = [&](std::size_t from, std::size_t to, char* out) {
    if (from == to) return out;
    const std::size_t first = word_bytes::unitsBefore(d, from, kWordReach.behind);
    const std::size_t last = word_bytes::unitsAfter(d, size, to, kWordReach.ahead);
    UnitBuffer& units = s.decoded;
    units.clear();
    char16_t* const base = units.claim(last - first);
    char16_t* const at = unicode::decodeWellFormed(d + first, from - first, base);
    char16_t* const stop = unicode::decodeWellFormed(d + from, to - from, at);
    units.commit(unicode::decodeWellFormed(d + to, last - to, stop));
    const Input in(base, static_cast<std::ptrdiff_t>(units.count()));
    s.units.clear();
    Procedure(in, at - base, stop - base, s.units);
    const std::u16string_view written = s.units.view();
    if constexpr (Target::kIsArmSCII8) {
      for (const char16_t u : written) *out++ = static_cast<char>(u);
      return out;
    } else {
      return unicode::encodeUnits(written.data(), written.data() + written.size(), out);
    }
  };
  const auto& classes = word_bytes::runClasses<WritesItself, RulesAlone>();
  // A run: what writes itself copied as bytes to UTF-8, carried to ArmSCII-8; an ASCII unit
  // that reads no neighbour through its rules, on it alone.
  const auto copied = [&](std::size_t from, std::size_t to, char* out) {
    std::size_t copyFrom = from;  // the bytes that write themselves since the last unit alone
    const auto flush = [&](std::size_t q) {
      if constexpr (Target::kIsArmSCII8) {
        const auto& carried = word_bytes::carriedBelow800<Target>();
        std::size_t leftOut = 0;
        for (std::size_t k = copyFrom; k < q;) {
          const Decoded c = decodeAt(d, k);
          k += c.length;
          if (c.cp < 0x800) {
            const word_bytes::Carried& e = carried[c.cp];
            std::memcpy(out, e.bytes, 2);
            out += e.count;
            leftOut += e.leftOut;
            continue;
          }
          s.units.clear();
          Target::carry(s.units, static_cast<int>(c.cp), kNoUnit);
          for (const char16_t u : s.units.view()) *out++ = static_cast<char>(u);
        }
        s.units.noteLeftOut(leftOut);
      } else {
        std::memcpy(out, d + copyFrom, q - copyFrom);
        out += q - copyFrom;
      }
    };
    for (std::size_t q = from; q < to; ++q) {
      if (classes.ofByte[d[q]] != word_bytes::kAlone) continue;
      flush(q);
      out = throughRules<Target::kIsArmSCII8>(
          [&](UnitBuffer& written) {
            bool read = false;
            RulesAlone(RecordingCursor(d[q], &read), written);
            HYCONV_ASSUME(!read);
          },
          out, s);
      copyFrom = q + 1;
    }
    flush(to);
    return out;
  };
  // Whether the character at `q` may stand in a run, and where it ends. The text's last
  // character may write a mark still pending: it goes through the rules.
  const auto inRun = [&](std::size_t q, std::size_t& next) {
    const word_bytes::RunClass c = classes.ofByte[d[q]];
    if (c == word_bytes::kOut) return false;
    const Decoded here = decodeAt(d, q);
    next = q + here.length;
    if (next >= size) return false;
    if (c == word_bytes::kTwo) return classes.inRun(d, q);
    return c != word_bytes::kAsk || WritesItself(static_cast<int>(here.cp));
  };
  // The runs of at least kCopiedRun bytes that may stand in one, found by a look every
  // kCopiedRun bytes: where the character at the last byte of a stretch that long may not, no
  // such run starts in the stretch, and text without runs costs little. From the character
  // looked at, a run spreads byte by byte (a character that must be decoded ends it going back).
  std::size_t walkFrom = begin;  // the first byte not yet written
  for (std::size_t from = begin; from + kCopiedRun <= end;) {
    std::size_t probe = from + kCopiedRun - 1;
    while ((d[probe] & 0xC0) == 0x80) --probe;
    std::size_t runTo = probe;
    if (!inRun(probe, runTo)) {
      from = probe + decodeAt(d, probe).length;
      continue;
    }
    std::size_t runFrom = probe;
    while (runFrom > from) {
      const word_bytes::RunClass c = classes.ofByte[d[runFrom - 1]];
      if (c > word_bytes::kTwo || (c == word_bytes::kTwo && !classes.inRun(d, runFrom - 1))) break;
      --runFrom;
    }
    while ((d[runFrom] & 0xC0) == 0x80) ++runFrom;  // its first byte stopped it
    while (runTo < end) {
      const word_bytes::RunClass c = classes.ofByte[d[runTo]];
      if (c <= word_bytes::kAlone && runTo + 1 < size) {
        ++runTo;
      } else if (c == word_bytes::kTwo && runTo + 2 < size && classes.inRun(d, runTo)) {
        runTo += 2;
      } else if (std::size_t next = 0; c == word_bytes::kAsk && inRun(runTo, next)) {
        runTo = next;
      } else {
        break;
      }
    }
    while ((d[runTo] & 0xC0) == 0x80) --runTo;  // stopped by the text's last character
    if (runTo - runFrom >= kCopiedRun) {
      w = copied(runFrom, runTo, walked(walkFrom, runFrom, w));
      walkFrom = runTo;
    }
    from = runTo;  // the character there may not stand in a run, or the stretch has ended
  }
  return walked(walkFrom, end, w);
}

}  // namespace hyconv::engine
