// The hyconv command, driven as a user drives it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "hyconv/hyconv.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using hyconv::Scheme;

// What the library gives for a whole text, to compare the command with.
std::string converted(Scheme from, Scheme to, std::string_view text) {
  return hyconv::convertBytes(from, to, text);
}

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

  // Runs `args` (the program first) in `dir` with `in` as standard input; standard output (unless
  // dropped) and standard error are kept.
  Result spawn(std::vector<std::string> args, const fs::path& in, bool keepOutput = true) {
    const fs::path out = keepOutput ? dir / ".stdout" : fs::path("/dev/null");
    const fs::path err = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string cwd = fs::current_path();
    fs::current_path(dir);
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

  // Runs the command with `input` on standard input (or the file `stdinFile`), in `dir`.
  Result run(std::vector<std::string> args, const std::string& input = "",
             const fs::path& stdinFile = {}, bool keepOutput = true) {
    args.insert(args.begin(), HYCONV_CLI);
    return spawn(args, stdinFile.empty() ? file(".stdin", input) : stdinFile, keepOutput);
  }

  // Runs a shell script in `dir` with the command as $HYCONV, for what an argument list cannot
  // say: closed descriptors, resource limits.
  Result shell(const std::string& script, const std::string& input = "") {
    setenv("HYCONV", HYCONV_CLI, 1);
    return spawn({"/bin/sh", "-c", script}, file(".stdin", input));
  }

  // What is in `dir` besides the files of the harness, hidden ones included.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename();
      if (name != ".stdin" && name != ".stdout" && name != ".stderr" && name != ".big")
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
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
      {{"--bogus"}, "--bogus"},
      {{"-f"}, "-f"},
      {{"-f", "unicode", "-t", "iso9985", "-o", ""}, "output file name is empty"},
  };
  for (const Row& r : rows) {
    const Result res = run(r.args, "Երևան");
    EXPECT_EQ(res.status, 2) << r.says;
    EXPECT_NE(res.err.find(r.says), std::string::npos) << res.err;
    // One line, ours, pointing to the help: the parser's own errors too.
    EXPECT_EQ(res.err.rfind("hyconv: ", 0), 0u) << res.err;
    EXPECT_TRUE(res.err.ends_with(" (try --help)\n")) << res.err;
    EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err;
    EXPECT_EQ(res.out, "");
    EXPECT_TRUE(leftovers().empty()) << r.says << ": " << leftovers().front();
  }
  // A pair with no conversion names what the source offers.
  EXPECT_NE(run({"-f", "unicode", "-t", "unicode"}).err.find("armscii8"), std::string::npos);
}

TEST_F(Cli, InvalidUtf8NamesFileAndOffsetAndLeavesNoFile) {
  // The offset counts from the start of the file, not of the run.
  const fs::path good = file("good.txt", "Երևան");
  const fs::path bad = file("bad.txt", "Աբ\xFF" "c");
  const Result r = run({"-f", "unicode", "-t", "armscii8", "-o", "out.txt", good, bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.txt: invalid UTF-8 at byte 4"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line";
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"bad.txt", "good.txt"}))
      << "no output, no temporary file";
}

TEST_F(Cli, UnreadableInputFailsBeforeAnythingIsWritten) {
  file("good.txt", "Երևան");
  fs::create_directory(dir / "folder");
  struct Row {
    std::vector<std::string> args;
    const char* names;
  } rows[] = {
      {{"-o", "out.txt", "missing.txt"}, "missing.txt"},
      {{"good.txt", "missing.txt"}, "missing.txt"},  // to standard output: not even the first
      {{"good.txt", "folder"}, "folder"},
      {{"-o", "out.txt", "good.txt", "folder"}, "folder"},
  };
  for (Row& r : rows) {
    r.args.insert(r.args.begin(), {"-f", "unicode", "-t", "iso9985"});
    const Result res = run(r.args);
    EXPECT_EQ(res.status, 1) << r.names;
    EXPECT_NE(res.err.find(r.names), std::string::npos) << res.err;
    EXPECT_EQ(res.out, "") << r.names;
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"folder", "good.txt"})) << r.names;
  }
}

