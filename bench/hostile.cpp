// Throughput on text that is not what a pair expects: CJK, Cyrillic, words of Latin letters with
// diacritics (precomposed and decomposed), and random characters of two and three UTF-8 bytes,
// beside each pair's usual text. Names pair up for bench/hostile.sh:
//   hostile/<from>-><to>/<text>/<bytes|units>
// "bytes" feeds the byte converter in 64 KiB pieces, as the command does; "units" converts the
// same text, decoded to UTF-16 beforehand, through the walk over units. Both count the text's
// UTF-8 bytes (ArmSCII-8 bytes for an ArmSCII-8 source), so their speeds compare as times do.
//
// Texts are generated here with fixed seeds, HYCONV_HOSTILE_MB megabytes each (default 12).
//   hyconv_bench_hostile [benchmark flags]
//   hyconv_bench_hostile --write TEXT FILE   writes one text (e.g. two-three) to FILE
#include <benchmark/benchmark.h>
#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "corpus.hpp"
#include "hyconv/hyconv.hpp"

namespace {

using hyconv::Scheme;

std::size_t targetBytes() {
  const char* mb = std::getenv("HYCONV_HOSTILE_MB");
  const double megabytes = mb != nullptr && std::atof(mb) > 0 ? std::atof(mb) : 12.0;
  return static_cast<std::size_t>(megabytes * 1e6);
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Well-formed UTF-8 (as every text here is) to UTF-16, and back.
std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    appendUtf8(out, c);
  }
  return out;
}

// Words of `letter()`, `minLen` to `maxLen` long, until the text reaches the target size; `gap`
// writes what follows each word (a space, punctuation, a line break).
std::string words(std::uint64_t seed, int minLen, int maxLen,
                  const std::function<char32_t(std::mt19937_64&, bool first)>& letter,
                  const std::function<void(std::mt19937_64&, std::string&)>& gap) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> length(minLen, maxLen);
  std::string out;
  const std::size_t size = targetBytes();
  while (out.size() < size) {
    const int n = length(rng);
    for (int i = 0; i < n; ++i) appendUtf8(out, letter(rng, i == 0));
    gap(rng, out);
  }
  return out;
}

double chance(std::mt19937_64& rng) { return std::uniform_real_distribution<double>(0, 1)(rng); }

std::string cjk() {
  return words(
      1, 2, 6,
      [](std::mt19937_64& rng, bool) {
        return static_cast<char32_t>(std::uniform_int_distribution<int>(0x4E00, 0x9FFF)(rng));
      },
      [](std::mt19937_64& rng, std::string& out) {
        const double r = chance(rng);
        out += r < 0.06 ? "\u3002\n" : r < 0.12 ? "\u3002" : r < 0.15 ? "\n" : " ";
      });
}

std::string cyrillic() {
  return words(
      2, 2, 10,
      [](std::mt19937_64& rng, bool first) {
        const int small = std::uniform_int_distribution<int>(0x430, 0x44F)(rng);
        return static_cast<char32_t>(first && chance(rng) < 0.15 ? small - 0x20 : small);
      },
      [](std::mt19937_64& rng, std::string& out) {
        const double r = chance(rng);
        out += r < 0.08 ? ", " : r < 0.13 ? ". " : r < 0.17 ? ".\n" : " ";
      });
}

// Every letter of Latin-1 Supplement and Latin Extended-A and -B, capital and small.
std::string diacritics() {
  return words(
      3, 2, 9,
      [](std::mt19937_64& rng, bool) {
        char32_t c;
        do c = std::uniform_int_distribution<int>(0xC0, 0x24F)(rng);
        while (c == 0xD7 || c == 0xF7);  // the multiplication and division signs
        return c;
      },
      [](std::mt19937_64& rng, std::string& out) { out += chance(rng) < 0.08 ? "\n" : " "; });
}

std::string decomposed() {
  const std::string& text = diacritics();
  utf8proc_uint8_t* nfd = utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()));
  std::string out(reinterpret_cast<const char*>(nfd));
  std::free(nfd);
  return out;
}

