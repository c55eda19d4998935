// How Armenian a reading of a text looks. The source detector converts its input to Unicode as
// each candidate form would read it; a Weigher scores one such reading as it streams by, and
// choose() picks the reading that looks most like real Armenian, or none.
//
// A reading is a sequence of classes: the 38 letters (capital and small alike), white space,
// other marks (digits, punctuation, symbols), and letters of other scripts with broken
// characters; a run of one class other than a letter counts once. Each step from one class to
// the next is scored under a model of modern Armenian (pairs, and the triples seen in training):
// its log-probability there, and its log-probability were the same classes in no order.
//
// Readings of one input are compared by the first, with part of the second given back and a set
// amount for each letter (a reading that drops letters must not win for it), less costs for
// broken characters. Whether a reading looks Armenian at all is told by the difference of the two:
// real Armenian gains about 1.5 bits a step over letters in no order; English read back through a
// romanisation, or junk from the wrong code page, loses.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace hyconv::weigh {

// What one reading of a text shows, gathered as the reading streams by.
struct Evidence {
  std::uint64_t characters = 0;  // characters read, broken ones included
  std::uint64_t letters = 0;     // Armenian letters (a ligature counts as its letters)
  std::uint64_t steps = 0;       // steps scored from one class to the next
  std::int64_t likelihood = 0;   // the steps' log2-probability under the model, 1/kWeightScale bit
  std::int64_t chance = 0;       // the same were the classes in no order, 1/kWeightScale bit
  std::uint64_t latin = 0;       // ASCII Latin letters
  std::uint64_t foreign = 0;     // letters of other scripts, accented Latin among them
  std::uint64_t broken = 0;      // ill-formed UTF-8, U+FFFD, C1 and C0 controls but tab, CR and
                                 // LF, private use, noncharacters
  // Set by the caller, not the weigher: Armenian letters the reading took over unchanged from its
  // input. A Latin scheme's reader passes Armenian letters through, and a romanised text has
  // none: for such a candidate, the letters the input holds already (the unicode candidate's
  // count) tell against it.
  std::uint64_t kept = 0;

  // How much more likely the model makes the reading than the same classes in no order, in bits,
  // less what broken characters cost.
  double order() const;
  // The reading's score in bits, by which readings of one input are compared.
  double score() const;
  // Whether the reading looks Armenian at all: enough steps, most letters Armenian, and an order
  // clearly better than what letters in another language's order reach.
  bool armenian() const;

  bool operator==(const Evidence&) const = default;
};

inline constexpr int kWeightScale = 256;

// Scores one reading. Memory is a few words whatever the input's size; pieces may be cut
// anywhere, even inside a UTF-8 character, and give the evidence of the whole.
class Weigher {
 public:
  // A piece of the reading, UTF-8. Ill-formed bytes count as broken characters.
  void add(std::string_view utf8);
  // What has been seen so far, as if the reading ended here: an unfinished character counts as
  // broken, the open word is closed. The weigher may go on after.
  Evidence evidence() const;

 private:
  void character(std::uint32_t code, std::uint32_t kind);
  void step(int next);

  Evidence seen_;
  int previous_ = 0;           // the class of the last step, white space at the start
  int before_ = 0;             // the class before it
  std::uint32_t pending_ = 0;  // the bits of an unfinished UTF-8 character
  int needed_ = 0;             // its continuation bytes still to come
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next continuation byte
};

// The verdict over the candidates' evidence, in the order given.
struct Verdict {
  int best = -1;            // index into the candidates, or -1 for unknown
  double confidence = 0.0;  // 0 to 1: the margin over the runner-up and how Armenian the best reads
  std::vector<int> closest;  // every index, highest score first (earlier first on a tie)
};

// The candidate with the highest score among those that look Armenian; on a tie the earlier one.
// A line of 20 Armenian letters is mostly enough; under 12 steps (a word or two) never is.
Verdict choose(std::span<const Evidence> candidates);

// Whether the evidence is clear enough to stop reading early: the best looks Armenian over enough
// letters and leads every other candidate by a wide margin (a candidate with the very same
// evidence, which has read the same text so far, is no rival: the earlier one would win anyway).
bool clear(std::span<const Evidence> candidates);

}  // namespace hyconv::weigh
