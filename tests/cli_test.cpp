// The hyconv command, driven as a user drives it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hyconv/hyconv.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
  long maxRssKiB = 0;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class Cli : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("hyconv-cli-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path file(const std::string& name, const std::string& bytes) {
    spill(dir / name, bytes);
    return dir / name;
  }

  // Runs the command with `input` on standard input (or the file `stdinFile`), in `dir`.
  Result run(std::vector<std::string> args, const std::string& input = "",
             const fs::path& stdinFile = {}, bool keepOutput = true) {
    const fs::path in = stdinFile.empty() ? file(".stdin", input) : stdinFile;
    const fs::path out = keepOutput ? dir / ".stdout" : fs::path("/dev/null");
    const fs::path err = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    args.insert(args.begin(), HYCONV_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string cwd = fs::current_path();
    fs::current_path(dir);
    pid_t pid;
    const int rc = posix_spawn(&pid, HYCONV_CLI, &actions, nullptr, argv.data(), environ);
    fs::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    Result r;
    if (rc != 0) return r;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (keepOutput) r.out = slurp(out);
    r.err = slurp(err);
    r.maxRssKiB = usage.ru_maxrss;
    return r;
  }

  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename());
    return names;
  }
};

TEST_F(Cli, ConvertsStandardInputAndFiles) {
  EXPECT_EQ(run({"-f", "unicode", "-t", "armscii8"}, "Աա").out, "\xB2\xB3");
  EXPECT_EQ(run({"--from", "UNICODE", "--to", "ArmSCII8", "-"}, "Աա").out, "\xB2\xB3");
  const fs::path a = file("a.txt", "\xB2"), b = file("b.txt", "\xB3\n");
  const Result r = run({"-f", "armscii8", "-t", "unicode", a, "-", b}, "\xFD");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Աֆա\n");
}

TEST_F(Cli, EachFileIsATextOfItsOwn) {
  if (!hyconv::findPair(hyconv::Scheme::Unicode, hyconv::Scheme::Vemor))
    GTEST_SKIP() << "needs the web scheme";
  // ECH is "ye" only at a word start; the second file starts a new text.
  const fs::path a = file("a.txt", "ա"), b = file("b.txt", "ե");
  EXPECT_EQ(run({"-f", "unicode", "-t", "vemor", a, b}).out, "aye");
  EXPECT_EQ(run({"-f", "unicode", "-t", "vemor"}, "աե").out, "ae");
}

TEST_F(Cli, EmptyInputGivesEmptyOutput) {
  const Result r = run({"-f", "unicode", "-t", "armscii8"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(Cli, ByteOrderMarkIsAccepted) {
  EXPECT_EQ(run({"-f", "unicode", "-t", "armscii8"}, "\xEF\xBB\xBF\xD4\xB1").out, "\xB2");
}

TEST_F(Cli, OutputBeyondTheBmp) {
  // Characters beyond the BMP are two units; no rule takes a surrogate.
  EXPECT_EQ(run({"-f", "unicode", "-t", "armscii8"}, "a\xF0\x9F\x98\x80").out, "a");
}

TEST_F(Cli, UsageErrors) {
  struct Row {
    std::vector<std::string> args;
    const char* says;
  } rows[] = {
      {{"-f", "klingon", "-t", "unicode"}, "unknown scheme 'klingon'"},
      {{"-f", "unicode", "-t", "unicode"}, "no conversion from unicode to unicode"},
      {{"-f", "bgn-pcgn", "-t", "unicode"}, "no conversion from bgn-pcgn to unicode"},
      {{"-f", "unicode"}, "--to"},
      {{"--bogus"}, ""},
  };
  for (const Row& r : rows) {
    const Result res = run(r.args);
    EXPECT_EQ(res.status, 2) << r.says;
    EXPECT_NE(res.err.find(r.says), std::string::npos) << res.err;
    EXPECT_EQ(res.out, "");
  }
  // A pair with no conversion names what the source offers.
  EXPECT_NE(run({"-f", "unicode", "-t", "unicode"}).err.find("armscii8"), std::string::npos);
}

TEST_F(Cli, InvalidUtf8NamesFileAndOffsetAndLeavesNoFile) {
  const fs::path bad = file("bad.txt", "Աբ\xFF" "c");
  const Result r = run({"-f", "unicode", "-t", "armscii8", "-o", "out.txt", bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("byte 4"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line";
  EXPECT_EQ(leftovers(), std::vector<std::string>{"bad.txt"}) << "no output, no temporary file";
}

TEST_F(Cli, UnreadableFileIsBadInput) {
  const Result r = run({"-f", "unicode", "-t", "armscii8", "-o", "out.txt", "missing.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Cli, OutputFileIsWrittenWholeOrNotAtAll) {
  const fs::path good = file("good.txt", "Աա");
  EXPECT_EQ(run({"-f", "unicode", "-t", "armscii8", "-o", "out.bin", good}).status, 0);
  EXPECT_EQ(slurp(dir / "out.bin"), "\xB2\xB3");
  // A failed run leaves an existing output file as it was.
  const fs::path bad = file("bad.txt", "\xC3");
  EXPECT_EQ(run({"-f", "unicode", "-t", "armscii8", "-o", "out.bin", good, bad}).status, 1);
  EXPECT_EQ(slurp(dir / "out.bin"), "\xB2\xB3");
  EXPECT_EQ(leftovers().size(), 3u);
}

TEST_F(Cli, ListHelpVersion) {
  const Result list = run({"--list"});
  EXPECT_EQ(list.status, 0);
  std::size_t at = 0;
  for (const hyconv::Pair& p : hyconv::pairs()) {  // in dispatch order, with captions
    const std::size_t found = list.out.find(hyconv::info(p.to).toCaption, at);
    ASSERT_NE(found, std::string::npos) << p.procedure;
    at = found;
  }
  EXPECT_EQ(run({"--help"}).status, 0);
  EXPECT_NE(run({"--version"}).out.find("2.0"), std::string::npos);
}

// Memory stays flat whatever the input size: 48 MiB of text through a pipe-sized window.
TEST_F(Cli, ConstantMemory) {
  std::string block;
  for (int i = 0; i < 4096; ++i) block += "Երևան, Հայաստան: ";
  const fs::path big = dir / ".big";
  {
    std::ofstream out(big, std::ios::binary);
    while (static_cast<std::size_t>(out.tellp()) < (48u << 20)) out << block;
  }
  const Result r = run({"-f", "unicode", "-t", "armscii8"}, "", big, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.maxRssKiB, 16 * 1024) << "peak RSS in KiB";
}

}  // namespace