// Random code points from U+0080 to U+FFFF, surrogates left out, a line break after every 64.
std::string twoThree() {
  std::mt19937_64 rng(4);
  std::uniform_int_distribution<int> point(0x80, 0xFFFF - 0x800);  // with the surrogates cut out
  std::string out;
  const std::size_t size = targetBytes();
  for (int n = 1; out.size() < size; ++n) {
    const int c = point(rng);
    appendUtf8(out, static_cast<char32_t>(c < 0xD800 ? c : c + 0x800));
    if (n % 64 == 0) out += '\n';
  }
  return out;
}

// The words of Debian's Armenian word list, twelve to a line, repeated up to the target size.
std::string armenian() {
  const std::string list = hyconv::bench::wordListLines();
  if (list.empty()) return list;
  std::string out;
  const std::size_t size = targetBytes();
  while (out.size() < size) out += list;
  return out;
}

// Each text, made once. A pair's usual text is Armenian in the pair's source form: the word list
// itself, its ArmSCII-8 bytes, or its romanisation by the walk over units.
const std::string& text(std::string_view name, Scheme source = Scheme::Unicode) {
  static std::map<std::string, std::string, std::less<>> made;
  std::string key(name);
  if (name == "usual") key.append("/").append(hyconv::info(source).token);
  if (auto it = made.find(key); it != made.end()) return it->second;
  std::string t;
  if (name == "cjk") t = cjk();
  else if (name == "cyrillic") t = cyrillic();
  else if (name == "diacritics") t = diacritics();
  else if (name == "decomposed") t = decomposed();
  else if (name == "two-three") t = twoThree();
  else if (name == "usual" && source == Scheme::Unicode) t = armenian();
  else if (name == "usual" && source == Scheme::ArmSCII8)
    t = hyconv::convertBytes(Scheme::Unicode, Scheme::ArmSCII8, text("usual"));
  else if (name == "usual")
    t = toUtf8(hyconv::convert(Scheme::Unicode, source, toUtf16(text("usual"))));
  return made[key] = std::move(t);
}

void throughBytes(benchmark::State& state, hyconv::Pair pair, std::string_view name) {
  const std::string& in = text(name, pair.from);
  constexpr std::size_t kPiece = 1 << 16;
  std::string out;
  for (auto _ : state) {
    hyconv::ByteStreamConverter c(pair.from, pair.to);
    for (std::size_t at = 0; at < in.size(); at += kPiece) {
      out.clear();
      c.feed(std::string_view(in).substr(at, kPiece), out);
      benchmark::DoNotOptimize(out.data());
    }
    out.clear();
    c.finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void throughUnits(benchmark::State& state, hyconv::Pair pair, std::string_view name) {
  const std::string& in = text(name, pair.from);
  const std::u16string units = toUtf16(in);
  for (auto _ : state) {
    std::u16string out = hyconv::convert(pair.from, pair.to, units);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

bool isLatin(Scheme s) { return s != Scheme::Unicode && s != Scheme::ArmSCII8; }

void add(const hyconv::Pair& pair, std::string_view name, bool units) {
  const std::string label = "hostile/" + std::string(hyconv::info(pair.from).token) + "->" +
                            std::string(hyconv::info(pair.to).token) + "/" + std::string(name) +
                            (units ? "/units" : "/bytes");
  if (units)
    benchmark::RegisterBenchmark(label.c_str(), throughUnits, pair, name);
  else
    benchmark::RegisterBenchmark(label.c_str(), throughBytes, pair, name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
    const std::string& t = text(argv[2]);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(t.data(), static_cast<std::streamsize>(t.size()));
    return t.empty() || !out ? 1 : 0;
  }
  if (text("usual").empty()) {
    std::fprintf(stderr, "no Armenian word list at %s (Debian package myspell-hy)\n",
                 HYCONV_WORDLIST);
    return 1;
  }
  for (const hyconv::Pair& pair : hyconv::pairs()) {
    // Every reverse and every romanisation, CJK and Cyrillic beside the usual text. For an
    // ArmSCII-8 source the same bytes are read as ArmSCII-8.
    if (isLatin(pair.from) || isLatin(pair.to))
      for (std::string_view name : {"usual", "cjk", "cyrillic"}) add(pair, name, false);
    if (isLatin(pair.from))
      for (std::string_view name : {"diacritics", "decomposed"})
        for (bool units : {false, true}) add(pair, name, units);
  }
  if (const hyconv::Pair* p = hyconv::findPair(Scheme::Unicode, Scheme::ArmSCII8))
    add(*p, "two-three", false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
