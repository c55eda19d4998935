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
#include "encoding/misread.hpp"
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
    {Scheme::ArmSCII8AsCP1252, "armscii8-as-cp1252", "ArmSCII8AsCP1252",
     "ArmSCII-8 read as Windows-1252", "",
     "ArmSCII-8 once read as Windows-1252 or Latin-1 and saved as UTF-8, read back "
     "(\u00D0\u00B3\u00DB\u00B3\u00EB\u00EF\u00B3\u00DD)"},
    {Scheme::ArmSCII8AsCP1251, "armscii8-as-cp1251", "ArmSCII8AsCP1251",
     "ArmSCII-8 read as Windows-1251", "",
     "ArmSCII-8 once read as Windows-1251 and saved as UTF-8, read back "
     "(\u0420\u0456\u042B\u0456\u043B\u043F\u0456\u042D)"},
    {Scheme::UTF8AsCP1252, "utf8-as-cp1252", "UTF8AsCP1252", "UTF-8 read as Windows-1252", "",
     "UTF-8 once read as Windows-1252 and saved again, read back "
     "(\u00D5\u20AC\u00D5\u00A1\u00D5\u00B5\u00D5\u00A1...)"},
    {Scheme::UTF8AsCP1251, "utf8-as-cp1251", "UTF8AsCP1251", "UTF-8 read as Windows-1251", "",
     "UTF-8 once read as Windows-1251 and saved again, read back "
     "(\u0425\u0402\u0425\u040E\u0425\u00B5\u0425\u040E...)"},
    {Scheme::UTF16, "utf16", "UTF16", "UTF-16", "",
     "UTF-16 with a byte order mark, as word processors save \"Unicode Text\""},
}};
static_assert(kSchemes[kSchemeCount - 1].scheme == Scheme::UTF16,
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
    {"armscii8-as-latin1", Scheme::ArmSCII8AsCP1252},
    {"utf-16", Scheme::UTF16},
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

namespace {
// The misread sources' pairs: each to Unicode, then to every target of Unicode in dispatch
// order, after the table's rows. Their procedures' names live here.
struct PairList {
  std::vector<std::string> names;
  std::vector<Pair> pairs;
  PairList() {
    for (const app::DispatchRow& row : app::dispatchTable()) pairs.push_back(row.pair);
    std::vector<std::pair<Scheme, Scheme>> composed;
    for (const SchemeInfo& s : kSchemes) {
      if (!isMisreadSource(s.scheme)) continue;
      composed.emplace_back(s.scheme, Scheme::Unicode);
      for (const app::DispatchRow& row : app::dispatchTable())
        if (row.pair.from == Scheme::Unicode) composed.emplace_back(s.scheme, row.pair.to);
    }
    names.reserve(composed.size());  // the views below point into these strings
    for (const auto& [from, to] : composed) {
      names.push_back(std::string(info(from).name) + "To" + std::string(info(to).name));
      pairs.push_back(Pair{static_cast<int>(pairs.size()) + 1, from, to, names.back()});
    }
  }
};
// Never destroyed: a thread may still be opening a converter while the process exits.
const PairList& pairList() {
  static const PairList& list = *new PairList;
  return list;
}
}  // namespace

std::span<const Pair> pairs() { return pairList().pairs; }

const Pair* findPair(Scheme from, Scheme to) {
  requireScheme(from);
  requireScheme(to);
  for (const Pair& p : pairList().pairs)
    if (p.from == from && p.to == to) return &p;
  return nullptr;
}

NoConversion::NoConversion(Scheme from, Scheme to)
    : std::invalid_argument("no conversion from " + std::string(info(from).token) + " to " +
                            std::string(info(to).token)),
      from_(from),
      to_(to) {}

InvalidUtf8::InvalidUtf8(std::size_t offset)
    : std::runtime_error("invalid UTF-8 at byte " + std::to_string(offset)), offset_(offset) {}

std::u16string convert(Scheme from, Scheme to, std::u16string_view text, std::size_t* leftOut) {
  requireScheme(from);
  if (isMisreadSource(from)) {
    StreamConverter converter(from, to);
    std::u16string out;
    converter.feed(text, out);
    converter.finish(out);
    if (leftOut != nullptr) *leftOut = converter.leftOut();
    return out;
  }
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

// ---- Sources read through the wrong eyes once ----

misread::Form formOf(Scheme s) {
  switch (s) {
    case Scheme::ArmSCII8AsCP1252: return misread::Form::ArmSCII8AsCP1252;
    case Scheme::ArmSCII8AsCP1251: return misread::Form::ArmSCII8AsCP1251;
    case Scheme::UTF8AsCP1252: return misread::Form::Utf8AsCP1252;
    case Scheme::UTF8AsCP1251: return misread::Form::Utf8AsCP1251;
    default: return misread::Form::Utf16;
  }
}

// The pair of a misread source exists where Unicode has the target (or is it).
void requireMisreadPair(Scheme from, Scheme to) {
  requireScheme(from);
  requireScheme(to);
  if (findPair(from, to) == nullptr) throw NoConversion(from, to);
}

// The text meant, from the reader, as the text's start: a byte order mark that the misread text
// carried at its very start is a signature, dropped as the UTF-8 one is.
struct MeantStart {
  bool started = false;
  void trim(std::string& meant) {
    if (started || meant.empty()) return;
    started = true;
    if (meant.starts_with("\xEF\xBB\xBF")) meant.erase(0, 3);
  }
};

// ---- Streaming over UTF-16 ----

struct StreamConverter::State : Pipeline {
  using Pipeline::Pipeline;
  void take(std::u16string& out) {
    out.append(buffer.view());
    buffer.clear();
  }
};

// A misread source over UTF-16: its units read back into the text meant, which goes on through
// the pair from Unicode (none where the target is Unicode).
struct StreamConverter::Reading {
  misread::Reader reader;
  MeantStart start;
  std::string meant;
  std::u16string units;
  std::unique_ptr<StreamConverter> next;

  Reading(Scheme from, Scheme to) : reader(formOf(from)) {
    requireMisreadPair(from, to);
    if (to != Scheme::Unicode) next = std::make_unique<StreamConverter>(Scheme::Unicode, to);
  }
  void pass(std::u16string& out, bool atEnd) {
    start.trim(meant);
    units.clear();
    unicode::appendWellFormed(reinterpret_cast<const unsigned char*>(meant.data()), meant.size(),
                              units);
    meant.clear();
    if (!next) {
      out += units;
      return;
    }
    next->feed(units, out);
    if (atEnd) next->finish(out);
  }
  void feed(std::u16string_view chunk, std::u16string& out) {
    reader.feedUnits(chunk, meant);
    pass(out, false);
  }
  void finish(std::u16string& out) {
    reader.finish(meant);
    pass(out, true);
    start = MeantStart();
  }
  void reset() {
    reader.reset();
    start = MeantStart();
    meant.clear();
    if (next) next->reset();
  }
};

StreamConverter::StreamConverter(Scheme from, Scheme to) : from_(from), to_(to) {
  requireScheme(from);
  if (isMisreadSource(from))
    reading_ = std::make_unique<Reading>(from, to);
  else
    state_ = std::make_unique<State>(from, to);
}
StreamConverter::~StreamConverter() = default;
StreamConverter::StreamConverter(StreamConverter&&) noexcept = default;
StreamConverter& StreamConverter::operator=(StreamConverter&&) noexcept = default;

namespace {
// Makes a Reading of these arguments.
template <class Reading, class... Args>
auto maker(Args... args) {
  return [=] { return std::make_unique<Reading>(args...); };
}

// Runs `step` on a misread source's reading (made afresh after a move, from `made`); after any
// exception it drops the text and `out` is as it was.
template <class Reading, class Out, class Make, class Step>
void throughReading(std::unique_ptr<Reading>& reading, Make made, Out& out, Step step) {
  if (!reading) reading = made();
  const std::size_t before = out.size();
  try {
    step(*reading);
  } catch (...) {
    out.resize(before);
    reading->reset();
    throw;
  }
}
}  // namespace

void StreamConverter::feed(std::u16string_view chunk, std::u16string& out) {
  if (isMisreadSource(from_))
    return throughReading(reading_, maker<Reading>(from_, to_), out,
                          [&](Reading& r) { r.feed(chunk, out); });
  State& s = stateOf(state_, from_, to_);
  guarded(s, [&] {
    s.feedUnits(chunk);
    s.take(out);
  });
}

void StreamConverter::finish(std::u16string& out) {
  if (isMisreadSource(from_))
    return throughReading(reading_, maker<Reading>(from_, to_), out,
                          [&](Reading& r) { r.finish(out); });
  State& s = stateOf(state_, from_, to_);
  guarded(s, [&] {
    s.finish();
    s.take(out);
  });
}

void StreamConverter::reset() {
  if (isMisreadSource(from_)) {
    if (reading_) reading_->reset();
    return;
  }
  stateOf(state_, from_, to_).reset();
}

std::size_t StreamConverter::leftOut() const {
  if (reading_) return reading_->next ? reading_->next->leftOut() : 0;
  return state_ ? state_->leftOut : 0;
}
std::size_t StreamConverter::lost() const { return reading_ ? reading_->reader.lost() : 0; }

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

// A misread source at the byte level: the misread text's UTF-8 (or UTF-16 bytes) read back into
// the text meant, in UTF-8, which goes on through the pair from Unicode.
struct ByteStreamConverter::Reading {
  misread::Reader reader;
  unicode::Utf8Decoder decoder;  // the misread text's own UTF-8
  engine::UnitBuffer units;
  MeantStart start;
  std::string meant;
  std::unique_ptr<ByteStreamConverter> next;

  Reading(Scheme from, Scheme to, InvalidUtf8Policy policy)
      : reader(formOf(from)), decoder(policy == InvalidUtf8Policy::Replace) {
    requireMisreadPair(from, to);
    if (to != Scheme::Unicode)
      next = std::make_unique<ByteStreamConverter>(Scheme::Unicode, to, policy);
  }
  bool utf16() const { return reader.form() == misread::Form::Utf16; }
  void pass(std::string& out, bool atEnd) {
    start.trim(meant);
    if (next) {
      next->feed(meant, out);
      if (atEnd) next->finish(out);
    } else {
      out += meant;
    }
    meant.clear();
  }
  void read() {
    reader.feedUnits(units.view(), meant);
    units.clear();
  }
  void feed(std::string_view bytes, std::string& out) {
    if (utf16()) {
      reader.feedUtf16(bytes, meant);
    } else {
      decoder.decode(bytes, units);
      read();
    }
    pass(out, false);
  }
  void finish(std::string& out) {
    if (!utf16()) {
      decoder.finish(units);
      read();
    }
    reader.finish(meant);
    pass(out, true);
    start = MeantStart();
  }
  void reset() {
    reader.reset();
    decoder.reset();
    units.clear();
    meant.clear();
    start = MeantStart();
    if (next) next->reset();
  }
  // The text meant takes at most three bytes a byte read (a character of the code page, a byte
  // of UTF-16, or a lost byte, becomes U+FFFD at most), four a pair of surrogates.
  std::size_t maxMeant(std::size_t inputBytes) const {
    const std::size_t held = decoder.held() + reader.held();
    return engine::checkedMul(3, engine::checkedAdd(held, inputBytes));
  }
};

ByteStreamConverter::ByteStreamConverter(Scheme from, Scheme to, InvalidUtf8Policy policy)
    : from_(from), to_(to), policy_(policy) {
  requireScheme(from);
  if (isMisreadSource(from))
    reading_ = std::make_unique<Reading>(from, to, policy);
  else
    state_ = std::make_unique<State>(from, to, policy);
}
ByteStreamConverter::~ByteStreamConverter() = default;
ByteStreamConverter::ByteStreamConverter(ByteStreamConverter&&) noexcept = default;
ByteStreamConverter& ByteStreamConverter::operator=(ByteStreamConverter&&) noexcept = default;

ByteStreamConverter::State& ByteStreamConverter::state() {
  if (!state_) state_ = std::make_unique<State>(from_, to_, policy_);
  return *state_;
}

void ByteStreamConverter::feed(std::string_view bytes, std::string& out) {
  if (isMisreadSource(from_))
    return throughReading(reading_, maker<Reading>(from_, to_, policy_), out,
                          [&](Reading& r) { r.feed(bytes, out); });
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
  if (isMisreadSource(from_))
    return throughReading(reading_, maker<Reading>(from_, to_, policy_), out,
                          [&](Reading& r) { r.finish(out); });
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

void ByteStreamConverter::reset() {
  if (isMisreadSource(from_)) {
    if (reading_) reading_->reset();
    return;
  }
  state().reset();
}

std::size_t ByteStreamConverter::maxOutput(std::size_t inputBytes) const {
  try {
    if (isMisreadSource(from_)) {
      if (!reading_) return ByteStreamConverter(from_, to_, policy_).maxOutput(inputBytes);
      const std::size_t meant = reading_->maxMeant(inputBytes);
      // The pair from Unicode holds what it held and takes the text meant as a feed; finishing
      // ends the text meant first.
      return reading_->next ? reading_->next->maxOutput(meant) : meant;
    }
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

std::size_t ByteStreamConverter::leftOut() const {
  if (reading_) return reading_->next ? reading_->next->leftOut() : 0;
  return state_ ? state_->leftOut : 0;
}
std::size_t ByteStreamConverter::replaced() const {
  if (reading_) return reading_->decoder.replaced();
  return state_ ? state_->decoder.replaced() + state_->replacedOnBytes : 0;
}
std::size_t ByteStreamConverter::lost() const { return reading_ ? reading_->reader.lost() : 0; }

}  // namespace hyconv
