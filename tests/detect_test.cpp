// What is this file? The source an input reads as, in the library and the C interface.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "hyconv/hyconv.h"
#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

// `bytes` read as Latin-1 (every byte its own character, C1 controls for 0x80-0x9F) and saved
// as UTF-8: a reading that Windows-1252's forms take back too.
std::string asLatin1(std::string_view bytes) {
  // The step through unsigned char matters where char is signed: byte 0xD5 has to become U+00D5,
  // and a direct cast would sign-extend it to U+FFD5.
  std::u16string units;
  for (const char b : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(b));
  return test::u8(units);
}

// `bytes` read as Windows-1251 and saved as UTF-8, by the system's iconv.
std::string asCP1251(const std::string& bytes) {
  // A file of this process's own: the tests run side by side.
  static int made = 0;
  const std::string path = testing::TempDir() + "/hyconv-detect-cp1251-" +
                           std::to_string(getpid()) + "-" + std::to_string(++made);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the buffered bytes, so iconv, started next, finds the whole input on disk.
    std::fclose(f);
  }
  std::string out;
  if (FILE* p = popen(("iconv -f CP1251 -t UTF-8 " + path).c_str(), "r")) {
    char buffer[4096];
    // The count from fread bounds each append, since the buffer has no terminator; a count of 0
    // ends the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  // The file goes only after pclose has waited for iconv to end, as iconv reads it by name.
  std::remove(path.c_str());
  return out;
}

// The text behind a byte order mark, each unit as two bytes: U+0540 gives 05 40 in big-endian
// order and 40 05 in little-endian. Characters beyond the BMP come as their two surrogates, each
// ordered the same way.
std::string utf16(const std::string& utf8, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : test::u16(utf8)) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Armenian text in a source's form.
std::string inForm(Scheme form, const std::string& armenian, bool bigEndian = false) {
  // The misread forms take two steps: the bytes of the true encoding first, then those bytes read
  // as a Windows code page. For ArmSCII8AsCP1252, capital ayb is byte B2, read as U+00B2 and saved
  // as C2 B2. The UTF8As forms skip the first step, because the argument is UTF-8 already. Only
  // UTF16 looks at bigEndian.
  switch (form) {
    case Scheme::Unicode: return armenian;
    case Scheme::ArmSCII8: return convertBytes(Scheme::Unicode, Scheme::ArmSCII8, armenian);
    case Scheme::UTF16: return utf16(armenian, bigEndian);
    case Scheme::ArmSCII8AsCP1252: return asLatin1(inForm(Scheme::ArmSCII8, armenian));
    case Scheme::ArmSCII8AsCP1251: return asCP1251(inForm(Scheme::ArmSCII8, armenian));
    case Scheme::UTF8AsCP1252: return asLatin1(armenian);
    case Scheme::UTF8AsCP1251: return asCP1251(armenian);
    default: return convertBytes(Scheme::Unicode, form, armenian);
  }
}

// Modern Armenian prose, a few lines.
const std::string kProse =
    "\u0540\u0561\u0575\u0561\u057D\u057F\u0561\u0576\u056B \u0540\u0561\u0576\u0580\u0561"
    "\u057A\u0565\u057F\u0578\u0582\u0569\u0575\u0578\u0582\u0576\u0568 \u057A\u0565\u057F"
    "\u0578\u0582\u0569\u0575\u0578\u0582\u0576 \u0567 \u0540\u0561\u0580\u0561\u057E\u0561"
    "\u0575\u056B\u0576 \u053F\u0578\u057E\u056F\u0561\u057D\u0578\u0582\u0574\u0589 "
    "\u0544\u0561\u0575\u0580\u0561\u0584\u0561\u0572\u0561\u0584\u0568 \u0535\u0580\u0587"
    "\u0561\u0576\u0576 \u0567\u0589\n";

// Twenty lines of the word list, seven words each.
std::string document() {
  const std::vector<std::u16string> words = test::armenianWords();
  std::string text;
  // The index runs on from line to line, so the second line starts at 7 * 211 = 1477; the
  // remainder on use wraps it round the list, whatever its length.
  for (std::size_t line = 0, i = 0; line < 20; ++line) {
    for (int k = 0; k < 7; ++k, i += 211)
      text += test::u8(words[i % words.size()]) + (k < 6 ? " " : "");
    text += "\n";
  }
  return text;
}

