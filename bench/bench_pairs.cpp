// Throughput of every conversion pair on real Armenian text: the words of Debian's Armenian word
// list, one line of words after another. Each pair reads the corpus in its own source form: the
// ArmSCII-8 bytes, the Unicode text, or the text as the scheme romanises it. Bytes per second are
// input bytes at the byte level (ArmSCII-8 bytes or UTF-8), as the command reads them.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include "corpus.hpp"
#include "hyconv/hyconv.hpp"

namespace {

std::string corpus() { return hyconv::bench::wordListLines(); }

// The corpus in the source form of each scheme, made once.
const std::string& sourceText(hyconv::Scheme s) {
  static std::map<hyconv::Scheme, std::string> forms;
  auto it = forms.find(s);
  if (it != forms.end()) return it->second;
  static const std::string unicode = corpus();
  return forms[s] = s == hyconv::Scheme::Unicode
                        ? unicode
                        : hyconv::convertBytes(hyconv::Scheme::Unicode, s, unicode);
}

void convertPair(benchmark::State& state, hyconv::Pair pair) {
  const std::string& in = sourceText(pair.from);
  std::string out;
  for (auto _ : state) {
    out.clear();
    hyconv::ByteStreamConverter c(pair.from, pair.to);
    c.feed(in, out);
    c.finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (sourceText(hyconv::Scheme::Unicode).empty()) {
    std::fprintf(stderr, "no Armenian word list at %s (Debian package myspell-hy)\n",
                 HYCONV_WORDLIST);
    return 1;
  }
  for (const hyconv::Pair& pair : hyconv::pairs()) {
    // Reverse pairs need a romanisation of the corpus; every scheme that is a source has one.
    if (pair.from != hyconv::Scheme::Unicode && !hyconv::findPair(hyconv::Scheme::Unicode, pair.from))
      continue;
    benchmark::RegisterBenchmark(std::string(pair.procedure).c_str(), convertPair, pair)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
