// Text read through the wrong code page once, and UTF-16, read back into what it meant.
#include <gtest/gtest.h>

#include <string>

#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

using test::u16;

const std::string kYerevan = "\u0540\u0561\u0575\u0561\u057D\u057F\u0561\u0576";  // Հայաստան

std::string utf16(std::u16string_view text, bool bigEndian, bool mark = true) {
  std::string bytes;
  const auto put = [&](char16_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  };
  if (mark) put(0xFEFF);
  for (const char16_t u : text) put(u);
  return bytes;
}

TEST(Misread, EachFormReadsBack) {
  struct Row {
    Scheme from;
    std::string input, meant;
    std::size_t lost;
  };
  const Row rows[] = {
      // The forms as they look.
      {Scheme::ArmSCII8AsCP1252, "\u00D0\u00B3\u00DB\u00B3\u00EB\u00EF\u00B3\u00DD", kYerevan, 0},
      {Scheme::ArmSCII8AsCP1251, "\u0420\u0456\u042B\u0456\u043B\u043F\u0456\u042D", kYerevan, 0},
      {Scheme::UTF8AsCP1252,
       "\u00D5\u20AC\u00D5\u00A1\u00D5\u00B5\u00D5\u00A1\u00D5\u00BD\u00D5\u00BF\u00D5\u00A1"
       "\u00D5\u00B6",
       kYerevan, 0},
      {Scheme::UTF8AsCP1251,
       "\u0425\u0402\u0425\u040E\u0425\u00B5\u0425\u040E\u0425\u0405\u0425\u0457\u0425\u040E"
       "\u0425\u00B6",
       kYerevan, 0},
      // Byte 0x81, empty in Windows-1252, which the decoder passed on as U+0081 (Ձ is D5 81),
      // and the same byte written as "?" by a decoder that dropped it: that letter is gone.
      {Scheme::UTF8AsCP1252, "\u00D5\u0081\u00D5\u00A1", "\u0541\u0561", 0},
      {Scheme::UTF8AsCP1252, "\u00D5?\u00D5\u00A1 ?", "\uFFFD\u0561 ?", 1},
      // Latin-1 readers give C1 controls for what Windows-1252 spells otherwise; bytes that
      // hold no character in ArmSCII-8 (0x80-0x9F) were not in the text first read, and what
      // stands for them stays as it is.
      {Scheme::ArmSCII8AsCP1252, "\u00B3\u0080\u20AC\u2013", "\u0561\u0080\u20AC\u2013", 0},
      // What the code page cannot have written stands as it is; a sequence it cuts is lost.
      {Scheme::UTF8AsCP1252, "\u00D5\u00A1 \u0540 \u00D5\u0540", "\u0561 \u0540 \uFFFD\u0540", 1},
      {Scheme::ArmSCII8AsCP1251, "\u0456 \u0540", "\u0561 \u0540", 0},
      // Bytes that make no character: an overlong form, a surrogate, a stray continuation.
      {Scheme::UTF8AsCP1252, "\u00C0\u00AF\u00ED\u00A0\u0080\u00A1",
       "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 6},
      // A misread signature at the very start is dropped.
      {Scheme::UTF8AsCP1252, "\u00EF\u00BB\u00BF\u00D5\u00A1", "\u0561", 0},
  };
  for (const Row& r : rows) {
    ByteStreamConverter c(r.from, Scheme::Unicode);
    std::string out;
    c.feed(r.input, out);
    c.finish(out);
    EXPECT_EQ(out, r.meant) << info(r.from).token << ": " << r.input;
    EXPECT_EQ(c.lost(), r.lost) << r.input;
    // Over UTF-16 the misread text is its characters.
    StreamConverter units(r.from, Scheme::Unicode);
    std::u16string meant;
    units.feed(u16(r.input), meant);
    units.finish(meant);
    EXPECT_EQ(meant, u16(r.meant)) << r.input;
    EXPECT_EQ(units.lost(), r.lost) << r.input;
  }
}

TEST(Misread, Utf16ByItsMark) {
  const std::u16string text = u"\u0540\u0561\u0575 \U0001F600.";
  struct Row {
    std::string bytes, meant;
    std::size_t lost;
  };
  const std::string meant = test::u8(text);
  const Row rows[] = {
      {utf16(text, false), meant, 0},
      {utf16(text, true), meant, 0},
      {utf16(text, false, false), meant, 0},  // no mark: little-endian
      {utf16(text, false) + "x", meant + "\uFFFD", 1},  // a byte short of a unit
      {utf16(u"\xD800 a", false), "\uFFFD a", 1},      // a lone surrogate
  };
  for (const Row& r : rows) {
    std::size_t lost = 0;
    std::string out;
    for (std::size_t piece : {1u, 3u, 1000u}) {
      ByteStreamConverter c(Scheme::UTF16, Scheme::Unicode);
      out.clear();
      for (std::size_t at = 0; at < r.bytes.size(); at += piece)
        c.feed(r.bytes.substr(at, piece), out);
      c.finish(out);
      lost = c.lost();
      EXPECT_EQ(out, r.meant) << piece;
    }
    EXPECT_EQ(lost, r.lost);
  }
}

// Real text in each form converts to every target as the Armenian it was, whole and in pieces
// cut anywhere; the misread forms here are made from the bytes by the code pages' tables above.
TEST(Misread, EveryPairIsThePairFromUnicode) {
  std::string armenian;
  const std::vector<std::u16string> words = test::armenianWords();
  for (std::size_t i = 0; i < words.size() && armenian.size() < 6000; i += 61)
    armenian += test::u8(words[i]) + (i % 9 == 0 ? ":\n" : " ");
  const std::u16string misreadLatin1 = [&] {
    // ArmSCII-8 bytes as Latin-1 characters (Armenian text has no byte below 0xA0 that
    // Windows-1252 spells otherwise).
    const std::string bytes = convertBytes(Scheme::Unicode, Scheme::ArmSCII8, armenian);
    std::u16string units;
    for (const char b : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(b));
    return units;
  }();
  const std::u16string misreadUtf8 = [&] {
    std::u16string units;
    for (const char b : armenian) units += static_cast<char16_t>(static_cast<unsigned char>(b));
    return units;
  }();
  for (const Pair& p : pairs()) {
    if (p.from != Scheme::ArmSCII8AsCP1252 && p.from != Scheme::UTF8AsCP1252 &&
        p.from != Scheme::UTF16)
      continue;
    // Windows-1252 spells 0x80-0x9F otherwise; Latin-1's C1 controls read back the same.
    const std::string input = p.from == Scheme::UTF16 ? utf16(u16(armenian), true)
                              : p.from == Scheme::ArmSCII8AsCP1252 ? test::u8(misreadLatin1)
                                                                   : test::u8(misreadUtf8);
    // ArmSCII-8 reads back as ArmSCII-8 reads (its full stop is "։"), then goes on from Unicode.
    const std::string meant =
        p.from == Scheme::ArmSCII8AsCP1252
            ? convertBytes(Scheme::ArmSCII8, Scheme::Unicode,
                           convertBytes(Scheme::Unicode, Scheme::ArmSCII8, armenian))
            : armenian;
    const std::string expected =
        p.to == Scheme::Unicode ? meant : convertBytes(Scheme::Unicode, p.to, meant);
    EXPECT_EQ(convertBytes(p.from, p.to, input), expected) << p.procedure;
    EXPECT_EQ(test::streamedBytes(p.from, p.to, input, 7), expected) << p.procedure;
  }
}

TEST(Misread, BadInputAndTheConverterAfter) {
  // The misread text's own bytes must be UTF-8.
  ByteStreamConverter c(Scheme::UTF8AsCP1252, Scheme::ISO9985);
  std::string out = "kept";
  EXPECT_THROW(c.feed("\u00D5\u00A1\xFF", out), InvalidUtf8);
  EXPECT_EQ(out, "kept");
  out.clear();
  c.feed("\u00D5\u00A1", out);
  c.finish(out);
  EXPECT_EQ(out, "a");
  EXPECT_THROW(ByteStreamConverter(Scheme::Unicode, Scheme::UTF16), NoConversion);
  EXPECT_THROW(StreamConverter(Scheme::UTF16, Scheme::ArmSCII8AsCP1251), NoConversion);
  // A moved-from converter starts afresh.
  ByteStreamConverter moved = std::move(c);
  out.clear();
  c.feed("\u00D5\u00A1", out);
  c.finish(out);
  EXPECT_EQ(out, "a");
}

}  // namespace
}  // namespace hyconv
