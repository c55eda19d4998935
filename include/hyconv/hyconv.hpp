// hyconv: Armenian text between ArmSCII-8, Unicode and nine Latin transliteration schemes.
//
// Text is UTF-16 throughout the core: ArmSCII-8 text is held as units 0x00-0xFF whose values are
// the byte values. The byte-level functions take and give ArmSCII-8 as raw bytes and every other
// form as UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Everything declared here is the shared library's interface; the rest of the library is hidden.
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

namespace hyconv {

inline constexpr std::string_view kVersion = "2.0.0";

// The kernels in use: the instruction set whose loops convert the plain stretches of a text,
// "avx512" or "scalar" (the portable loops), chosen once from the processor. HYCONV_KERNELS in
// the environment (auto, or a tier's name) asks for one; a tier the processor lacks gives the
// best it has. Every tier gives the same text.
std::string_view kernelTier();
// Whether this processor (and this build) has a tier's kernels; false for an unknown name.
bool hasKernelTier(std::string_view tier);

enum class Scheme {
  ArmSCII8,
  Unicode,
  Vemor,
  HubschmannMeillet,
  ISO9985,
  ISO9985RFC1345,
  ALALC,
  ALALCRFC1345,
  BGNPCGN,
  // Beside the window's nine: the schemes that follow today's published tables.
  ALALC2022,
  BGNPCGN1981,
  // Sources only: text that went through the wrong eyes once, read back into what it was meant
  // to say, and UTF-16. Each converts to Unicode and to every target of Unicode.
  ArmSCII8AsCP1252,  // ArmSCII-8 bytes read as Windows-1252 (or Latin-1) text, saved as UTF-8
  ArmSCII8AsCP1251,  // ArmSCII-8 bytes read as Windows-1251 text, saved as UTF-8
  UTF8AsCP1252,      // UTF-8 bytes read as Windows-1252 text, saved again as UTF-8
  UTF8AsCP1251,      // UTF-8 bytes read as Windows-1251 text, saved again as UTF-8
  UTF16,             // UTF-16 with a byte order mark (little-endian without one)
};
inline constexpr int kSchemeCount = 16;

// Whether a scheme is one of those sources.
constexpr bool isMisreadSource(Scheme s) {
  return s == Scheme::ArmSCII8AsCP1252 || s == Scheme::ArmSCII8AsCP1251 ||
         s == Scheme::UTF8AsCP1252 || s == Scheme::UTF8AsCP1251 || s == Scheme::UTF16;
}
// Every function and constructor that takes a Scheme throws std::invalid_argument for a value
// outside the enumeration (a cast from a number that names no scheme).

struct SchemeInfo {
  Scheme scheme;
  std::string_view token;        // command-line name, e.g. "iso9985-rfc1345"
  std::string_view name;         // as in procedure names, e.g. "ISO9985RFC1345"
  std::string_view fromCaption;  // caption of its "From" menu item; empty if it is never a source
  std::string_view toCaption;    // caption of its "To" menu item
  std::string_view description;  // one line for lists and help, with an example
};

// The schemes, in the order of the enumeration.
std::span<const SchemeInfo> schemes();
const SchemeInfo& info(Scheme scheme);
// Looks a scheme up by its token or a short alias, ignoring case.
std::optional<Scheme> schemeFromToken(std::string_view token);
// The tokens, in the order of the enumeration, joined by ", ": for messages.
std::string tokenList();
// ArmSCII-8 is the one side held as bytes; every other side is UTF-8 at the byte level.
constexpr bool isByteScheme(Scheme s) { return s == Scheme::ArmSCII8; }

// One conversion pair, as the "Go!" command lists them.
struct Pair {
  int order;                   // 1-based position in the dispatch order
  Scheme from;
  Scheme to;
  std::string_view procedure;  // e.g. "UnicodeToISO9985"
};

// The pairs that have a conversion, in dispatch order.
std::span<const Pair> pairs();
const Pair* findPair(Scheme from, Scheme to);

// Thrown for a (from, to) pair that has no conversion.
class NoConversion : public std::invalid_argument {
 public:
  NoConversion(Scheme from, Scheme to);
  Scheme from() const { return from_; }
  Scheme to() const { return to_; }

 private:
  Scheme from_, to_;
};

// Thrown for byte input that is not UTF-8. `offset` counts bytes from the start of the input
// given to the converter and points at the first byte of the bad sequence.
class InvalidUtf8 : public std::runtime_error {
 public:
  explicit InvalidUtf8(std::size_t offset);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// Text that the target cannot hold. Every character that reaches an ArmSCII-8 target without an
// ArmSCII-8 code is left out and counted (a surrogate pair counts once). Every other target holds
// every character.
//
// Whole-text conversion of UTF-16 text. With `leftOut`, the count of characters left out is
// stored there.
std::u16string convert(Scheme from, Scheme to, std::u16string_view text,
                       std::size_t* leftOut = nullptr);

// What the byte-level faces do with input that is not UTF-8.
enum class InvalidUtf8Policy {
  Stop,     // throw InvalidUtf8 (the default)
  Replace,  // write U+FFFD for each ill-formed sequence, count it, and go on
};

// Whole-text conversion at the byte level (ArmSCII-8 bytes or UTF-8). A UTF-8 byte order mark at
// the very start is an encoding signature and is dropped. With `leftOut`, the count of characters
// left out is stored there.
std::string convertBytes(Scheme from, Scheme to, std::string_view bytes,
                         std::size_t* leftOut = nullptr);

// Converts a text fed in pieces. The output equals the whole-text conversion, unit for unit,
// however the input is cut.
//
// After any exception (from feed, finish or memory running out) the converter has dropped the
// text it was converting and is ready for a new one, exactly as if newly made (its counts stay).
// A moved-from converter is usable too: it starts afresh, with the same pair.
class StreamConverter {
 public:
  StreamConverter(Scheme from, Scheme to);  // throws NoConversion
  ~StreamConverter();
  StreamConverter(StreamConverter&&) noexcept;
  StreamConverter& operator=(StreamConverter&&) noexcept;

