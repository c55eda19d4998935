// The library's face: schemes, pairs, whole-text and streaming conversion.
#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatch.hpp"
#include "encoding/armscii8_utf8.hpp"
#include "unicode/nfc.hpp"
#include "engine/stream.hpp"
#include "unicode/utf8.hpp"
#include "engine/byte_stream.hpp"
#include "encoding/utf8_to_armscii8.hpp"
#include "simd/kernels.hpp"
#include "hyconv/hyconv.hpp"

namespace hyconv {
namespace {

constexpr std::array<SchemeInfo, kSchemeCount> kSchemes = {{
    {Scheme::ArmSCII8, "armscii8", "ArmSCII8", "ArmSCII-8", "ArmSCII-8",
     "ArmSCII-8, the 8-bit encoding of older documents and web pages, as raw bytes"},
    {Scheme::Unicode, "unicode", "Unicode", "Unicode", "Unicode",
     "Armenian in Unicode, as UTF-8"},
    {Scheme::Vemor, "vemor", "Vemor", "translit vemor standart", "translit vemor standart",
     "the informal ASCII web scheme: r is \u057C, r' is \u0580 (Yerevan, Yer'yevan)"},
    {Scheme::HubschmannMeillet, "hubschmann-meillet", "HubschmannMeillet",
     "translit Hybschmann-Meillet", "translit Hubschmann-Meillet standart",
     "H\u00FCbschmann-Meillet, the linguists' scheme, with diacritics (\u017Do\u0142ovurd)"},
    {Scheme::ISO9985, "iso9985", "ISO9985", "translit ISO 9985", "translit ISO 9985",
     "ISO 9985, with diacritics (Erewan, \u017Do\u0121ovowrd)"},
    {Scheme::ISO9985RFC1345, "iso9985-rfc1345", "ISO9985RFC1345", "translit ISO 9985 (RFC1345)",
     "translit ISO 9985 (RFC1345)", "ISO 9985 in RFC 1345 mnemonics, plain ASCII (Z<og.ovowrd)"},
    {Scheme::ALALC, "ala-lc", "ALALC", "translit ALA-LC", "translit ALA-LC",
     "ALA-LC as earlier tools wrote it: ASCII apostrophe, \".\" and \":\" swapped (Erewan)"},
    {Scheme::ALALCRFC1345, "ala-lc-rfc1345", "ALALCRFC1345", "translit ALA-LC (RFC1345)",
     "translit ALA-LC (RFC1345)", "that ALA-LC in RFC 1345 mnemonics, plain ASCII (E-jmiatsin)"},
    {Scheme::BGNPCGN, "bgn-pcgn", "BGNPCGN", "", "translit BGN/PCGN",
     "BGN/PCGN as earlier tools wrote it, ASCII, one way (Yer'evan)"},
    {Scheme::ALALC2022, "ala-lc-2022", "ALALC2022", "ALA-LC 2022", "ALA-LC 2022",
     "ALA-LC as the Library of Congress table of 2022 has it (Erevan, Khach\u02BBatryan)"},
    {Scheme::BGNPCGN1981, "bgn-pcgn-1981", "BGNPCGN1981", "", "BGN/PCGN 1981",
     "BGN/PCGN 1981 for place names, as published, one way (Yerevan, Gyumri)"},
}};
static_assert(kSchemes[kSchemeCount - 1].scheme == Scheme::BGNPCGN1981,
              "one row per scheme, in the order of the enumeration");

struct Alias {
  std::string_view alias;
  Scheme scheme;
};
constexpr Alias kAliases[] = {
    {"armscii-8", Scheme::ArmSCII8}, {"utf8", Scheme::Unicode},
    {"utf-8", Scheme::Unicode},      {"hm", Scheme::HubschmannMeillet},
    {"iso", Scheme::ISO9985},        {"iso-rfc1345", Scheme::ISO9985RFC1345},
    {"alalc", Scheme::ALALC},        {"alalc-rfc1345", Scheme::ALALCRFC1345},
    {"bgn", Scheme::BGNPCGN},        {"alalc-2022", Scheme::ALALC2022},
    {"bgn-1981", Scheme::BGNPCGN1981},
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A Scheme made from a number (a cast, a value read from a file) may name no scheme: it would
// index past the tables, so every entry point checks it first.
void requireScheme(Scheme s) {
  if (static_cast<unsigned>(s) >= static_cast<unsigned>(kSchemeCount))
    throw std::invalid_argument("hyconv: " + std::to_string(static_cast<int>(s)) +
                                " is not a scheme (0 to " + std::to_string(kSchemeCount - 1) +
                                ")");
}

const app::DispatchRow& rowOrThrow(Scheme from, Scheme to) {
  requireScheme(from);
  requireScheme(to);
  const app::DispatchRow* row = app::findRow(from, to);
  if (row == nullptr) throw NoConversion(from, to);
  return *row;
}

}  // namespace

std::span<const SchemeInfo> schemes() { return kSchemes; }

std::string_view kernelTier() { return simd::nameOf(simd::kernels().tier); }

bool hasKernelTier(std::string_view tier) {
  simd::Tier t;
  return simd::tierNamed(tier, t) && simd::available(t);
}

const SchemeInfo& info(Scheme scheme) {
  requireScheme(scheme);
  return kSchemes[static_cast<int>(scheme)];
}

std::optional<Scheme> schemeFromToken(std::string_view token) {
  for (const SchemeInfo& s : kSchemes)
    if (equalsIgnoringCase(s.token, token)) return s.scheme;
  for (const Alias& a : kAliases)
    if (equalsIgnoringCase(a.alias, token)) return a.scheme;
  return std::nullopt;
}

std::string tokenList() {
  std::string list;
  for (const SchemeInfo& s : kSchemes) {
    if (!list.empty()) list += ", ";
    list += s.token;
  }
  return list;
}

std::span<const Pair> pairs() {
  static const std::vector<Pair> list = [] {
    std::vector<Pair> v;
    for (const app::DispatchRow& row : app::dispatchTable()) v.push_back(row.pair);
    return v;
  }();
  return list;
}

const Pair* findPair(Scheme from, Scheme to) {
  requireScheme(from);
  requireScheme(to);
  const app::DispatchRow* row = app::findRow(from, to);
  return row ? &row->pair : nullptr;
}

NoConversion::NoConversion(Scheme from, Scheme to)
    : std::invalid_argument("no conversion from " + std::string(info(from).token) + " to " +
                            std::string(info(to).token)),
      from_(from),
      to_(to) {}

InvalidUtf8::InvalidUtf8(std::size_t offset)
    : std::runtime_error("invalid UTF-8 at byte " + std::to_string(offset)), offset_(offset) {}

std::u16string convert(Scheme from, Scheme to, std::u16string_view text, std::size_t* leftOut) {
  std::size_t count = 0;
  std::u16string out = app::convertWithRow(rowOrThrow(from, to), text, &count);
  if (leftOut != nullptr) *leftOut = count;
  return out;
}

std::string convertBytes(Scheme from, Scheme to, std::string_view bytes, std::size_t* leftOut) {
  ByteStreamConverter converter(from, to);
  std::string out;
  // Room for the usual result (Armenian in UTF-8 takes two bytes a letter, Latin one or two);
  // the string grows beyond it where needed. Pieces keep the working buffers small, so the peak
  // stays near the input plus the output.
  if (bytes.size() < std::numeric_limits<std::size_t>::max() / 2) out.reserve(2 * bytes.size());
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece)
    converter.feed(bytes.substr(at, kPiece), out);
  converter.finish(out);
  if (leftOut != nullptr) *leftOut = converter.leftOut();
  return out;
}

// ---- The pipeline shared by the streaming converters ----
// Units go through normalization (Latin sources only), then the streaming walk; the walk's output
// collects in `buffer` until the caller takes it.
struct Pipeline {
  Scheme from, to;
  engine::ConversionProcedure procedure;
  bool normalizes;
  engine::Streamer streamer;
  engine::UnitBuffer buffer;
  std::size_t leftOut = 0;

