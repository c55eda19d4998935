// A small driver of the weigher for tools/detect/evaluate.py, built apart from the project:
//
//   g++ -std=c++20 -O2 -I src tools/detect/weigh_main.cpp src/detect/weigh.cpp -o weigh_main
//
//   weigh_main FILE...      the evidence of each file's bytes taken as a reading
//   weigh_main --batch [--kept FIRST]
//                           verdicts over groups of readings from standard input: each group is
//                           a line with the count of readings, then for each a line with its
//                           length in bytes and the bytes; one line out for each group:
//                           "best confidence clear", then for each reading its score, order,
//                           steps, letters, latin, foreign and broken; with --kept FIRST, the
//                           readings from FIRST on are a Latin scheme's, kept the first's letters
//   weigh_main --speed FILE how fast one weigher reads the file, in MB/s
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "detect/weigh.hpp"

using hyconv::weigh::Evidence;
using hyconv::weigh::Weigher;

namespace {

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int batch(int keptFrom) {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const int count = std::stoi(line);
    std::vector<Evidence> seen;
    for (int i = 0; i < count; ++i) {
      std::getline(std::cin, line);
      std::string bytes(std::stoul(line), '\0');
      std::cin.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      Weigher w;
      w.add(bytes);
      seen.push_back(w.evidence());
    }
    if (keptFrom > 0)
      for (int i = keptFrom; i < count; ++i) seen[i].kept = seen[0].letters;
    const auto v = hyconv::weigh::choose(seen);
    std::printf("%d %.4f %d", v.best, v.confidence, hyconv::weigh::clear(seen) ? 1 : 0);
    for (const auto& e : seen)
      std::printf(" %.3f %.3f %llu %llu %llu %llu %llu", e.score(), e.order(),
                  static_cast<unsigned long long>(e.steps),
                  static_cast<unsigned long long>(e.letters),
                  static_cast<unsigned long long>(e.latin),
                  static_cast<unsigned long long>(e.foreign),
                  static_cast<unsigned long long>(e.broken));
    std::printf("\n");
  }
  return 0;
}

int speed(const char* path) {
  const std::string text = slurp(path);
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    Weigher w;
    w.add(text);
    volatile auto steps = w.evidence().steps;
    (void)steps;
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
  }
  std::printf("%zu bytes: %.0f MB/s\n", text.size(), static_cast<double>(text.size()) / best / 1e6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--batch")
    return batch(argc > 3 && std::string(argv[2]) == "--kept" ? std::stoi(argv[3]) : 0);
  if (argc > 2 && std::string(argv[1]) == "--speed") return speed(argv[2]);
  for (int i = 1; i < argc; ++i) {
    Weigher w;
    w.add(slurp(argv[i]));
    const Evidence e = w.evidence();
    std::printf("%s: score %.1f bits, order %.1f bits, %llu steps, %llu letters, %llu latin, "
                "%llu foreign, %llu broken, %s\n",
                argv[i], e.score(), e.order(), static_cast<unsigned long long>(e.steps),
                static_cast<unsigned long long>(e.letters),
                static_cast<unsigned long long>(e.latin),
                static_cast<unsigned long long>(e.foreign),
                static_cast<unsigned long long>(e.broken), e.armenian() ? "armenian" : "not");
  }
  return 0;
}
