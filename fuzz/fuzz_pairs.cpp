// Runs every conversion pair on the fuzz input and checks that
// - streaming, cut into pieces of sizes taken from the input (empty and large among them), gives
//   exactly the whole-text result and the same left-out count, on a converter reused after
//   finish and after an error;
// - the byte-level conversion equals the UTF-16 one;
// - the byte-level converters take any bytes: an error leaves a converter that converts the next
//   text exactly as a new one would, and the replacing policy never fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "hyconv/hyconv.hpp"
#include "spelt_utf8.hpp"

namespace {

// Text the schemes care about beyond ASCII, reachable from one input byte each: signs, Latin
// letters with diacritics, combining marks, punctuation of real documents, other scripts,
// characters beyond the BMP.
constexpr std::u16string_view kSpecial[] = {
    u"\u0589", u"\u055A", u"\u055B", u"\u055C", u"\u055D", u"\u055E", u"\u055F", u"\u058A",
    u"\u00AB", u"\u00BB", u"\u0098", u"\uE14B", u"\u01F0", u"\u0112", u"\u0113", u"\u00CB",
    u"\u00EB", u"\u017D", u"\u017E", u"\u00C7", u"\u00E7", u"\u0120", u"\u0121", u"\u010C",
    u"\u010D", u"\u0160", u"\u0161", u"\u00D2", u"\u00F2", u"\u1E58", u"\u1E59", u"\u011A",
    u"\u011B", u"\u1E5A", u"\u1E5B", u"\u014C", u"\u014D", u"\u018E", u"\u018F", u"\u0141",
    u"\u0142", u"\U0001F600", u"\u2019", u"\u030C", u"\u0304", u"\u0307", u"\u0308", u"\u0323",
    u"\u0327", u"\u0300", u"\u0301", u"\u00A0", u"\u2026", u"\u201C", u"\uFEFF", u"\u0416",
    u"\u1161", u"\u11A8", u"\u212B", u"\U0001D165", u"\U0001D15E", u"\u0F73", u"\u058F",
};

// Bytes below 0x80 stay ASCII (controls among them), 0x80-0xD6 become the Armenian letters and
// the ligature, the rest the text above.
std::u16string unitsOf(std::string_view data) {
  std::u16string text;
  for (const char c : data) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80)
      text.push_back(b);
    else if (b <= 0xD6)
      text.push_back(static_cast<char16_t>(0x0531 + (b - 0x80)));
    else
      text += kSpecial[(b - 0xD7) % (sizeof kSpecial / sizeof kSpecial[0])];
  }
  return text;
}

std::string bytesOf(std::u16string_view units, bool armscii8) {
  if (!armscii8) return hyconv::test::speltUtf8(units);
  std::string out;
  for (char16_t u : units) out += static_cast<char>(u);
  return out;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
  }
}

// Piece sizes taken from a seed: mostly small, some empty, some far larger than the text. On a
// long text the small pieces grow with it, so that a run stays quick.
class Cuts {
 public:
  Cuts(std::uint8_t seed, std::size_t textSize)
      : state_(seed | 1u), scale_(1 + textSize / 1024) {}
  std::size_t next() {
    state_ = state_ * 1103515245u + 12345u;
    const unsigned r = (state_ >> 16) & 0xFF;
    if (r < 16) return 0;
    if (r < 24) return std::size_t{1} << 20;
    return (1 + r % 13) * scale_ - (r & 1);  // odd sizes too, to cut inside sequences
  }

 private:
  unsigned state_;
  std::size_t scale_;
};

// The byte converters promise a bound on what each call appends.
template <class Converter, class Text>
void feedChecked(Converter& c, std::basic_string_view<typename Text::value_type> piece, Text& out) {
  if constexpr (std::is_same_v<Converter, hyconv::ByteStreamConverter>) {
    const std::size_t bound = c.maxOutput(piece.size());
    const std::size_t before = out.size();
    c.feed(piece, out);
    check(out.size() - before <= bound, "output bound of feed");
  } else {
    c.feed(piece, out);
  }
}