  Pipeline(Scheme f, Scheme t) : Pipeline(rowOrThrow(f, t)) {}
  explicit Pipeline(const app::DispatchRow& row)
      : from(row.pair.from),
        to(row.pair.to),
        procedure(row.procedure),
        normalizes(app::normalizesSource(from)),
        streamer(procedure, normalizes, row.reach) {}

  void feedUnits(std::u16string_view units) {
    streamer.window().append(units);
    convert();
  }
  void convert() {
    streamer.convertReady(buffer);
    leftOut += buffer.takeLeftOut();
  }
  void finish() {
    streamer.finish(buffer);
    leftOut += buffer.takeLeftOut();
  }
  void reset() {
    streamer.reset();
    buffer.reset();
  }
  // The most units that converting `units` more units (0: finishing) can write: every unit held
  // or fed, grown by normalization where the source is Latin.
  std::size_t maxOutputUnits(std::size_t units) const {
    const std::size_t in = engine::checkedMul(normalizes ? unicode::kNfcMostPerUnit : 1,
                                              engine::checkedAdd(streamer.held(), units));
    return engine::checkedMul(engine::kMostPerUnit, in);
  }
};

// A converter whose state was moved away makes a new one when used again.
template <class State>
State& stateOf(std::unique_ptr<State>& state, Scheme from, Scheme to) {
  if (!state) state = std::make_unique<State>(from, to);
  return *state;
}

// Runs `step`; after any exception the converter drops the text, so it is ready for a new one.
template <class State, class Step>
void guarded(State& state, Step step) {
  try {
    step();
  } catch (...) {
    state.reset();
    throw;
  }
}

// ---- Streaming over UTF-16 ----

struct StreamConverter::State : Pipeline {
  using Pipeline::Pipeline;
  void take(std::u16string& out) {
    out.append(buffer.view());
    buffer.clear();
  }
};

StreamConverter::StreamConverter(Scheme from, Scheme to)
    : from_(from), to_(to), state_(std::make_unique<State>(from, to)) {}
StreamConverter::~StreamConverter() = default;
StreamConverter::StreamConverter(StreamConverter&&) noexcept = default;
StreamConverter& StreamConverter::operator=(StreamConverter&&) noexcept = default;

void StreamConverter::feed(std::u16string_view chunk, std::u16string& out) {
  State& s = stateOf(state_, from_, to_);
  guarded(s, [&] {
    s.feedUnits(chunk);
    s.take(out);
  });
}

void StreamConverter::finish(std::u16string& out) {
  State& s = stateOf(state_, from_, to_);
  guarded(s, [&] {
    s.finish();
    s.take(out);
  });
}

void StreamConverter::reset() { stateOf(state_, from_, to_).reset(); }

std::size_t StreamConverter::leftOut() const { return state_ ? state_->leftOut : 0; }

// ---- Streaming over bytes ----

struct ByteStreamConverter::State : Pipeline {
  bool bytesIn, bytesOut;
  // ArmSCII-8 to UTF-8 reads no neighbour: each byte goes straight to its UTF-8, with no
  // UTF-16 stage and nothing held.
  bool byteToUtf8;
  unicode::Utf8Decoder decoder;
  unicode::Utf8Encoder encoder;
  std::string encoded;         // a piece's output in UTF-8, before it joins the caller's
  // A pair with a byte path goes straight from bytes to bytes while the text lets it, and falls
  // back to the walk over units (`onUnits`) at anything its byte path does not read.
  engine::ByteStream bytePath;
  bool hasBytePath;
  bool onUnits = false;
  std::size_t replacedOnBytes = 0;  // ill-formed subparts the byte path replaced
  // UTF-8 to ArmSCII-8 reads no neighbour either: characters go straight to their byte,
  // through the wide kernel where it runs and eight bytes at a time where it does not; at
  // anything ill-formed the text goes on over units.
  Utf8ToArmSCII8 utf8ToByte;
  bool hasUtf8ToByte;

