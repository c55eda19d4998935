#include "encoding/misread.hpp"

#include <array>
#include <cstdint>

#include "encoding/armscii8_utf8.hpp"
#include "unicode/utf8.hpp"

namespace hyconv::misread {
namespace {

using unicode::appendUtf8;

// The characters of bytes 0x80-0xFF. A byte the code page leaves undefined holds the C1 control
// of the same value: decoders that keep such a byte give that control for it.
constexpr std::array<std::uint16_t, 128> kCP1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
constexpr std::array<std::uint16_t, 128> kCP1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

bool isCP1251(Form form) { return form == Form::ArmSCII8AsCP1251 || form == Form::Utf8AsCP1251; }
bool readsArmSCII8(Form form) {
  return form == Form::ArmSCII8AsCP1252 || form == Form::ArmSCII8AsCP1251;
}

constexpr char32_t kReplacement = 0xFFFD;

// Every character of both code pages lies below U+2200.
constexpr char32_t kReverseSize = 0x2200;

// By code point, the byte of the code page that gives it (0: none). C1 controls stand for their
// own byte: a byte the code page leaves undefined, kept as its control, or any byte of 0x80-0x9F
// as a Latin-1 reader decodes it; Windows-1252 is Latin-1 from 0xA0.
constexpr std::array<std::uint8_t, kReverseSize> reverseOf(
    const std::array<std::uint16_t, 128>& table, bool latin1) {
  std::array<std::uint8_t, kReverseSize> bytes{};
  for (char32_t cp = 0x80; cp < 0xA0; ++cp) bytes[cp] = static_cast<std::uint8_t>(cp);
  if (latin1)
    for (char32_t cp = 0xA0; cp < 0x100; ++cp) bytes[cp] = static_cast<std::uint8_t>(cp);
  for (int b = 0; b < 128; ++b) bytes[table[b]] = static_cast<std::uint8_t>(0x80 + b);
  return bytes;
}
constexpr auto kFromCP1252 = reverseOf(kCP1252, true);
constexpr auto kFromCP1251 = reverseOf(kCP1251, false);
}  // namespace

int byteOf(Form form, char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= kReverseSize) return -1;
  const std::uint8_t b = (isCP1251(form) ? kFromCP1251 : kFromCP1252)[cp];
  return b != 0 ? b : -1;
}

void Reader::loseCharacter(std::string& out) {
  appendUtf8(kReplacement, out);
  ++lost_;
}

void Reader::loseSequence(std::string& out) {
  need_ = length_ = 0;
  broken_ = false;
  loseCharacter(out);
}

void Reader::putByte(unsigned b, std::string& out) {
  if (need_ > 0) {
    if ((b & 0xC0) == 0x80) {
      // The second byte of a sequence is bounded: no overlong form, surrogate, or character
      // beyond U+10FFFF.
      if (length_ == 1 && !broken_) {
        const bool out_of_range = (first_ == 0xE0 && b < 0xA0) || (first_ == 0xED && b > 0x9F) ||
                                  (first_ == 0xF0 && b < 0x90) || (first_ == 0xF4 && b > 0x8F);
        if (out_of_range) {
          loseSequence(out);
          return putByte(b, out);
        }
      }
      sum_ = (sum_ << 6) | (b & 0x3F);
    } else if (b == '?') {
      broken_ = true;  // a byte an earlier decoder could not write
    } else {
      loseSequence(out);
      return putByte(b, out);
    }
    ++length_;
    if (--need_ == 0) {
      if (broken_) {
        loseSequence(out);
      } else {
        appendUtf8(sum_, out);
        length_ = 0;
      }
    }
    return;
  }
  if (b < 0x80) {
    out += static_cast<char>(b);
    return;
  }
  first_ = static_cast<unsigned char>(b);
  length_ = 1;
  if (b >= 0xC2 && b <= 0xDF) {
    need_ = 1;
    sum_ = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need_ = 2;
    sum_ = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need_ = 3;
    sum_ = b & 0x07;
  } else {
    // A continuation byte with no lead, or a byte that starts no character.
    loseSequence(out);
  }
}

void Reader::put(char32_t cp, std::string& out) {
  if (form_ == Form::Utf16) return appendUtf8(cp, out);
  const int b = byteOf(form_, cp);
  if (readsArmSCII8(form_)) {
    if (b < 0) return appendUtf8(cp, out);
    const char byte = static_cast<char>(b);
    const std::size_t before = out.size();
    appendArmSCII8AsUtf8(std::string_view(&byte, 1), out);
    // A byte that ArmSCII-8 gives no character (0x80-0x9F) was not in the text first read: the
    // character stands as it is, as one the code page cannot have written.
    if (out.size() == before) appendUtf8(cp, out);
    return;
  }
  if (b >= 0) return putByte(static_cast<unsigned>(b), out);
  // A character the code page cannot have written stands as it is, after whatever sequence it
  // cut.
  if (need_ > 0) loseSequence(out);
  appendUtf8(cp, out);
}

void Reader::putUnit(char16_t unit, std::string& out) {
  if (high_ != 0) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      put(0x10000 + ((char32_t{high_} - 0xD800) << 10) + (unit - 0xDC00), out);
      high_ = 0;
      return;
    }
    high_ = 0;
    loseCharacter(out);
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_ = unit;
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    loseCharacter(out);
  } else {
    put(unit, out);
  }
}

void Reader::feedUtf16(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const unsigned b = static_cast<unsigned char>(c);
    if (oddByte_ < 0) {
      oddByte_ = static_cast<int>(b);
      continue;
    }
    const auto first = static_cast<unsigned>(oddByte_);
    oddByte_ = -1;
    const auto unit = static_cast<char16_t>(bigEndian_ ? (first << 8 | b) : (b << 8 | first));
    if (!started_) {
      started_ = true;
      if (unit == 0xFEFF) continue;  // FF FE: little-endian, the mark dropped
      if (unit == 0xFFFE) {          // FE FF: big-endian
        bigEndian_ = true;
        continue;
      }
    }
    putUnit(unit, out);
  }
}

void Reader::finish(std::string& out) {
  if (need_ > 0) loseSequence(out);
  if (high_ != 0 || oddByte_ >= 0) loseCharacter(out);
  reset();
}

}  // namespace hyconv::misread
