// Text that went through the wrong eyes once, read back into what it was meant to say:
//   - ArmSCII-8 bytes that an editor took for Windows-1252 (or Latin-1) or Windows-1251 text and
//     saved as Unicode ("Ð³Û³ëï³Ý", "РіЫілпіЭ" for Հայաստան);
//   - UTF-8 bytes that a browser took for Windows-1252 or Windows-1251 and saved again as UTF-8
//     ("Õ€Õ¡ÕµÕ¡Õ½Õ¿Õ¡Õ¶");
//   - UTF-16 with a byte order mark (a word processor's "Unicode Text").
// Each character of the misread text is turned back into the byte the code page gave it (a byte
// the code page leaves undefined may stand as the C1 control of the same value, where the decoder
// kept it), and the bytes are read as they were meant. A character the code page cannot have
// written, or whose byte holds no character in ArmSCII-8, is kept as it stands. Where an earlier
// decoder lost a byte as "?", or the bytes do not make a character, the character cannot come
// back: it becomes U+FFFD and is counted as lost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hyconv::misread {

enum class Form { ArmSCII8AsCP1252, ArmSCII8AsCP1251, Utf8AsCP1252, Utf8AsCP1251, Utf16 };

// Reads one form into Unicode, fed in pieces cut anywhere. Output is the meant text in UTF-8.
class Reader {
 public:
  explicit Reader(Form form) : form_(form) {}

  // The misread text as code points, or as UTF-16 units (a surrogate pair may be cut between
  // two calls). For UTF-16 bytes, see feedUtf16.
  void put(char32_t cp, std::string& out);
  void feedUnits(std::u16string_view units, std::string& out) {
    for (const char16_t u : units) putUnit(u, out);
  }
  // UTF-16 bytes: the byte order mark (if any) at the start says the order; without one,
  // little-endian, the order of the systems that write such files.
  void feedUtf16(std::string_view bytes, std::string& out);
  // Ends the text: what is held (a cut sequence) is lost. Ready for a new text after.
  void finish(std::string& out);
  void reset() { *this = Reader(form_, lost_); }

  Form form() const { return form_; }
  std::size_t lost() const { return lost_; }
  // Input held back, in bytes at most.
  std::size_t held() const { return need_ + 4; }

 private:
  Reader(Form form, std::size_t lost) : form_(form), lost_(lost) {}
  void putByte(unsigned byte, std::string& out);
  void putUnit(char16_t unit, std::string& out);
  void loseCharacter(std::string& out);  // U+FFFD, counted
  void loseSequence(std::string& out);   // the same for the sequence being rebuilt

  Form form_;
  std::size_t lost_ = 0;
  // A UTF-8 sequence being rebuilt from bytes: the bytes still to come, what they add up to,
  // its bytes so far, and whether a byte of it was lost as "?".
  unsigned need_ = 0, length_ = 0;
  char32_t sum_ = 0;
  unsigned char first_ = 0;
  bool broken_ = false;
  // UTF-16 bytes: the order once known, a byte of a unit cut by the piece's end, and a high
  // surrogate waiting for its partner.
  bool started_ = false, bigEndian_ = false;
  int oddByte_ = -1;
  char16_t high_ = 0;
};

// The byte that `cp` stands for in the code page of `form` (Windows-1252, read also as Latin-1,
// or Windows-1251), or -1 where the code page has no such character.
int byteOf(Form form, char32_t cp);

}  // namespace hyconv::misread
