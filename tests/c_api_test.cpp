// The C interface: the same conversions as the C++ one, status codes instead of exceptions, caller
// buffers sized by the bound it gives.
#include "hyconv/hyconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "hyconv/hyconv.hpp"

namespace {

// The length goes in explicitly, so the C side needs no terminator. An unknown token comes back as
// -1.
int scheme(const char* token) { return hyconv_scheme_from_token(token, std::strlen(token)); }

// Converts `text` in pieces of `piece` bytes, each into a buffer of exactly the bound.
hyconv_status convert(hyconv_converter* c, const std::string& text, std::size_t piece,
                      std::string& out) {
  std::size_t at = 0;
  for (;;) {
    // Once the text is used up n is 0, which selects hyconv_finish and ends the loop. An empty
    // text goes straight to finish.
    const std::size_t n = std::min(piece, text.size() - at);
    // The bound is asked for anew before each call, finish included, since finish may still write
    // what the converter held back. With no spare room, a bound that is too low shows up as
    // HYCONV_OUTPUT_TOO_SMALL.
    std::string buffer(hyconv_max_output(c, n), '\0');
    std::size_t written = 0;
    const hyconv_status s =
        n == 0 ? hyconv_finish(c, buffer.data(), buffer.size(), &written)
               : hyconv_feed(c, text.data() + at, n, buffer.data(), buffer.size(), &written);
    // On failure `out` keeps what earlier pieces wrote, so callers clear it before the next text.
    if (s != HYCONV_OK) return s;
    out.append(buffer, 0, written);
    if (n == 0) return HYCONV_OK;
    at += n;
  }
}

TEST(CApi, SchemesAndPairsMatchTheLibrary) {
  // Stops the test on a mismatch, because the loop below indexes schemes() by the C count.
  ASSERT_EQ(hyconv_scheme_count(), hyconv::kSchemeCount);
  for (int s = 0; s < hyconv_scheme_count(); ++s) {
    EXPECT_EQ(hyconv_scheme_token(s), hyconv::schemes()[s].token);
    EXPECT_EQ(scheme(hyconv_scheme_token(s)), s);
    EXPECT_EQ(hyconv_scheme_description(s), hyconv::schemes()[s].description);
    EXPECT_GT(std::strlen(hyconv_scheme_description(s)), 20u) << hyconv_scheme_token(s);
  }
  EXPECT_EQ(hyconv_scheme_description(hyconv::kSchemeCount), nullptr);
  EXPECT_EQ(scheme("ala-lc-2022"), static_cast<int>(hyconv::Scheme::ALALC2022));
  EXPECT_EQ(scheme("HM"), static_cast<int>(hyconv::Scheme::HubschmannMeillet));
  EXPECT_EQ(scheme("klingon"), -1);
  EXPECT_EQ(hyconv_scheme_token(-1), nullptr);
  EXPECT_EQ(hyconv_scheme_token(hyconv::kSchemeCount), nullptr);
  // The window's 28, the schemes that follow today's published tables, then the five misread
  // sources, each to Unicode and its ten targets.
  ASSERT_EQ(hyconv_pair_count(), 89);
  int from = -1, to = -1;
  ASSERT_EQ(hyconv_pair(11, &from, &to), HYCONV_OK);
  EXPECT_EQ(from, static_cast<int>(hyconv::Scheme::Unicode));
  EXPECT_EQ(to, static_cast<int>(hyconv::Scheme::ISO9985));
  ASSERT_EQ(hyconv_pair(28, &from, &to), HYCONV_OK);
  EXPECT_EQ(from, static_cast<int>(hyconv::Scheme::ArmSCII8));
  EXPECT_EQ(to, static_cast<int>(hyconv::Scheme::ALALC2022));
  // Five misread sources with eleven targets each make 55 pairs, so the first of them is at 89 -
  // 55 = 34.
  ASSERT_EQ(hyconv_pair(34, &from, &to), HYCONV_OK);
  EXPECT_EQ(from, static_cast<int>(hyconv::Scheme::ArmSCII8AsCP1252));
  EXPECT_EQ(to, static_cast<int>(hyconv::Scheme::Unicode));
  EXPECT_EQ(hyconv_pair(89, &from, &to), HYCONV_INVALID_ARGUMENT);
  EXPECT_EQ(hyconv_pair(0, nullptr, &to), HYCONV_INVALID_ARGUMENT);
  EXPECT_STREQ(hyconv_version(), "2.0.0");
}

TEST(CApi, EveryPairEqualsTheLibraryInAnyPieces) {
  const std::string unicode = "Երևան, «Ժողովուրդ» \t…\xF0\x9F\x98\x80 Привет";
  for (const hyconv::Pair& p : hyconv::pairs()) {
    // Each source gets text it can read: ArmSCII-8 bytes for a byte scheme, the UTF-8 text itself
    // for Unicode and the misread sources, and otherwise that text first converted into the source
    // scheme.
    const std::string input =
        hyconv::isByteScheme(p.from)
            ? hyconv::convertBytes(hyconv::Scheme::Unicode, hyconv::Scheme::ArmSCII8, unicode)
        : p.from == hyconv::Scheme::Unicode || hyconv::isMisreadSource(p.from)
            ? unicode
            : hyconv::convertBytes(hyconv::Scheme::Unicode, p.from, unicode);
    std::size_t leftOut = 0;
    const std::string expected = hyconv::convertBytes(p.from, p.to, input, &leftOut);
    // One byte at a time cuts every multi-byte character; 1000 is longer than the input, so it
    // goes in as a single piece.
    for (std::size_t piece : {1u, 3u, 1000u}) {
      hyconv_converter* c = nullptr;
      ASSERT_EQ(hyconv_open(static_cast<int>(p.from), static_cast<int>(p.to), 0, &c), HYCONV_OK);
      std::string out;
      ASSERT_EQ(convert(c, input, piece, out), HYCONV_OK) << p.procedure;
      EXPECT_EQ(out, expected) << p.procedure << " in pieces of " << piece;
      // Read after finish, when the count covers the whole text, and before the converter is
      // closed.
      EXPECT_EQ(hyconv_left_out(c), leftOut) << p.procedure;
      hyconv_close(c);
    }
  }
}

TEST(CApi, ErrorsAreStatusCodes) {
  // Starts as a non-null junk value, so the null check below proves that a failed open clears the
  // pointer.
  hyconv_converter* c = reinterpret_cast<hyconv_converter*>(1);
  EXPECT_EQ(hyconv_open(1, 1, 0, &c), HYCONV_NO_CONVERSION);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(hyconv_open(99, 1, 0, &c), HYCONV_UNKNOWN_SCHEME);
  EXPECT_EQ(hyconv_open(1, 4, 0x80, &c), HYCONV_INVALID_ARGUMENT);
  EXPECT_EQ(hyconv_open(1, 4, 0, nullptr), HYCONV_INVALID_ARGUMENT);
  hyconv_close(nullptr);

  ASSERT_EQ(hyconv_open(scheme("unicode"), scheme("iso9985"), 0, &c), HYCONV_OK);
  char small[2];
  // Starts at 99 to show that a refused feed sets the count to 0.
  std::size_t written = 99;
  EXPECT_EQ(hyconv_feed(c, "abc", 3, small, sizeof small, &written), HYCONV_OUTPUT_TOO_SMALL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(hyconv_feed(c, nullptr, 3, small, sizeof small, &written), HYCONV_INVALID_ARGUMENT);
  EXPECT_EQ(hyconv_feed(nullptr, "a", 1, small, sizeof small, &written), HYCONV_INVALID_ARGUMENT);

  std::string out;
  // The second piece starts with a lead byte followed by "(", which cannot continue it. Offset 2
  // counts from the start of the text, not of the piece, and shows that the refused "abc" was not
  // consumed.
  EXPECT_EQ(convert(c, "ab\xC3(", 2, out), HYCONV_INVALID_UTF8);
  EXPECT_EQ(hyconv_error_offset(c), 2u);
  out.clear();  // the converter is ready for a new text
  EXPECT_EQ(convert(c, "Երևան", 4, out), HYCONV_OK);
  EXPECT_EQ(out, "Erewan");
  out.clear();
  // A lone 0xE0 could still be completed by a later piece, so the error only comes from finish.
  EXPECT_EQ(convert(c, "ab\xE0", 2, out), HYCONV_INVALID_UTF8) << "cut at the end";
  EXPECT_EQ(hyconv_error_offset(c), 2u);
  hyconv_close(c);

  ASSERT_EQ(hyconv_open(scheme("unicode"), scheme("iso9985"), HYCONV_REPLACE_INVALID, &c),
            HYCONV_OK);
  out.clear();
  // The literal is split because "\xFFb" would be read as one hex escape.
  EXPECT_EQ(convert(c, "a\xFF" "b\xE0", 1, out), HYCONV_OK);
  // Each U+FFFD stands for one bad sequence: the 0xFF, and the 0xE0 left incomplete at finish.
  EXPECT_EQ(out, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(hyconv_replaced(c), 2u);
  hyconv_reset(c);
  hyconv_close(c);
  EXPECT_STRNE(hyconv_status_message(HYCONV_INVALID_UTF8), "");
}

}  // namespace
