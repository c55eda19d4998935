// The benchmarks' real text: the words of Debian's Armenian word list (myspell-hy), twelve to a
// line.
#pragma once

#include <fstream>
#include <string>

namespace hyconv::bench {

inline std::string wordListLines() {
  std::ifstream in(HYCONV_WORDLIST);
  std::string line, text;
  std::getline(in, line);  // the count
  int onLine = 0;
  while (std::getline(in, line)) {
    const auto slash = line.find('/');
    if (slash != std::string::npos) line.resize(slash);
    if (line.empty()) continue;
    text += line;
    text += ++onLine % 12 == 0 ? "\n" : " ";
  }
  return text;
}

}  // namespace hyconv::bench