  // Appends to `out` what can be converted so far.
  void feed(std::u16string_view chunk, std::u16string& out);
  // Ends the text and appends the rest. The converter is then ready for a new text.
  void finish(std::u16string& out);
  // Drops the text being converted, if any: the next feed starts a new text. The counts stay.
  void reset();
  // Characters left out (see above) since the converter was made.
  std::size_t leftOut() const;
  // Characters of a misread source that could not come back (written as U+FFFD) since the
  // converter was made: a byte an earlier decoder lost as "?", bytes that make no character.
  std::size_t lost() const;

 private:
  struct State;
  struct Reading;  // a misread source, read back before the pair from Unicode
  Scheme from_, to_;
  std::unique_ptr<State> state_;
  std::unique_ptr<Reading> reading_;
};

// The same at the byte level: ArmSCII-8 bytes or UTF-8 in, ArmSCII-8 bytes or UTF-8 out.
// The same guarantees hold after an exception and for a moved-from converter.
class ByteStreamConverter {
 public:
  // throws NoConversion
  ByteStreamConverter(Scheme from, Scheme to,
                      InvalidUtf8Policy policy = InvalidUtf8Policy::Stop);
  ~ByteStreamConverter();
  ByteStreamConverter(ByteStreamConverter&&) noexcept;
  ByteStreamConverter& operator=(ByteStreamConverter&&) noexcept;

  // Throws InvalidUtf8 on a bad sequence (under the Stop policy); the offset counts from the
  // first byte of the text. Nothing of the bad piece is written to `out`.
  void feed(std::string_view bytes, std::string& out);
  // Throws InvalidUtf8 when the input ends inside a sequence (under the Stop policy).
  void finish(std::string& out);
  // Drops the text being converted, if any: the next feed starts a new text. The counts stay.
  void reset();
  // The most bytes that the next feed of `inputBytes` bytes (or, with 0, finish) can append,
  // given what the converter holds; SIZE_MAX when that does not fit in a size_t.
  std::size_t maxOutput(std::size_t inputBytes) const;
  // Characters left out (see above) since the converter was made.
  std::size_t leftOut() const;
  // Ill-formed sequences replaced by U+FFFD (Replace policy) since the converter was made.
  std::size_t replaced() const;
  // Characters of a misread source that could not come back, as StreamConverter::lost.
  std::size_t lost() const;

 private:
  struct State;
  struct Reading;
  State& state();
  Scheme from_, to_;
  InvalidUtf8Policy policy_;
  std::unique_ptr<State> state_;
  std::unique_ptr<Reading> reading_;
};

// ---- What is this file? ----
// The source an input reads as: each candidate source (unicode, armscii8, the misread forms,
// utf16, and the Latin schemes that read back to Unicode) converts the bytes to Unicode, and each
// reading is weighed by letter statistics of modern Armenian. The reading that looks most like
// real Armenian wins; where none looks Armenian enough (English prose, binary data, too little
// text), the answer is unknown.
struct Detection {
  std::optional<Scheme> scheme;  // the source it reads as; none: unknown
  double confidence = 0.0;       // 0 to 1
  std::vector<Scheme> closest;   // the candidates, those that read most like Armenian first
  // The scheme's token, or "unknown".
  std::string_view token() const;
};

// The candidate sources, in the order in which a tie goes to the earlier.
std::span<const Scheme> detectable();

// Detects a whole input, as bytes (a file's content).
Detection detect(std::string_view bytes);

// The same, fed in pieces: memory stays flat whatever the input's size.
class Detector {
 public:
  Detector();
  ~Detector();
  Detector(Detector&&) noexcept;
  Detector& operator=(Detector&&) noexcept;

  void feed(std::string_view bytes);
  // What the input fed so far reads as (a few bytes each reading holds back are not weighed).
  Detection result() const;
  // Ends the input: what it reads as, all of it weighed. The detector then starts a new input.
  Detection finish();
  // Whether the evidence so far is clear enough to stop reading.
  bool clear() const;
  // Whether what was fed settles the input's source: its first MiB, or at least 256 KiB once
  // the evidence is clear. -f auto decides there and converts the rest without weighing it.
  bool settled() const;
  // Starts a new input.
  void reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace hyconv

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif
