// Latin text is read in Unicode normalization form C, so that a letter typed as a base letter and
// a combining mark ("Z" U+030C) reads as its precomposed form ("Ž"). Most text is already in NFC
// and needs nothing: only the stretches around a unit that normalization could change go through
// the normalizer; everything else stays as it stands.
//
// Time stays in proportion to the text, and a stream's memory bounded, whatever the text holds.
// The text is cut into short pieces, each normalized on its own: before every character that
// nothing before it can change, which leaves the result exactly as for the whole, and before a
// character that would make more than kMostNonStarters non-starters in a row. That last cut acts
// as a combining grapheme joiner would, without inserting one: no mark moves across it, and none
// after it joins the letter before it. Text with no more than kMostNonStarters non-starters in a
// row, counted in its decomposed form (real text never comes near), is never cut there and comes
// out exactly in NFC. A run of a million marks is normalized thirty at a time, where in one piece
// the library's sort would take time in the square of its length and the run would be held
// whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "unicode/units.hpp"

namespace hyconv::unicode {

// Appends the NFC form of a whole text to `out`, cut as above. Lone surrogates are kept as they
// stand.
void appendNfc(std::u16string_view text, UnitBuffer& out);

// Whether a text is in NFC as it stands, found quickly: false may also mean "not known".
bool isNfc(std::u16string_view text);

// Whether normalization leaves a character alone wherever it stands and never reaches back across
// it: text made only of such characters is in NFC, and can be cut before any of them. Everything
// below U+0300 is, answered inline for the loops that ask it of every character; the rest from
// the table of code points.
bool isStableFromU0300(char32_t cp);
inline bool isStableCharacter(char32_t cp) { return cp < 0x300 || isStableFromU0300(cp); }

// A letter and one combining mark, the commonest stretch that normalization changes, composed
// without the normalizer: where `letter` (below U+10000) is stable with no decomposition and
// `mark` (below U+10000) a non-starter with none, NFC makes of the two their composite where they
// have one (in `composite`), else leaves both as they stand (`composite` 0); false where the two
// are not such a pair.
bool composeLetterAndMark(char32_t letter, char32_t mark, char32_t& composite);

// The largest number of units that NFC makes of one unit.
inline constexpr std::size_t kNfcMostPerUnit = 3;

// The most non-starters in a row that are normalized together.
inline constexpr int kMostNonStarters = 30;

// Where normalization cuts a text, found by reading it a character at a time from a cut (the
// text's start is one): before a stable character; before a character whose decomposition opens
// with a starter that cannot join the character before it (a singleton such as the angstrom
// sign, a Hangul vowel after anything but a leading consonant); and before one whose
// decomposition opens with non-starters that would make more than kMostNonStarters in a row.
// Whether a cut comes before a character depends only on the characters since the last cut, so
// every reader of a text finds the same cuts, however the text arrives.
class NfcCuts {
 public:
  // Whether the text is cut before `cp`, the next character; `cp` is then read. A lone surrogate
  // is read as a character of its own that nothing joins.
  bool before(char32_t cp);

 private:
  // Non-starters at the end of the text read since the last cut, in its decomposed form.
  int nonStarters_ = 0;
  // The last character read; kNone at the start and after a lone surrogate.
  static constexpr char32_t kNone = 0xFFFFFFFF;
  char32_t last_ = kNone;
};

// The cuts of a text that arrives in pieces, read once: where reading stopped, the last cut found,
// and what the cuts know of the text since then.
class NfcCutScan {
 public:
  // Reads the units of `text` from where reading stopped, all but a high surrogate at the very
  // end, whose low half may come with the next piece.
  void readOn(std::u16string_view text);
  // The last cut found (the start of the text at first): the text before it is normalized as it
  // stands, whatever follows.
  std::size_t lastCut() const { return lastCut_; }
  // The units before lastCut() were replaced by `delta` units more (or fewer) or dropped.
  void shift(std::ptrdiff_t delta) {
    read_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(read_) + delta);
    lastCut_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lastCut_) + delta);
  }
  // Starts over at `at`, a cut: text before it that is final, or a new text (0).
  void restartAt(std::size_t at) {
    read_ = lastCut_ = at;
    cuts_ = NfcCuts();
  }

 private:
  std::size_t read_ = 0;     // units before this index are read; the start of a character
  std::size_t lastCut_ = 0;  // at most read_
  NfcCuts cuts_;             // what the cuts know at read_
};

}  // namespace hyconv::unicode