TEST(Detect, EveryFormOfRealText) {
  const std::string samples[] = {kProse, document()};
  for (const Scheme form : detectable()) {
    for (const std::string& text : samples) {
      for (const bool bigEndian : {false, true}) {
        // The other forms have no byte order, so a second pass would repeat the same input.
        if (bigEndian && form != Scheme::UTF16) continue;
        const std::string input = inForm(form, text, bigEndian);
        const Detection d = detect(input);
        // This must be an ASSERT: the lines below dereference the scheme.
        ASSERT_TRUE(d.scheme.has_value()) << info(form).token;
        // Two Latin schemes may read a text alike: either answer is right.
        if (*d.scheme != form) {
          EXPECT_EQ(convertBytes(*d.scheme, Scheme::Unicode, input),
                    convertBytes(form, Scheme::Unicode, input))
              << info(form).token << " read as " << d.token();
        }
        EXPECT_GT(d.confidence, 0.0);
        EXPECT_LE(d.confidence, 1.0);
        // The ranking lists every candidate, the losers too.
        EXPECT_EQ(d.closest.size(), detectable().size());
      }
    }
  }
}

TEST(Detect, WhatReadsAsNothing) {
  // A fixed seed gives the same noise on every run.
  std::mt19937 random(7);
  std::string binary(20000, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  const std::string english =
      "The committee met on Tuesday to discuss the budget for the coming year. Several members "
      "raised questions about the cost of the new library building, and the chair agreed to "
      "publish a full report before the next meeting.\n";
  for (const std::string& input : {std::string(), english, binary, std::string("12345 67890\n")}) {
    const Detection d = detect(input);
    EXPECT_FALSE(d.scheme.has_value()) << input.substr(0, 40) << " read as " << d.token();
    EXPECT_EQ(d.token(), "unknown");
  }
}

TEST(Detect, InPiecesAsWhole) {
  // Each byte of the Armenian letters has become a two-byte character here, so feeding single
  // bytes cuts all of those characters in the middle.
  const std::string input = inForm(Scheme::UTF8AsCP1252, kProse + kProse);
  const Detection whole = detect(input);
  Detector detector;
  for (const char c : input) detector.feed(std::string_view(&c, 1));
  const Detection pieces = detector.finish();
  EXPECT_EQ(pieces.scheme, whole.scheme);
  EXPECT_DOUBLE_EQ(pieces.confidence, whole.confidence);
  // After finish the detector starts a new input.
  detector.feed(inForm(Scheme::ArmSCII8, kProse));
  EXPECT_EQ(detector.finish().scheme, Scheme::ArmSCII8);
}

TEST(Detect, TheCInterfaceAsTheLibrary) {
  const std::string input = inForm(Scheme::ArmSCII8AsCP1251, kProse);
  // Neither starting value is a possible answer: -1 means unknown and a confidence lies between 0
  // and 1. A call that wrote nothing would therefore show.
  int scheme = -2;
  double confidence = -1;
  ASSERT_EQ(hyconv_detect(input.data(), input.size(), &scheme, &confidence), HYCONV_OK);
  const Detection d = detect(input);
  EXPECT_EQ(scheme, static_cast<int>(*d.scheme));
  EXPECT_DOUBLE_EQ(confidence, d.confidence);
  // Empty input is a success with scheme -1, not an error, and the confidence pointer may be null.
  ASSERT_EQ(hyconv_detect("", 0, &scheme, nullptr), HYCONV_OK);
  EXPECT_EQ(scheme, -1);
  // A null text with a length above zero is refused, and so is a null scheme pointer.
  EXPECT_EQ(hyconv_detect(nullptr, 3, &scheme, nullptr), HYCONV_INVALID_ARGUMENT);
  EXPECT_EQ(hyconv_detect("x", 1, nullptr, nullptr), HYCONV_INVALID_ARGUMENT);

  hyconv_detector* detector = nullptr;
  ASSERT_EQ(hyconv_detector_open(&detector), HYCONV_OK);
  // Five is odd, so pieces also end inside two-byte characters; the minimum keeps the last piece
  // within the input.
  for (std::size_t at = 0; at < input.size(); at += 5)
    ASSERT_EQ(hyconv_detector_feed(detector, input.data() + at,
                                   std::min<std::size_t>(5, input.size() - at)),
              HYCONV_OK);
  ASSERT_EQ(hyconv_detector_finish(detector, &scheme, &confidence), HYCONV_OK);
  EXPECT_EQ(scheme, static_cast<int>(Scheme::ArmSCII8AsCP1251));
  // Finishing does not release the handle; closing does, and closing null must be harmless.
  hyconv_detector_close(detector);
  hyconv_detector_close(nullptr);
}

}  // namespace
}  // namespace hyconv