  State(Scheme f, Scheme t, InvalidUtf8Policy policy)
      : Pipeline(f, t),
        bytesIn(isByteScheme(f)),
        bytesOut(isByteScheme(t)),
        byteToUtf8(f == Scheme::ArmSCII8 && t == Scheme::Unicode),
        decoder(policy == InvalidUtf8Policy::Replace),
        bytePath(rowOrThrow(f, t).bytes,
                 f == Scheme::ArmSCII8  ? engine::SourceKind::ArmSCII8
                 : f == Scheme::Unicode ? engine::SourceKind::Unicode
                                        : engine::SourceKind::Latin,
                 policy == InvalidUtf8Policy::Replace, rowOrThrow(f, t).reach),
        // From UTF-8 to a scheme whose rules read a whole word the byte path wins only where
        // the wide kernel checks the UTF-8; the romanisations whose rules read two units around
        // walk the bytes faster on every tier.
        hasBytePath(rowOrThrow(f, t).bytes != nullptr &&
                    (f != Scheme::Unicode || simd::kernels().validateUtf8 != nullptr ||
                     rowOrThrow(f, t).reach.ahead != engine::kWordReach.ahead)),
        hasUtf8ToByte(f == Scheme::Unicode && t == Scheme::ArmSCII8) {}

  // Whether the text still goes straight from bytes to bytes.
  bool onBytePath() const { return (hasBytePath || hasUtf8ToByte) && !onUnits; }