// Inputs are opened one at a time: more files than the process may hold open at once.
TEST_F(Cli, ManyInputFiles) {
  const std::string letters[] = {"ա", "բ", "գ", "դ"};
  std::string expected;
  for (int i = 0; i < 1100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    file(name, letters[i % 4]);
    expected += converted(Scheme::Unicode, Scheme::ISO9985, letters[i % 4]);
  }
  const Result r = shell("ulimit -n 64 && \"$HYCONV\" -f unicode -t iso9985 f*.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST_F(Cli, ClosedStandardInput) {
  file("in2.txt", "Երևան");
  const std::string text = converted(Scheme::Unicode, Scheme::ISO9985, "Երևան");
  struct Row {
    const char* script;
    int status;
    std::string out;
  } rows[] = {
      // A later open would take descriptor 0: in2.txt must not pass for standard input.
      {"\"$HYCONV\" -f unicode -t iso9985 - in2.txt <&-", 1, ""},
      {"\"$HYCONV\" -f unicode -t iso9985 <&-", 1, ""},
      {"\"$HYCONV\" -f unicode -t iso9985 -o out.txt - <&-", 1, ""},
      {"\"$HYCONV\" -f unicode -t iso9985 in2.txt <&-", 0, text},
  };
  for (const Row& r : rows) {
    const Result res = shell(r.script);
    EXPECT_EQ(res.status, r.status) << r.script;
    EXPECT_EQ(res.out, r.out) << r.script;
    if (r.status != 0) {
      EXPECT_NE(res.err.find("standard input"), std::string::npos) << res.err;
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{"in2.txt"}) << r.script;
  }
}

// A failed write to standard output is an error, whatever was being written.
TEST_F(Cli, WriteErrorsOnStandardOutput) {
  file("in.txt", "Երևան");
  const char* scripts[] = {
      "\"$HYCONV\" --list > /dev/full",
      "\"$HYCONV\" --list >&-",
      "\"$HYCONV\" --help > /dev/full",
      "\"$HYCONV\" --help >&-",
      "\"$HYCONV\" --version >&-",
      "\"$HYCONV\" -f unicode -t iso9985 in.txt > /dev/full",
      "\"$HYCONV\" -f unicode -t iso9985 in.txt >&-",
  };
  for (const char* script : scripts) {
    const Result r = shell(script);
    EXPECT_EQ(r.status, 1) << script;
    EXPECT_NE(r.err.find("standard output"), std::string::npos) << script << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << script << ": " << r.err;
  }
  // Standard output closed does not matter when the text goes to a file.
  const Result r = shell("\"$HYCONV\" -f unicode -t iso9985 -o out.txt in.txt >&-");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir / "out.txt"), converted(Scheme::Unicode, Scheme::ISO9985, "Երևան"));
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

// HYCONV_KERNELS forces a tier: --version names the tier in use, and a tier the processor lacks
// (or no tier at all) is refused rather than quietly replaced.
TEST_F(Cli, KernelsAsked) {
  struct Row {
    std::string asked;
    int status;
    std::string says;
  };
  const std::string best(hyconv::kernelTier());
  std::vector<Row> rows = {{"", 0, "kernels: " + best},
                           {"auto", 0, "kernels: " + best},
                           {"scalar", 0, "kernels: scalar"},
                           {"sse9", 2, "HYCONV_KERNELS=sse9: no such kernels on this processor"}};
  for (const std::string tier : {"neon", "avx2", "avx512", "simd128"})
    rows.push_back(hyconv::hasKernelTier(tier)
                       ? Row{tier, 0, "kernels: " + tier}
                       : Row{tier, 2, "HYCONV_KERNELS=" + tier + ": no such kernels"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked);
    const Result version = shell("HYCONV_KERNELS=" + row.asked + " \"$HYCONV\" --version");
    EXPECT_EQ(version.status, row.status);
    EXPECT_NE((version.out + version.err).find(row.says), std::string::npos)
        << version.out << version.err;
    // A conversion runs on the tier asked for, or not at all.
    const Result converted =
        shell("HYCONV_KERNELS=" + row.asked + " \"$HYCONV\" -f unicode -t iso9985", "Երևան");
    EXPECT_EQ(converted.status, row.status);
    EXPECT_EQ(converted.out, row.status == 0 ? "Erewan" : "");
  }
}