template <class Converter, class Text>
Text streamed(Converter& c, const Text& text, Cuts& cuts) {
  Text out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = cuts.next();
    feedChecked(c, std::basic_string_view<typename Text::value_type>(text).substr(at, n), out);
    at += n;
  }
  if constexpr (std::is_same_v<Converter, hyconv::ByteStreamConverter>) {
    const std::size_t bound = c.maxOutput(0);
    const std::size_t before = out.size();
    c.finish(out);
    check(out.size() - before <= bound, "output bound of finish");
  } else {
    c.finish(out);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Cuts cuts(data[0], size);
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::u16string mapped = unitsOf(body);
  std::u16string rawUnits;  // bytes as units, as ArmSCII-8 text is held
  for (const char c : body) rawUnits.push_back(static_cast<std::uint8_t>(c));
  const std::u16string& raw = rawUnits;

  for (const hyconv::Pair& pair : hyconv::pairs()) {
    const bool bytesIn = hyconv::isByteScheme(pair.from);
    const bool bytesOut = hyconv::isByteScheme(pair.to);
    hyconv::StreamConverter stream(pair.from, pair.to);
    hyconv::ByteStreamConverter byteStream(pair.from, pair.to);
    for (const std::u16string* text : {&mapped, &raw}) {
      std::size_t leftOut = 0;
      const std::u16string whole = hyconv::convert(pair.from, pair.to, *text, &leftOut);
      for (int round = 0; round < 2; ++round) {  // the second time on a reused converter
        const std::size_t before = stream.leftOut();
        check(streamed(stream, *text, cuts) == whole, pair.procedure.data());
        check(stream.leftOut() - before == leftOut, "left-out count when streamed");
      }
      // Bytes: the same conversion, whole and streamed. ArmSCII-8 is read from the raw bytes
      // only; a byte order mark that UTF-8 starts with is a signature, not text.
      if (bytesIn != (text == &raw)) continue;
      const std::string input = bytesOf(*text, bytesIn);
      std::u16string_view units(*text);
      if (!bytesIn && !units.empty() && units[0] == 0xFEFF) units.remove_prefix(1);
      std::size_t unitsLeftOut = 0;
      const std::string expected =
          bytesOf(hyconv::convert(pair.from, pair.to, units, &unitsLeftOut), bytesOut);
      std::size_t byteLeftOut = 0;
      check(hyconv::convertBytes(pair.from, pair.to, input, &byteLeftOut) == expected,
            "convertBytes against convert");
      check(byteLeftOut == unitsLeftOut, "left-out count of convertBytes");
      check(streamed(byteStream, input, cuts) == expected, "byte stream against convert");
    }

    // Any bytes at all: an error leaves the converter ready for a new text.
    const std::string anyBytes(body);
    hyconv::ByteStreamConverter strict(pair.from, pair.to);
    bool failed = false;
    std::string first;
    try {
      first = streamed(strict, anyBytes, cuts);
    } catch (const hyconv::InvalidUtf8& e) {
      failed = true;
      check(e.offset() < anyBytes.size() + 1, "error offset inside the text");
    }
    const std::string again = streamed(strict, std::string("abc"), cuts);
    check(again == hyconv::convertBytes(pair.from, pair.to, "abc"), "converter after an error");
    if (!failed) check(first == hyconv::convertBytes(pair.from, pair.to, anyBytes), "any bytes");

    hyconv::ByteStreamConverter replacing(pair.from, pair.to, hyconv::InvalidUtf8Policy::Replace);
    const std::string replaced = streamed(replacing, anyBytes, cuts);
    hyconv::ByteStreamConverter replacingWhole(pair.from, pair.to,
                                               hyconv::InvalidUtf8Policy::Replace);
    std::string whole;
    replacingWhole.feed(anyBytes, whole);
    replacingWhole.finish(whole);
    check(replaced == whole, "replacing policy streamed against whole");
    check(replacing.replaced() == replacingWhole.replaced(), "replaced count");
    if (!failed) check(replacing.replaced() == 0, "nothing replaced in valid UTF-8");
  }
  return 0;
}