  // Converts on the pair's byte path (`atEnd`: the rest of the text); at anything the path
  // does not read, the text goes on over units from there.
  engine::Outcome onBytes(std::string_view bytes, bool atEnd, std::string& out) {
    if (hasUtf8ToByte) {
      const engine::Outcome step = atEnd ? utf8ToByte.finish(out) : utf8ToByte.feed(bytes, out);
      leftOut += utf8ToByte.takeLeftOut();
      if (step == engine::Outcome::FallBack) fallBackFromUtf8ToByte();
      return step;
    }
    const engine::Outcome step = atEnd ? bytePath.finish(out) : bytePath.feed(bytes, out);
    leftOut += bytePath.takeLeftOut();
    replacedOnBytes += bytePath.takeReplaced();
    if (step == engine::Outcome::FallBack) fallBack();
    return step;
  }

  // Takes the text over from the UTF-8 to ArmSCII-8 byte path. That rule list looks back only
  // from a low surrogate to a high one, and the decoder writes a pair whole, so the walk needs no
  // history.
  void fallBackFromUtf8ToByte() {
    if (utf8ToByte.started()) decoder.resumeAt(utf8ToByte.pendingOffset());
    const std::string pending(utf8ToByte.pending());
    utf8ToByte.reset();
    onUnits = true;
    decode(pending);
  }

  // Takes the text over from the byte path: its last characters converted become the walk's
  // history, and the bytes not yet converted go through the decoder, which counts offsets from
  // where they stand.
  void fallBack() {
    const std::string_view history = bytePath.history();
    std::u16string units;
    if (bytesIn) {
      units.assign(history.begin(), history.end());
      for (char16_t& u : units) u = static_cast<unsigned char>(u);
    } else {
      unicode::appendWellFormed(reinterpret_cast<const unsigned char*>(history.data()),
                                history.size(), units);
    }
    streamer.resume(units);
    if (bytePath.started()) decoder.resumeAt(bytePath.pendingOffset());
    const std::string pending(bytePath.pending());
    bytePath.reset();
    onUnits = true;
    decode(pending);
  }

  // One unit per ArmSCII-8 byte, or UTF-8 decoded, straight into the walk's window.
  void decode(std::string_view bytes) {
    engine::UnitBuffer& window = streamer.window();
    if (bytesIn) {
      char16_t* w = window.claim(bytes.size());
      for (char b : bytes) *w++ = static_cast<unsigned char>(b);
      window.commit(w);
    } else {
      decoder.decode(bytes, window);
    }
  }
  void emit(std::string& out) {
    const std::u16string_view units = buffer.view();
    if (bytesOut) {
      const std::size_t base = out.size();
      out.resize(engine::checkedAdd(base, units.size()));
      for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] > 0xFF) throw std::logic_error("a unit beyond a byte in ArmSCII-8 output");
        out[base + i] = static_cast<char>(units[i]);
      }
    } else {
      // Encoding makes room for the worst case (three bytes a unit). Where the caller's string
      // lacks that room, the piece is encoded aside first, so that the string grows only by
      // what the text needs.
      if (out.capacity() - out.size() >= 3 * units.size() + 4) {
        encoder.encode(units, out);
      } else {
        encoded.clear();
        encoder.encode(units, encoded);
        out.append(encoded);
        if (encoded.capacity() > (std::size_t{1} << 20)) std::string().swap(encoded);
      }
    }
    buffer.clear();
  }
  void reset() {
    Pipeline::reset();
    decoder.reset();
    encoder = unicode::Utf8Encoder();
    bytePath.reset();
    utf8ToByte.reset();
    onUnits = false;
  }
};