// An OUT that exists and is not a regular file is written, never replaced.
TEST_F(Cli, DeviceOrFifoAsOutput) {
  const std::string text = converted(Scheme::Unicode, Scheme::ISO9985, "Երևան");
  const fs::path in = file("in.txt", "Երևան");

  // A device: our own null device where we may make one, so that a fault cannot take the
  // machine's; otherwise /dev/null, which only root could replace.
  fs::path device = dir / "null";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    if (geteuid() == 0) GTEST_SKIP() << "cannot make a device node as root";
    device = "/dev/null";
  }
  Result r = run({"-f", "unicode", "-t", "iso9985", "-o", device, in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_FALSE(fs::is_regular_file(device));

  // A FIFO: its reader, there before the command, gets the text.
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  r = run({"-f", "unicode", "-t", "iso9985", "-o", fifo, in});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  close(reader);
  EXPECT_EQ(got, text);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A regular OUT that exists is replaced by a file with its mode and owner.
TEST_F(Cli, ReplacedOutputKeepsModeAndOwner) {
  const fs::path in = file("in.txt", "Երևան");
  const std::string text = converted(Scheme::Unicode, Scheme::ISO9985, "Երևան");
  const bool root = geteuid() == 0;
  for (mode_t mode : {0600, 0640, 0604, 0755, 02750}) {
    const fs::path out = file("out.txt", "old text");
    if (root) {
      ASSERT_EQ(chown(out.c_str(), 4242, 4343), 0);
    }
    chmod(out.c_str(), mode);  // after chown, which clears a set-group-id bit
    const Result r = run({"-f", "unicode", "-t", "iso9985", "-o", "out.txt", in});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(out), text);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    if (root) {
      EXPECT_EQ(st.st_uid, 4242u);
      EXPECT_EQ(st.st_gid, 4343u);
    }
    fs::remove(out);
  }
  // A new file gets 0666 less the umask.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(run({"-f", "unicode", "-t", "iso9985", "-o", "new.txt", in}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

// A file made read-only stays as it is, as with the shell's ">". Root may write anything, so
// as root the command runs as nobody.
TEST_F(Cli, ReadOnlyOutputIsKept) {
  file("in.txt", "Երևան");
  const fs::path out = file("out.txt", "old text");
  chmod(out.c_str(), 0444);
  std::string as;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
    fs::permissions(dir, fs::perms::all);
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (shell(as + "\"$HYCONV\" --version").status != 0)
      GTEST_SKIP() << "nobody cannot run the command from this build folder";
  }
  const Result r = shell(as + "\"$HYCONV\" -f unicode -t iso9985 -o out.txt in.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("out.txt"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(out), "old text");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"in.txt", "out.txt"}));
}

// OUT that names one of our descriptors, or is the file behind standard output or standard
// error, is written through that descriptor: what the shell wrote there before stays.
TEST_F(Cli, OutputThroughOurOwnDescriptors) {
  file("in.txt", "Երևան");
  const std::string text = converted(Scheme::Unicode, Scheme::ISO9985, "Երևան");
  const char* scripts[] = {
      "\"$HYCONV\" -f unicode -t iso9985 -o /dev/stdout in.txt >> log.txt",
      "\"$HYCONV\" -f unicode -t iso9985 -o /dev/fd/1 in.txt >> log.txt",
      "\"$HYCONV\" -f unicode -t iso9985 -o /proc/self/fd/1 in.txt >> log.txt",
      "\"$HYCONV\" -f unicode -t iso9985 -o log.txt in.txt >> log.txt",
      "\"$HYCONV\" -f unicode -t iso9985 -o /dev/stderr in.txt 2>> log.txt",
      "\"$HYCONV\" -f unicode -t iso9985 -o log.txt in.txt 2>> log.txt",
      "\"$HYCONV\" -f unicode -t iso9985 -o /dev/fd/3 in.txt 3>> log.txt",
      "ln -s log.txt link.txt; \"$HYCONV\" -f unicode -t iso9985 -o link.txt in.txt >> log.txt",
  };
  for (const char* script : scripts) {
    const fs::path log = file("log.txt", "line one\n");
    struct stat before {}, after {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    const Result r = shell(script);
    EXPECT_EQ(r.status, 0) << script << ": " << r.err;
    EXPECT_EQ(slurp(log), "line one\n" + text) << script;
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << script;
    fs::remove(dir / "link.txt");
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"in.txt", "log.txt"})) << script;
  }
  // A descriptor that is closed, or open only for reading, is an error; nothing is replaced.
  struct Row {
    const char* script;
    const char* says;
  } errors[] = {
      {"\"$HYCONV\" -f unicode -t iso9985 -o /dev/fd/9 in.txt", "cannot write /dev/fd/9"},
      {"\"$HYCONV\" -f unicode -t iso9985 -o /dev/stdin in.txt < in.txt",
       "cannot write /dev/stdin"},
  };
  for (const Row& row : errors) {
    const Result r = shell(row.script);
    EXPECT_EQ(r.status, 1) << row.script;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir / "in.txt"), "Երևան");
  }
}

