// Many threads converting through every reverse pair at once, then leaving. The memos of a pair
// are made by the first converter that needs them, read and written by every thread, and freed
// with the last converter: the text must come out right in every thread, the sanitizers (ASan,
// TSan) must find nothing, and the memory held must stay bounded.
#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "hyconv/hyconv.h"
#include "hyconv/hyconv.hpp"
#include "support.hpp"

namespace {

using hyconv::Scheme;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The resident memory of this process.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

struct Job {
  int from, to;
  std::string text, expected;
};

// Every pair from a Latin scheme back to Armenian, each with a few kilobytes of real text in
// that scheme and what the walk over units makes of it.
std::vector<Job> reverseJobs() {
  const std::vector<std::u16string> words = hyconv::test::armenianWords();
  std::u16string armenian;
  for (std::size_t i = 0; i < words.size() && armenian.size() < 3000; i += 97)
    armenian += words[i] + (i % 7 == 0 ? u".\n" : u" ");
  std::vector<Job> jobs;
  for (const hyconv::Pair& p : hyconv::test::tablePairs()) {
    if (p.from == Scheme::ArmSCII8 || p.from == Scheme::Unicode) continue;
    const std::u16string latin = hyconv::convert(Scheme::Unicode, p.from, armenian);
    const std::u16string back = hyconv::convert(p.from, p.to, latin);
    std::string expected;
    if (p.to == Scheme::ArmSCII8)
      expected = hyconv::test::bytesOf(back);
    else
      expected = hyconv::test::u8(back);
    jobs.push_back({static_cast<int>(p.from), static_cast<int>(p.to), hyconv::test::u8(latin),
                    expected});
  }
  return jobs;
}

// Converts through an open converter in pieces of 700 bytes, into room left uninitialised (the
// bound is generous, and clearing it would count as memory held).
std::string convertOn(hyconv_converter* c, const std::string& text) {
  std::string out;
  std::size_t written = 0;
  const auto room = [c](std::size_t size) {
    const std::size_t bound = hyconv_max_output(c, size);
    return std::pair{std::unique_ptr<char[]>(new char[bound]), bound};
  };
  for (std::size_t at = 0; at < text.size(); at += 700) {
    const std::string piece = text.substr(at, 700);
    const auto [buffer, size] = room(piece.size());
    if (hyconv_feed(c, piece.data(), piece.size(), buffer.get(), size, &written) != HYCONV_OK)
      return "(failed)";
    out.append(buffer.get(), written);
  }
  const auto [buffer, size] = room(0);
  if (hyconv_finish(c, buffer.get(), size, &written) != HYCONV_OK) return "(failed)";
  return out.append(buffer.get(), written);
}

TEST(Threads, EveryReversePairFromManyThreadsAtOnce) {
  const std::vector<Job> jobs = reverseJobs();
  ASSERT_GE(jobs.size(), 12u);
  constexpr int kThreads = 32;
  // Two waves: the second makes the memos anew after the first freed them.
  for (int wave = 0; wave < 2; ++wave) {
    const long start = residentKiB();
    long peak = 0;
    std::barrier<> converted(kThreads + 1), closing(kThreads + 1);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        std::vector<hyconv_converter*> open(jobs.size(), nullptr);
        for (std::size_t j = 0; j < jobs.size(); ++j) {
          const Job& job = jobs[(j + static_cast<std::size_t>(t)) % jobs.size()];
          hyconv_open(job.from, job.to, 0, &open[j]);
          wrong[t] += open[j] == nullptr || convertOn(open[j], job.text) != job.expected;
        }
        converted.arrive_and_wait();  // every converter open at once
        closing.arrive_and_wait();
        for (hyconv_converter* c : open) hyconv_close(c);
      });
    converted.arrive_and_wait();
    peak = residentKiB();
    closing.arrive_and_wait();
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    const long rise = peak - start;
    std::cout << "wave " << wave << ": resident " << start << " KiB at the start, " << peak
              << " KiB with every converter open (+" << rise / 1024 << " MiB), "
              << residentKiB() << " KiB after\n";
    // The sanitizers keep memory of their own.
    if (!kSanitized) {
      EXPECT_LT(rise, 16 * 1024) << "KiB";
    }
  }
}

// A thread still converting while the process exits: nothing the library frees at exit may be in
// its way (the sanitizers report a use after free otherwise).
TEST(Threads, ConvertingWhileTheProcessExits) {
  const std::vector<Job> jobs = reverseJobs();
  std::barrier<> started(2);
  std::thread([&jobs, &started] {
    const std::vector<Job> mine = jobs;
    bool first = true;
    for (;;) {
      for (const Job& job : mine) {
        hyconv_converter* c = nullptr;
        hyconv_open(job.from, job.to, 0, &c);
        convertOn(c, job.text);
        hyconv_close(c);
        if (first) started.arrive_and_wait();
        first = false;
      }
    }
  }).detach();
  started.arrive_and_wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  SUCCEED();
}

}  // namespace
