// Runs every conversion pair, fed every way the C++ converters take text, on each input, and
// checks that
// - streaming, cut into pieces of sizes taken from the input (empty and 1 MiB among them), gives
//   exactly the whole-text result and the same left-out count, on a converter reused after
//   finish and after an error, and on a moved-from one;
// - the byte-level conversion equals the UTF-16 one;
// - the byte-level converters take any bytes: ill-formed UTF-8 is reported where it starts, or
//   replaced as the reference reader replaces it, and an error leaves a converter that converts
//   the next text exactly as a new one would.
// Thorough and slow (a few inputs a second); fuzz_pair.cpp tries one pair and one way an input,
// the C interface among the ways, a thousand inputs a second and more. Of the input's first
// three bytes (fuzz_input.hpp) this target reads the kernels and the seed of the piece sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_input.hpp"
#include "hyconv/hyconv.hpp"

using namespace hyconv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  chooseKernels((data[1] >> 5) & 3);
  Cuts cuts(data[2], size, true);
  const std::string_view body(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  const std::u16string mapped = unitsOf(body);
  const std::u16string raw = rawUnits(body);  // bytes as units, as ArmSCII-8 text is held

  for (const hyconv::Pair& pair : bytePairs()) {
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

    // Any bytes at all, against the reference reader: an error where the first ill-formed
    // sequence starts, after which the converter is ready for a new text; replaced, the text
    // that the reader's U+FFFD make.
    const std::string anyBytes(body);
    Utf8Read read;
    if (bytesIn)
      read.units = raw;
    else
      read = readUtf8(anyBytes);
    const std::string expected =
        bytesOf(hyconv::convert(pair.from, pair.to, read.units), bytesOut);
    hyconv::ByteStreamConverter strict(pair.from, pair.to);
    try {
      check(streamed(strict, anyBytes, cuts) == expected, "any bytes against convert");
      check(read.firstError == SIZE_MAX, "ill-formed UTF-8 taken");
    } catch (const hyconv::InvalidUtf8& e) {
      check(e.offset() == read.firstError, "offset of ill-formed UTF-8");
    }
    const std::string again = streamed(strict, std::string("abc"), cuts);
    check(again == hyconv::convertBytes(pair.from, pair.to, "abc"), "converter after an error");
    // A moved-from converter starts afresh; the one it moved to goes on as it would have.
    const std::string text = bytesOf(bytesIn ? raw : mapped, bytesIn);
    const std::string converted = hyconv::convertBytes(pair.from, pair.to, text);
    hyconv::ByteStreamConverter moved(std::move(strict));
    check(streamed(strict, text, cuts) == converted, "moved-from converter");
    check(streamed(moved, text, cuts) == converted, "moved-to converter");

    hyconv::ByteStreamConverter replacing(pair.from, pair.to, hyconv::InvalidUtf8Policy::Replace);
    check(streamed(replacing, anyBytes, cuts) == expected, "replacing stream against convert");
    check(replacing.replaced() == read.replaced, "replaced count");
    hyconv::ByteStreamConverter replacingWhole(pair.from, pair.to,
                                               hyconv::InvalidUtf8Policy::Replace);
    std::string whole;
    replacingWhole.feed(anyBytes, whole);
    replacingWhole.finish(whole);
    check(whole == expected, "replacing in one piece against convert");
  }

  // UTF-16: its bytes, in either order after the mark, read as the units they spell; any bytes
  // at all are taken, streamed as whole.
  for (const hyconv::Pair& pair : hyconv::pairs()) {
    if (pair.from != hyconv::Scheme::UTF16) continue;
    const bool bytesOut = hyconv::isByteScheme(pair.to);
    const std::string expected = bytesOf(hyconv::convert(pair.from, pair.to, mapped), bytesOut);
    for (const bool bigEndian : {false, true}) {
      const std::string input = utf16Bytes(mapped, bigEndian);
      check(hyconv::convertBytes(pair.from, pair.to, input) == expected, "utf16 against convert");
      hyconv::ByteStreamConverter stream(pair.from, pair.to);
      check(streamed(stream, input, cuts) == expected, "utf16 streamed against convert");
    }
    hyconv::ByteStreamConverter any(pair.from, pair.to);
    const std::string anyBytes(body);
    check(streamed(any, anyBytes, cuts) == hyconv::convertBytes(pair.from, pair.to, anyBytes),
          "utf16: any bytes streamed as whole");
  }
  return 0;
}