// A writable OUT in a folder that takes no new files cannot be replaced: it is written in place,
// from a copy of the text kept until the conversion succeeded, so bad input leaves it as it was.
// Root may create files anywhere, so as root the command runs as nobody.
TEST_F(Cli, OutputInAFolderThatTakesNoNewFiles) {
  const std::string text = converted(Scheme::Unicode, Scheme::ISO9985, "Երևան");
  file("in.txt", "Երևան");
  file("bad.txt", "Ա\xFF");
  const fs::path folder = dir / "locked";
  fs::create_directory(folder);
  const fs::path out = folder / "out.txt";
  spill(out, "old text");
  ASSERT_EQ(link(out.c_str(), (dir / "hard.txt").c_str()), 0);
  chmod(out.c_str(), 0666);
  std::string as;
  if (geteuid() == 0) {
    fs::permissions(dir, fs::perms::all);
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (shell(as + "\"$HYCONV\" --version").status != 0)
      GTEST_SKIP() << "nobody cannot run the command from this build folder";
  }
  chmod(folder.c_str(), 0555);
  struct Row {
    const char* args;
    int status;
    bool written;
    const char* says;
  } rows[] = {
      {"-o locked/out.txt in.txt bad.txt", 1, false, "bad.txt: invalid UTF-8"},
      {"-o locked/out.txt locked/out.txt", 1, false, "it is also an input (locked/out.txt)"},
      {"-o locked/out.txt < locked/out.txt", 1, false, "it is also an input (standard input)"},
      {"-o locked/out.txt in.txt", 0, true, ""},
  };
  struct stat before {};
  ASSERT_EQ(stat(out.c_str(), &before), 0);
  for (const Row& row : rows) {
    const Result r =
        shell(as + "\"$HYCONV\" -f unicode -t iso9985 " + row.args);
    EXPECT_EQ(r.status, row.status) << row.args << ": " << r.err;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    EXPECT_EQ(slurp(out), row.written ? text : "old text") << row.args;
  }
  struct stat after {};
  ASSERT_EQ(stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(slurp(dir / "hard.txt"), text) << "written in place: its other names see the text";
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "out.txt");
}

// A symbolic link as OUT stays a link; the file it points to gets the text.
TEST_F(Cli, SymlinkedOutputReplacesItsTarget) {
  const fs::path in = file("in.txt", "Երևան");
  const std::string text = converted(Scheme::Unicode, Scheme::ISO9985, "Երևան");
  fs::create_directory(dir / "sub");
  struct Row {
    const char* link;
    const char* pointsTo;
    const char* target;  // from dir
    bool exists;
  } rows[] = {
      {"link.txt", "target.txt", "target.txt", true},
      {"sub/link.txt", "../target.txt", "target.txt", true},
      {"absolute.txt", "", "target.txt", true},  // points to dir/target.txt by its full path
      {"chain.txt", "link.txt", "target.txt", true},
      {"dangling.txt", "sub/fresh.txt", "sub/fresh.txt", false},
  };
  for (const Row& r : rows) {
    fs::remove(dir / "target.txt");
    fs::remove(dir / r.target);
    if (r.exists) file(r.target, "old text");
    const fs::path to = *r.pointsTo ? fs::path(r.pointsTo) : dir / r.target;
    if (!fs::is_symlink(fs::symlink_status(dir / r.link))) fs::create_symlink(to, dir / r.link);
    if (!fs::is_symlink(fs::symlink_status(dir / "link.txt")))
      fs::create_symlink("target.txt", dir / "link.txt");
    const Result res = run({"-f", "unicode", "-t", "iso9985", "-o", r.link, in});
    EXPECT_EQ(res.status, 0) << r.link << ": " << res.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / r.link))) << r.link;
    EXPECT_EQ(fs::read_symlink(dir / r.link), to) << r.link;
    EXPECT_EQ(slurp(dir / r.target), text) << r.link;
  }
  EXPECT_EQ(fs::directory_iterator(dir / "sub")->path().filename(), "fresh.txt")
      << "no temporary file left";
}

