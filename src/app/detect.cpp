// The library's source detector: every candidate reads the input into Unicode as it streams by,
// and each reading is weighed (detect/weigh.hpp).
#include <array>
#include <cstdint>
#include <string>

#include "detect/weigh.hpp"
#include "hyconv/hyconv.hpp"

namespace hyconv {
namespace {

// Unicode first, so that a text that reads the same through another source (Armenian letters
// copied by a Latin scheme's reverse) is Unicode; the older forms before the ones that misread
// them; the Latin schemes last, in the order of the enumeration.
constexpr std::array kCandidates = {
    Scheme::Unicode,          Scheme::ArmSCII8,       Scheme::UTF16,
    Scheme::ArmSCII8AsCP1252, Scheme::ArmSCII8AsCP1251, Scheme::UTF8AsCP1252,
    Scheme::UTF8AsCP1251,     Scheme::Vemor,          Scheme::HubschmannMeillet,
    Scheme::ISO9985,          Scheme::ISO9985RFC1345, Scheme::ALALC,
    Scheme::ALALCRFC1345,     Scheme::ALALC2022,
};

// Pieces of a reading are weighed and dropped: memory stays that of the converters.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// How much of an input settles its source: all of its first MiB, or less once the evidence is
// clear, but not before a few pieces.
constexpr std::uint64_t kSettledAt = std::uint64_t{1} << 20;
constexpr std::uint64_t kClearFrom = 4 * kPiece;

}  // namespace

std::span<const Scheme> detectable() { return kCandidates; }

std::string_view Detection::token() const {
  return scheme ? info(*scheme).token : std::string_view("unknown");
}

static_assert(kCandidates[0] == Scheme::Unicode, "the bytes as they are come first");

struct Detector::State {
  struct Reading {
    Scheme scheme;
    std::unique_ptr<ByteStreamConverter> converter;  // none for Unicode: its bytes are its reading
    weigh::Weigher weigher;
    std::string out;
    // A Latin scheme's reading romanised again: where the scheme wrote the text, the round trip
    // gives it back; another scheme's text comes back otherwise (letters it reads past, ' for ʻ,
    // "." for ":"). What differs is counted against the reading, as broken characters: the
    // bytes of the input less those of the round trip, by value.
    std::unique_ptr<ByteStreamConverter> back;
    std::string again;
    std::array<std::int64_t, 256> balance{};
  };
  std::vector<Reading> readings;
  std::uint64_t fed = 0;  // bytes of the input so far

  static bool isLatin(Scheme s) {
    return s != Scheme::Unicode && s != Scheme::ArmSCII8 && !isMisreadSource(s);
  }
  State() {
    for (const Scheme s : kCandidates) {
      Reading r{s, nullptr, {}, {}, nullptr, {}, {}};
      if (s != Scheme::Unicode)
        r.converter = std::make_unique<ByteStreamConverter>(s, Scheme::Unicode,
                                                            InvalidUtf8Policy::Replace);
      if (isLatin(s))
        r.back = std::make_unique<ByteStreamConverter>(Scheme::Unicode, s,
                                                       InvalidUtf8Policy::Replace);
      readings.push_back(std::move(r));
    }
  }
  void weigh(Reading& r, std::string_view bytes, bool atEnd) {
    r.out.clear();
    if (atEnd)
      r.converter->finish(r.out);
    else
      r.converter->feed(bytes, r.out);
    r.weigher.add(r.out);
    if (!r.back) return;
    for (const char c : bytes) ++r.balance[static_cast<unsigned char>(c)];
    r.again.clear();
    r.back->feed(r.out, r.again);
    if (atEnd) r.back->finish(r.again);
    for (const char c : r.again) --r.balance[static_cast<unsigned char>(c)];
  }
  void feed(std::string_view bytes) {
    fed += bytes.size();
    for (Reading& r : readings) {
      if (r.converter)
        weigh(r, bytes, false);
      else
        r.weigher.add(bytes);
    }
  }
  void finish() {
    for (Reading& r : readings)
      if (r.converter) weigh(r, {}, true);
  }
  // The evidence as if the input ended here: each converter's held bytes are not yet read.
  // Two forms cannot hold text that reads as Armenian as it stands, and are no candidates where
  // it does (their readings copy its Armenian letters and would win by the few other letters
  // they turn into Armenian ones):
  // - a romanisation is Latin text: not where the bytes hold more Armenian letters than Latin;
  // - a misread text holds no Armenian letter: not where the bytes read as Armenian.
  std::vector<weigh::Evidence> evidence() const {
    std::vector<weigh::Evidence> all;
    for (const Reading& r : readings) {
      weigh::Evidence e = r.weigher.evidence();
      for (const std::int64_t d : r.balance) e.broken += static_cast<std::uint64_t>(d < 0 ? -d : d);
      all.push_back(e);
    }
    const weigh::Evidence asIs = all.front();  // Unicode
    const bool armenianAsIs = asIs.armenian();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Scheme s = readings[i].scheme;
      if ((isLatin(s) && asIs.letters > asIs.latin) ||
          (armenianAsIs && isMisreadSource(s) && s != Scheme::UTF16))
        all[i] = weigh::Evidence{};
    }
    return all;
  }
};

Detector::Detector() : state_(std::make_unique<State>()) {}
Detector::~Detector() = default;
Detector::Detector(Detector&&) noexcept = default;
Detector& Detector::operator=(Detector&&) noexcept = default;

void Detector::feed(std::string_view bytes) {
  if (!state_) state_ = std::make_unique<State>();
  try {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
      state_->feed(bytes.substr(at, kPiece));
  } catch (...) {
    reset();  // memory ran out: the input starts again
    throw;
  }
}

Detection Detector::result() const {
  Detection d;
  if (!state_) return d;
  const weigh::Verdict v = weigh::choose(state_->evidence());
  const auto schemeAt = [](int k) { return kCandidates[static_cast<std::size_t>(k)]; };
  if (v.best >= 0) d.scheme = schemeAt(v.best);
  d.confidence = v.confidence;
  for (const int k : v.closest) d.closest.push_back(schemeAt(k));
  return d;
}

Detection Detector::finish() {
  if (!state_) state_ = std::make_unique<State>();
  state_->finish();
  Detection d = result();
  reset();
  return d;
}

bool Detector::clear() const {
  return state_ && weigh::clear(state_->evidence());
}

bool Detector::settled() const {
  return state_ && (state_->fed >= kSettledAt || (state_->fed >= kClearFrom && clear()));
}

void Detector::reset() { state_ = std::make_unique<State>(); }

Detection detect(std::string_view bytes) {
  Detector d;
  d.feed(bytes);
  return d.finish();
}

}  // namespace hyconv