ByteStreamConverter::ByteStreamConverter(Scheme from, Scheme to, InvalidUtf8Policy policy)
    : from_(from), to_(to), policy_(policy), state_(std::make_unique<State>(from, to, policy)) {}
ByteStreamConverter::~ByteStreamConverter() = default;
ByteStreamConverter::ByteStreamConverter(ByteStreamConverter&&) noexcept = default;
ByteStreamConverter& ByteStreamConverter::operator=(ByteStreamConverter&&) noexcept = default;

ByteStreamConverter::State& ByteStreamConverter::state() {
  if (!state_) state_ = std::make_unique<State>(from_, to_, policy_);
  return *state_;
}

void ByteStreamConverter::feed(std::string_view bytes, std::string& out) {
  State& s = state();
  const std::size_t before = out.size();
  try {
    if (s.byteToUtf8) return appendArmSCII8AsUtf8(bytes, out);
    if (s.onBytePath()) {
      if (s.onBytes(bytes, false, out) == engine::Outcome::Converted) return;
      // Fell back: what the byte path had not converted is in the walk's window.
    } else {
      s.decode(bytes);
    }
    s.convert();
    s.emit(out);
  } catch (...) {
    out.resize(before);  // nothing of a failed piece
    s.reset();
    throw;
  }
}

void ByteStreamConverter::finish(std::string& out) {
  State& s = state();
  const std::size_t before = out.size();
  try {
    if (s.onBytePath() && s.onBytes({}, true, out) == engine::Outcome::Converted) {
      s.reset();
      return;
    }
    if (!s.bytesIn) s.decoder.finish(s.streamer.window());
    s.finish();
    s.emit(out);
    if (!s.bytesOut) s.encoder.finish(out);
    s.reset();
  } catch (...) {
    out.resize(before);
    s.reset();
    throw;
  }
}

void ByteStreamConverter::reset() { state().reset(); }

std::size_t ByteStreamConverter::maxOutput(std::size_t inputBytes) const {
  try {
    const State* s = state_.get();
    if (from_ == Scheme::ArmSCII8 && to_ == Scheme::Unicode)
      return engine::checkedAdd(engine::checkedMul(kArmSCII8Utf8MostPerByte, inputBytes), 1);
    // Every byte held or fed becomes at most one unit (a four-byte sequence two).
    const std::size_t held =
        s ? s->decoder.held() + s->bytePath.held() + s->utf8ToByte.held() : 0;
    const std::size_t units = engine::checkedAdd(held, inputBytes);
    const std::size_t out = s ? s->maxOutputUnits(units)
                              : engine::checkedMul(engine::kMostPerUnit * unicode::kNfcMostPerUnit,
                                                   units);
    // UTF-8 takes at most three bytes a unit (four for a surrogate pair), plus a high surrogate
    // held from the last piece; ArmSCII-8 one byte a unit.
    const bool bytesOut = isByteScheme(to_);
    return bytesOut ? out : engine::checkedAdd(engine::checkedMul(3, out), 4);
  } catch (const std::length_error&) {
    return std::numeric_limits<std::size_t>::max();
  }
}

std::size_t ByteStreamConverter::leftOut() const { return state_ ? state_->leftOut : 0; }
std::size_t ByteStreamConverter::replaced() const {
  return state_ ? state_->decoder.replaced() + state_->replacedOnBytes : 0;
}

}  // namespace hyconv