// The temporary name fits the folder's limit however long OUT's name is.
TEST_F(Cli, LongOutputNames) {
  const fs::path in = file("in.txt", "Երևան");
  const std::string text = converted(Scheme::Unicode, Scheme::ISO9985, "Երևան");
  const std::string armenian = "Երևան";  // multi-byte characters at the cut
  for (const std::string& name :
       {std::string(250, 'x'), std::string(255, 'y'), std::string(245, 'z') + armenian}) {
    const Result r = run({"-f", "unicode", "-t", "iso9985", "-o", name, in});
    EXPECT_EQ(r.status, 0) << name.size() << ": " << r.err;
    EXPECT_EQ(slurp(dir / name), text);
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"in.txt", name}));
    fs::remove(dir / name);
  }
}

// A run ended by a signal leaves no temporary file behind.
TEST_F(Cli, InterruptedRunLeavesNoTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::string out = dir / "out.txt";
    std::vector<std::string> args = {HYCONV_CLI, "-f", "unicode", "-t", "iso9985", "-o", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, HYCONV_CLI, &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(pipeFds[0]);
    EXPECT_EQ(write(pipeFds[1], "Երևան", 10), 10);
    for (int i = 0; i < 1000 && leftovers().empty(); ++i)  // until the temporary file is there
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(leftovers().size(), 1u);
    kill(pid, sig);
    close(pipeFds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    EXPECT_TRUE(leftovers().empty()) << sig << ": " << leftovers().front();
    for (const std::string& name : leftovers()) fs::remove(dir / name);
  }
  // A file size limit that the text outgrows ends the run with SIGXFSZ: no temporary file stays.
  std::string text;
  while (text.size() < 64 * 1024) text += "Երևան ";
  file("in.txt", text);
  const Result r = shell("ulimit -f 8; exec \"$HYCONV\" -f unicode -t iso9985 -o out.txt in.txt");
  EXPECT_EQ(r.status, -1) << "ended by the signal";
  EXPECT_EQ(leftovers(), std::vector<std::string>{"in.txt"});
}

TEST_F(Cli, ReplaceInvalidUtf8) {
  struct Row {
    std::vector<std::string> inputs;  // one file each
    std::vector<std::string> repaired;  // the same, with U+FFFD for each bad sequence
    const char* says;
  } rows[] = {
      {{"Ա\xFFա"}, {"Ա\uFFFDա"}, "hyconv: replaced 1 ill-formed UTF-8 sequence with U+FFFD\n"},
      {{"\x80Երևան\xD4"}, {"\uFFFDԵրևան\uFFFD"},
       "hyconv: replaced 2 ill-formed UTF-8 sequences with U+FFFD\n"},
      // Each file is a text of its own: a sequence cut at the end of one is not completed by
      // the next, and the counts add up.
      {{"Ա\xD4", "\xB1ա"}, {"Ա\uFFFD", "\uFFFDա"},
       "hyconv: replaced 2 ill-formed UTF-8 sequences with U+FFFD\n"},
      {{"Երևան"}, {"Երևան"}, ""},
  };
  for (const char* option : {"-c", "--replace-invalid"}) {
    for (const Row& r : rows) {
      std::vector<std::string> args = {"-f", "unicode", "-t", "iso9985", option};
      std::string expected;
      for (std::size_t i = 0; i < r.inputs.size(); ++i) {
        args.push_back(file("in" + std::to_string(i) + ".txt", r.inputs[i]));
        expected += converted(Scheme::Unicode, Scheme::ISO9985, r.repaired[i]);
      }
      const Result res = run(args);
      EXPECT_EQ(res.status, 0) << r.says;
      EXPECT_EQ(res.out, expected) << r.says;
      EXPECT_EQ(res.err, r.says);
    }
  }
}

// Characters that ArmSCII-8 cannot hold are left out, and counted over all inputs.
TEST_F(Cli, LeftOutCharactersAreCounted) {
  struct Row {
    std::vector<std::string> inputs;
    const char* says;
  } rows[] = {
      {{"Ա€ա"}, "hyconv: 1 character with no ArmSCII-8 code was left out\n"},
      {{"€Ա", "ж\xF0\x9F\x98\x80"}, "hyconv: 3 characters with no ArmSCII-8 code were left out\n"},
      {{"Երևան"}, ""},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args = {"-f", "unicode", "-t", "armscii8"};
    std::string expected;
    for (std::size_t i = 0; i < r.inputs.size(); ++i) {
      args.push_back(file("in" + std::to_string(i) + ".txt", r.inputs[i]));
      expected += converted(Scheme::Unicode, Scheme::ArmSCII8, r.inputs[i]);
    }
    const Result res = run(args);
    EXPECT_EQ(res.status, 0) << r.says;
    EXPECT_EQ(res.out, expected) << r.says;
    EXPECT_EQ(res.err, r.says);
  }
}

// Memory stays flat whatever the input size: 48 MiB of text through a pipe-sized window.
TEST_F(Cli, ConstantMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory hides the figure";
#endif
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

// ---- What is this file? ----

const std::string kArmenianLines =
    "\u0540\u0561\u0575\u0561\u057D\u057F\u0561\u0576\u056B \u0540\u0561\u0576\u0580\u0561"
    "\u057A\u0565\u057F\u0578\u0582\u0569\u0575\u0578\u0582\u0576\u0568 \u057A\u0565\u057F"
    "\u0578\u0582\u0569\u0575\u0578\u0582\u0576 \u0567 \u0540\u0561\u0580\u0561\u057E\u0561"
    "\u0575\u056B\u0576 \u053F\u0578\u057E\u056F\u0561\u057D\u0578\u0582\u0574\u0589\n";

// UTF-8 read as Latin-1 and saved again.
std::string misreadUtf8(const std::string& utf8) {
  std::string out;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

TEST_F(Cli, DetectNamesEachInputsSource) {
  const std::string armscii8 = converted(Scheme::Unicode, Scheme::ArmSCII8, kArmenianLines);
  const std::string iso = converted(Scheme::Unicode, Scheme::ISO9985, kArmenianLines);
  const fs::path a = file("a.txt", armscii8), m = file("m.txt", misreadUtf8(kArmenianLines)),
                 e = file("e.txt", "Plain English prose, as a letter or a report holds it.\n"),
                 z = file("z.txt", "");
  const Result r = run({"--detect", a, "-", m, e, z}, iso);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, a.string() + ": armscii8\n-: iso9985\n" + m.string() + ": utf8-as-cp1252\n" +
                       e.string() + ": unknown\n" + z.string() + ": unknown\n");
  EXPECT_EQ(run({"--detect", "-t", "unicode"}).status, 2);
}

TEST_F(Cli, AutoConvertsAsTheSourceItReadsAs) {
  struct Row {
    std::string input;
    Scheme source;
  } rows[] = {
      {converted(Scheme::Unicode, Scheme::ArmSCII8, kArmenianLines), Scheme::ArmSCII8},
      {misreadUtf8(kArmenianLines), Scheme::UTF8AsCP1252},
      {misreadUtf8(converted(Scheme::Unicode, Scheme::ArmSCII8, kArmenianLines)),
       Scheme::ArmSCII8AsCP1252},
  };
  for (const Row& row : rows) {
    const std::string token(hyconv::info(row.source).token);
    const Result r = run({"-f", "auto", "-t", "iso9985", file("in.txt", row.input)});
    EXPECT_EQ(r.status, 0) << token << r.err;
    EXPECT_EQ(r.out, converted(row.source, Scheme::ISO9985, row.input)) << token;
    EXPECT_EQ(r.err, "hyconv: " + (dir / "in.txt").string() + ": read as " + token + "\n");
  }
  // Already the target: the bytes go through as they are.
  const Result same = run({"-f", "AUTO", "-t", "unicode"}, kArmenianLines);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, kArmenianLines);
  EXPECT_EQ(same.err, "hyconv: standard input: read as unicode\n");
  // Empty input: empty output, as everywhere.
  const Result empty = run({"-f", "auto", "-t", "vemor"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
}

TEST_F(Cli, AutoRefusesWhatReadsAsNothing) {
  // English, and a text whose first MiB is ASCII markup before any Armenian: the decision is made
  // on the first MiB, which reads as nothing. Nothing is written; the message names the closest.
  std::string markup;
  while (markup.size() < (std::size_t{1} << 20)) markup += "<p class=\"note\">12345</p>\n";
  for (const std::string& input :
       {std::string("Plain English prose, as a letter or a report holds it.\n"),
        markup + kArmenianLines}) {
    const Result r = run({"-f", "auto", "-t", "unicode", "-o", "out.txt"}, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard input: cannot tell what form this text is (closest: "),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
  }
  // A source read that has no way to the target.
  const std::string iso = converted(Scheme::Unicode, Scheme::ISO9985, kArmenianLines);
  const Result r = run({"-f", "auto", "-t", "vemor"}, iso);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("read as iso9985, which has no conversion to vemor"), std::string::npos);
}

}  // namespace
