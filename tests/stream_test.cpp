// Streaming equals whole-text conversion, unit for unit, however the input is cut: for every pair,
// on random text built from pieces that make the context rules fire, with chunks down to one unit.
#include <gtest/gtest.h>

#include <random>

#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace hyconv {
namespace {

// Pieces of text that wake the rules of every scheme: letters of both encodings, digraphs, word
// and line starts, the signs, units no rule knows, and surrogates.
std::vector<std::u16string> pieces() {
  std::vector<std::u16string> p = {
      u" ", u"\r\n", u"\n", u"\r", u"\t", u".", u":", u"'", u"`", u"~", u"-", u"<", u"!", u",",
      u"(", u"?", u"\u001F", u"\u0098", u"«", u"»", u"\uE14B", u"\U0001F600", u"\xD800",
      u"havatchya", u"matcheli", u"tchyan", u"Havatchyan", u"yev", u"Yev", u"yevo", u"Gyevorg",
      u"ye'", u"Ye'", u"tsh", u"dzh", u"vo", u"Vo", u"ev", u"Ev", u"EV", u"ow", u"OW", u"u", u"U",
      u"kh", u"KH", u"ch'", u"C<'", u"E-", u"e:", u"R-.", u"O-", u"o!", u"g.", u"r.", u"s<",
      u"ĒēËëŽžÇçĠġČčŠšÒòṘṙǰĚěṚṛŌōƏƎŁł",
      u"\u0589\u055D\u055C\u055E\u055F\u055B\u055A\u058A\u0587",
      // Controls, typographic punctuation, other scripts.
      std::u16string(1, u'\0'), u"\u0001", u"\u007F", u"\u00A0", u"\u2026", u"\u201C", u"\u2019",
      u"\u058F", u"Жй", u"\uFEFF", u"\U0001D160",
      // Letters written with combining marks, marks alone and in either order, a Hangul syllable
      // in jamo, canonical singletons: the cuts fall between a letter and its marks.
      u"Z\u030C", u"z\u030C", u"E\u0304", u"e\u0308", u"G\u0307", u"R\u0307", u"r\u0323",
      u"O\u0300", u"C\u0327", u"J\u030C", u"j\u030C", u"L\u0337", u"\u030C", u"\u0304\u0323",
      u"\u0323\u0304", u"\u0301", u"\u0345", u"\u1100\u1161\u11A8", u"\u212B", u"\u0958",
      u"\U0001D15E\U0001D165", u"\U0001D165", u"\u0F73",
  };
  for (char16_t c = 0x20; c < 0x7F; ++c) p.push_back(std::u16string(1, c));
  for (char16_t c = 0x0531; c <= 0x0556; ++c) p.push_back(std::u16string(1, c));
  for (char16_t c = 0x0561; c <= 0x0587; ++c) p.push_back(std::u16string(1, c));
  for (char16_t c = 0x80; c <= 0xFF; ++c) p.push_back(std::u16string(1, c));
  // Armenian words where VO, ECH and YIWN meet.
  for (const char* w : {"ու", "Ու", "ՈՒ", "ոՒ", "ՈՒւ", "եւ", "Եւ", "ո՞ւր", "Ո՛ւր", "ինչո՞ւ", "ով",
                        "Երևան", "աե", "ուե"})
    p.push_back(test::u16(w));
  return p;
}

std::u16string randomText(std::mt19937& rng, const std::vector<std::u16string>& p) {
  std::u16string text;
  const int n = std::uniform_int_distribution<int>(0, 60)(rng);
  for (int i = 0; i < n; ++i) text += p[std::uniform_int_distribution<std::size_t>(0, p.size() - 1)(rng)];
  return text;
}

TEST(Stream, EqualsWholeTextForEveryPairAndEveryCut) {
  std::mt19937 rng(20261215);
  const auto p = pieces();
  for (const Pair& pair : pairs()) {
    StreamConverter stream(pair.from, pair.to);  // reused: each finish ends one text
    for (int round = 0; round < 400; ++round) {
      const std::u16string text = randomText(rng, p);
      const int maxChunk = round % 4 == 0 ? 1 : 1 + round % 13;
      std::u16string out;
      const std::size_t leftOutBefore = stream.leftOut();
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(
            0, static_cast<std::size_t>(maxChunk))(rng);  // empty pieces too
        stream.feed(std::u16string_view(text).substr(at, n), out);
        at += n;
      }
      stream.finish(out);
      std::size_t leftOut = 0;
      ASSERT_EQ(test::show(out), test::show(convert(pair.from, pair.to, text, &leftOut)))
          << pair.procedure << " on " << test::show(text);
      ASSERT_EQ(stream.leftOut() - leftOutBefore, leftOut) << pair.procedure;
    }
  }
}

TEST(Stream, BytesEqualWholeTextForEveryCut) {
  std::mt19937 rng(7);
  const auto p = pieces();
  for (const Pair& pair : pairs()) {
    for (int round = 0; round < 50; ++round) {
      std::u16string text = randomText(rng, p);
      if (isByteScheme(pair.from))
        for (char16_t& u : text) u &= 0xFF;
      std::string bytes;
      if (isByteScheme(pair.from))
        for (char16_t u : text) bytes.push_back(static_cast<char>(u));
      else
        bytes = "\xEF\xBB\xBF" + test::u8(text);
      const std::string whole = convertBytes(pair.from, pair.to, bytes);
      ByteStreamConverter stream(pair.from, pair.to);
      std::string out;
      for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 5)(rng);
        stream.feed(std::string_view(bytes).substr(at, n), out);
        at += n;
      }
      stream.finish(out);
      ASSERT_EQ(out, whole) << pair.procedure;
    }
  }
}

}  // namespace
}  // namespace hyconv
