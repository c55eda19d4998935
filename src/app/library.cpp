// The library's face: schemes, pairs, whole-text and streaming conversion.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "app/dispatch.hpp"
#include "engine/stream.hpp"
#include "engine/utf8.hpp"
#include "hyconv/hyconv.hpp"

namespace hyconv {
namespace {

constexpr std::array<SchemeInfo, kSchemeCount> kSchemes = {{
    {Scheme::ArmSCII8, "armscii8", "ArmSCII8", "ArmSCII-8", "ArmSCII-8"},
    {Scheme::Unicode, "unicode", "Unicode", "Unicode", "Unicode"},
    {Scheme::Vemor, "vemor", "Vemor", "translit vemor standart", "translit vemor standart"},
    {Scheme::HubschmannMeillet, "hubschmann-meillet", "HubschmannMeillet",
     "translit Hybschmann-Meillet", "translit Hubschmann-Meillet standart"},
    {Scheme::ISO9985, "iso9985", "ISO9985", "translit ISO 9985", "translit ISO 9985"},
    {Scheme::ISO9985RFC1345, "iso9985-rfc1345", "ISO9985RFC1345", "translit ISO 9985 (RFC1345)",
     "translit ISO 9985 (RFC1345)"},
    {Scheme::ALALC, "ala-lc", "ALALC", "translit ALA-LC", "translit ALA-LC"},
    {Scheme::ALALCRFC1345, "ala-lc-rfc1345", "ALALCRFC1345", "translit ALA-LC (RFC1345)",
     "translit ALA-LC (RFC1345)"},
    {Scheme::BGNPCGN, "bgn-pcgn", "BGNPCGN", "", "translit BGN/PCGN"},
}};

struct Alias {
  std::string_view alias;
  Scheme scheme;
};
constexpr Alias kAliases[] = {
    {"armscii-8", Scheme::ArmSCII8}, {"utf8", Scheme::Unicode},
    {"utf-8", Scheme::Unicode},      {"hm", Scheme::HubschmannMeillet},
    {"iso", Scheme::ISO9985},        {"iso-rfc1345", Scheme::ISO9985RFC1345},
    {"alalc", Scheme::ALALC},        {"alalc-rfc1345", Scheme::ALALCRFC1345},
    {"bgn", Scheme::BGNPCGN},
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const app::DispatchRow& rowOrThrow(Scheme from, Scheme to) {
  const app::DispatchRow* row = app::findRow(from, to);
  if (row == nullptr) throw NoConversion(from, to);
  return *row;
}

}  // namespace

std::span<const SchemeInfo> schemes() { return kSchemes; }

const SchemeInfo& info(Scheme scheme) { return kSchemes[static_cast<int>(scheme)]; }

std::optional<Scheme> schemeFromToken(std::string_view token) {
  for (const SchemeInfo& s : kSchemes)
    if (equalsIgnoringCase(s.token, token)) return s.scheme;
  for (const Alias& a : kAliases)
    if (equalsIgnoringCase(a.alias, token)) return a.scheme;
  return std::nullopt;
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

std::u16string convert(Scheme from, Scheme to, std::u16string_view text) {
  return engine::convertWhole(rowOrThrow(from, to).procedure, text);
}

std::string convertBytes(Scheme from, Scheme to, std::string_view bytes) {
  ByteStreamConverter converter(from, to);
  std::string out;
  converter.feed(bytes, out);
  converter.finish(out);
  return out;
}

// ---- Streaming over UTF-16 ----

struct StreamConverter::State {
  engine::Streamer streamer;
  engine::UnitBuffer buffer;
};

StreamConverter::StreamConverter(Scheme from, Scheme to)
    : state_(new State{engine::Streamer(rowOrThrow(from, to).procedure), {}}) {}
StreamConverter::~StreamConverter() = default;
StreamConverter::StreamConverter(StreamConverter&&) noexcept = default;
StreamConverter& StreamConverter::operator=(StreamConverter&&) noexcept = default;

void StreamConverter::feed(std::u16string_view chunk, std::u16string& out) {
  state_->streamer.feed(chunk, state_->buffer);
  out.append(state_->buffer.view());
  state_->buffer.clear();
}

void StreamConverter::finish(std::u16string& out) {
  state_->streamer.finish(state_->buffer);
  out.append(state_->buffer.view());
  state_->buffer.clear();
}

// ---- Streaming over bytes ----

struct ByteStreamConverter::State {
  bool bytesIn, bytesOut;
  engine::Streamer streamer;
  engine::Utf8Decoder decoder;
  engine::Utf8Encoder encoder;
  engine::UnitBuffer buffer;

  // Decodes straight into the streamer's window: one unit per ArmSCII-8 byte, or UTF-8.
  void decode(std::string_view bytes) {
    engine::UnitBuffer& window = streamer.window();
    if (!bytesIn) return decoder.decode(bytes, window);
    char16_t* w = window.claim(bytes.size());
    for (char b : bytes) *w++ = static_cast<unsigned char>(b);
    window.commit(w);
  }
  void emit(std::string& out) {
    const std::u16string_view units = buffer.view();
    if (bytesOut) {
      const std::size_t base = out.size();
      out.resize(base + units.size());
      for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] > 0xFF) throw std::logic_error("a unit beyond a byte in ArmSCII-8 output");
        out[base + i] = static_cast<char>(units[i]);
      }
    } else {
      encoder.encode(units, out);
    }
    buffer.clear();
  }
};

ByteStreamConverter::ByteStreamConverter(Scheme from, Scheme to)
    : state_(new State{isByteScheme(from), isByteScheme(to),
                       engine::Streamer(rowOrThrow(from, to).procedure), {}, {}, {}}) {}
ByteStreamConverter::~ByteStreamConverter() = default;
ByteStreamConverter::ByteStreamConverter(ByteStreamConverter&&) noexcept = default;
ByteStreamConverter& ByteStreamConverter::operator=(ByteStreamConverter&&) noexcept = default;

void ByteStreamConverter::feed(std::string_view bytes, std::string& out) {
  State& s = *state_;
  s.decode(bytes);
  s.streamer.convertReady(s.buffer);
  s.emit(out);
}

void ByteStreamConverter::finish(std::string& out) {
  State& s = *state_;
  if (!s.bytesIn) s.decoder.finish(s.streamer.window());
  s.streamer.finish(s.buffer);
  s.emit(out);
  if (!s.bytesOut) s.encoder.finish(out);
}

}  // namespace hyconv
