// hyconv: converts files or standard input between ArmSCII-8, Unicode and the Latin schemes.
//
// Exit status: 0 on success, 1 for bad input (invalid UTF-8, an unreadable file, a failed write),
// 2 for a usage error (unknown scheme, a pair with no conversion, bad options).
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "hyconv/hyconv.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kBadInput = 1;
constexpr int kUsage = 2;
constexpr std::size_t kChunk = 1 << 16;

struct Failure {
  int status;
  std::string message;
  bool pointToHelp = true;  // a usage error says where to look, unless --help cannot tell
};

// HYCONV_KERNELS asks for a tier of kernels: the command runs on it or not at all, so that a
// timing or a check never measures another tier unawares.
void checkKernelsAsked() {
  const char* asked = std::getenv("HYCONV_KERNELS");
  if (asked == nullptr || std::string_view(asked).empty() || std::string_view(asked) == "auto")
    return;
  if (hyconv::hasKernelTier(asked)) return;
  std::string tiers = "auto";
  for (const std::string_view tier : {"scalar", "neon", "avx2", "avx512", "simd128"})
    if (hyconv::hasKernelTier(tier)) tiers += ", " + std::string(tier);
  throw Failure{kUsage,
                "HYCONV_KERNELS=" + std::string(asked) + ": no such kernels on this processor " +
                    "(it has: " + tiers + ")",
                false};
}

std::string cannot(const char* what, const std::string& name, int error) {
  return std::string("cannot ") + what + " " + name + ": " + std::strerror(error);
}

std::string labelOf(const std::string& name) { return name == "-" ? "standard input" : name; }

// ---- Standard descriptors ----

// A descriptor among 0, 1 and 2 that is closed at start would be handed to the next file we
// open: an input file would pass for standard input, the output file would receive our messages.
// Each closed one is held by /dev/null opened read-only, so that a write to it still fails as it
// would have. Returns whether standard input was closed.
bool holdClosedStandardDescriptors() {
  bool stdinClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDIN_FILENO) stdinClosed = true;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) close(held);  // fd is taken after all: leave it
  }
  return stdinClosed;
}

// Writes all of `n` bytes, going on after a signal; 0, or the error that stopped it.
int writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Writes the text of --list, --help or --version: a full disk or a closed descriptor is an
// error, not a success with the text lost.
void printAndCloseStandardOutput(const std::string& text) {
  if (const int error = writeAll(STDOUT_FILENO, text.data(), text.size()))
    throw Failure{kBadInput, cannot("write", "standard output", error)};
  if (close(STDOUT_FILENO) != 0)
    throw Failure{kBadInput, cannot("write", "standard output", errno)};
}

// ---- Schemes ----

hyconv::Scheme parseScheme(const std::string& token) {
  if (auto s = hyconv::schemeFromToken(token)) return *s;
  throw Failure{kUsage, "unknown scheme '" + token + "' (known: " + hyconv::tokenList() + ")"};
}

std::string targetsOf(hyconv::Scheme from) {
  std::string list;
  for (const hyconv::Pair& p : hyconv::pairs()) {
    if (p.from != from) continue;
    if (!list.empty()) list += ", ";
    list += hyconv::info(p.to).token;
  }
  return list;
}

// Each scheme's token and what it is, one line each: for --list and --help.
std::string schemeList() {
  std::string text;
  for (const hyconv::SchemeInfo& s : hyconv::schemes()) {
    const std::size_t pad = s.token.size() < 20 ? 20 - s.token.size() : 1;
    text += "  " + std::string(s.token) + std::string(pad, ' ') + std::string(s.description) + "\n";
  }
  return text;
}

// The pairs in dispatch order with their menu captions, then the schemes.
std::string pairList() {
  std::string text;
  char line[256];
  for (const hyconv::Pair& p : hyconv::pairs()) {
    const auto& from = hyconv::info(p.from);
    const auto& to = hyconv::info(p.to);
    std::snprintf(line, sizeof line, "%2d  %-18s -> %-18s  From \"%.*s\", To \"%.*s\"\n",
                  p.order, std::string(from.token).c_str(), std::string(to.token).c_str(),
                  static_cast<int>(from.fromCaption.size()), from.fromCaption.data(),
                  static_cast<int>(to.toCaption.size()), to.toCaption.data());
    text += line;
  }
  return text + "\nSchemes:\n" + schemeList();
}

// ---- The output ----

// The temporary file of a run that has not yet committed, removed when a signal ends the run.
std::atomic<const char*> pendingTemp{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

extern "C" void removePendingTemp(int sig) {
  if (const char* temp = pendingTemp.load()) unlink(temp);
  raise(sig);  // the handler was reset to the default: end as the signal would have
}

// SIGXFSZ: a file size limit (ulimit -f) that the text outgrows ends the run as well.
constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGXFSZ};

// Holds the signals back while the temporary file and its name change together, so that the
// handler never sees a file that exists under no name it knows, nor removes a name twice.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

void removeTempOnSignals() {
  for (int sig : kCleanupSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup
    struct sigaction act {};
    act.sa_handler = removePendingTemp;
    act.sa_flags = SA_RESETHAND;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
  }
}

// The file a name stands for, following symbolic links: the link's target is replaced and the
// link stays. A link to a missing file names the file that writing through it creates.
std::string followLinks(const std::string& name) {
  if (char* real = realpath(name.c_str(), nullptr)) {
    std::string resolved(real);
    std::free(real);
    return resolved;
  }
  fs::path path(name);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;  // missing or not a link
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) throw Failure{kBadInput, cannot("write", name, ec.value())};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  throw Failure{kBadInput, cannot("write", name, ELOOP)};
}

// A temporary name for `file` in its own folder: the file's name with six random characters
// after it, its stem shortened to fit the folder's limit on name length.
std::string temporaryNameFor(const std::string& file) {
  const fs::path path(file);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  static constexpr std::string_view kSuffix = ".XXXXXX";
  std::string stem = path.filename().string();
  const std::size_t room = static_cast<std::size_t>(limit) - kSuffix.size();
  if (stem.size() > room) {
    stem.resize(room);
    // Cut at a character boundary, not inside a UTF-8 sequence.
    std::size_t start = stem.size();
    while (start > 0 && (static_cast<unsigned char>(stem[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
      const auto lead = static_cast<unsigned char>(stem[start - 1]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (stem.size() - (start - 1) < length) stem.resize(start - 1);
    }
  }
  return (path.has_parent_path() ? (folder / stem).string() : stem) + std::string(kSuffix);
}

// The descriptor that a name stands for when it names one of ours: /dev/stdout, /dev/stderr,
// /dev/stdin, /dev/fd/N, /proc/self/fd/N (or our own process number for "self"). Such a name
// must not be followed to the file behind it: that file would be replaced, and whatever the
// shell had already written to it lost.
std::optional<int> descriptorNamed(const std::string& name) {
  if (name == "/dev/stdin") return STDIN_FILENO;
  if (name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                    std::string("/proc/thread-self/fd/"), self}) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = name.substr(prefix.size());
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoi(number);
  }
  return std::nullopt;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}


// A file with no name in the temporary folder, for text that is kept until it is known whole.
// -1 when there is no room for one.
int unnamedTemporaryFile() {
  const char* env = std::getenv("TMPDIR");
  const std::string folder = env != nullptr && *env != '\0' ? env : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/hyconv.XXXXXX";  // a file system without O_TMPFILE
  const SignalsHeld held;
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// Where the converted text goes:
// - standard output, or a descriptor of ours named as a file (above), written directly;
// - a file that exists and is not a regular file (a device, a FIFO), written directly;
// - a regular file, written whole or not at all: through a temporary file in its folder that
//   takes its place only when everything succeeded;
// - a regular file that may be written but not replaced, because its folder takes no new files:
//   the text is kept in an unnamed temporary file and copied into it once whole, so that bad
//   input leaves it as it was; only a failure while copying (a full disk) leaves it cut.
class Output {
 public:
  Output() = default;  // standard output

  Output(const std::string& name, const std::vector<std::string>& inputs) : name_(name) {
    if (const std::optional<int> fd = descriptorNamed(name)) {
      useDescriptor(*fd);
      return;
    }
    target_ = followLinks(name);
    struct stat st {};
    if (stat(target_.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) throw Failure{kBadInput, cannot("write", name, EISDIR)};
      // The file behind standard output or standard error (`-o log.txt >> log.txt`) already
      // holds what the shell wrote there: the text goes on after it, through that descriptor.
      for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (fstat(fd, &open) == 0 && sameFile(open, st)) {
          useDescriptor(fd);
          return;
        }
      }
      if (!S_ISREG(st.st_mode)) {
        // Nothing to replace: a device or a FIFO takes the text as it comes.
        fd_ = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) throw Failure{kBadInput, cannot("write", name, errno)};
        return;
      }
      // A file its owner made read-only stays as it is, as with a shell's redirection.
      if (access(target_.c_str(), W_OK) != 0)
        throw Failure{kBadInput, cannot("write", name, errno)};
      existing_ = st;
    } else if (errno != ENOENT) {
      throw Failure{kBadInput, cannot("write", name, errno)};
    }
    temp_ = temporaryNameFor(target_);
    const SignalsHeld held;
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ >= 0) {
      pendingTemp = temp_.c_str();
      return;
    }
    if (!existing_ || (errno != EACCES && errno != EPERM))
      throw Failure{kBadInput, cannot("write", name, errno)};
    temp_.clear();
    writeInPlace(inputs);
  }

  ~Output() {
    if (fd_ >= 0 && owned_) close(fd_);
    if (spool_ >= 0) close(spool_);
    if (pendingTemp.load() != nullptr) {  // not committed: leave nothing behind
      const SignalsHeld held;
      unlink(temp_.c_str());
      pendingTemp = nullptr;
    }
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string& bytes) {
    if (const int error = writeAll(spool_ >= 0 ? spool_ : fd_, bytes.data(), bytes.size()))
      fail(error);
    bytes.clear();
  }

  void commit() {
    if (spool_ >= 0) return copySpool();
    if (temp_.empty()) {
      if (!owned_) return;  // standard error stays open for our messages
      const int fd = fd_;
      fd_ = -1;
      if (close(fd) != 0) fail(errno);
      return;
    }
    keepModeAndOwner();
    if (fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail(errno);
    {
      const SignalsHeld held;
      if (std::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
      pendingTemp = nullptr;
    }
    syncFolder();
  }

 private:
  std::string name_;    // as the user gave it; empty for standard output
  std::string target_;  // the file that the temporary file replaces
  std::string temp_;    // empty when written directly
  std::optional<struct stat> existing_;
  int fd_ = STDOUT_FILENO;
  bool owned_ = true;  // fd_ is closed at the end; standard error is not
  int spool_ = -1;     // the unnamed file that holds the text until it is copied in place

  [[noreturn]] void fail(int error) const {
    throw Failure{kBadInput, cannot("write", name_.empty() ? "standard output" : name_, error)};
  }

  // Writes to a descriptor we were given, as to a device: it must be open for writing.
  void useDescriptor(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) fail(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) fail(EBADF);
    fd_ = fd;
    owned_ = fd != STDERR_FILENO;
  }

  // For a file that may be written but not replaced. Reading a file while it is cut short and
  // rewritten would lose its text, so an OUT that is also an input is refused.
  void writeInPlace(const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
      struct stat st {};
      const int got = input == "-" ? fstat(STDIN_FILENO, &st) : stat(input.c_str(), &st);
      if (got == 0 && sameFile(st, *existing_))
        throw Failure{kBadInput, "cannot write " + name_ + ": it is also an input (" +
                                     labelOf(input) + ") and its folder takes no new files"};
    }
    spool_ = unnamedTemporaryFile();
    if (spool_ >= 0) return;
    // No temporary file anywhere: straight in, as the shell's ">" would.
    fd_ = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail(errno);
  }

  // The whole text is in the spool: now the file is cut and the text copied in.
  void copySpool() {
    if (lseek(spool_, 0, SEEK_SET) != 0) fail(errno);
    fd_ = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    std::vector<char> buffer(kChunk);
    for (;;) {
      const ssize_t r = read(spool_, buffer.data(), buffer.size());
      if (r < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      if (r == 0) break;
      if (const int error = writeAll(fd_, buffer.data(), static_cast<std::size_t>(r))) fail(error);
    }
    if (fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail(errno);
  }

  // The new text takes the old file's mode and, where allowed, its owner; a new file gets the
  // usual 0666 less the umask rather than mkstemp's 0600.
  void keepModeAndOwner() {
    if (!existing_) {
      const mode_t mask = umask(0);
      umask(mask);
      if (fchmod(fd_, 0666 & ~mask) != 0) fail(errno);
      return;
    }
    mode_t mode = existing_->st_mode & 07777;
    if (fchown(fd_, existing_->st_uid, existing_->st_gid) != 0) {
      if (errno != EPERM) fail(errno);
      // Another owner's file becomes ours; its group stays if we belong to it. A set-id bit
      // would now grant our rights, so it goes, as when copying.
      struct stat now {};
      if (fchown(fd_, static_cast<uid_t>(-1), existing_->st_gid) != 0 || fstat(fd_, &now) != 0 ||
          now.st_uid != existing_->st_uid)
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    if (fchmod(fd_, mode) != 0) fail(errno);
  }

  // The rename itself reaches the disk with the folder's entry; a failure here loses no text.
  void syncFolder() const {
    const fs::path folder = fs::path(target_).parent_path();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
  }
};

// ---- The inputs ----

// Every input must be readable before anything is written; each is opened only when its turn
// comes, so that any number of files can be given.
void checkInputs(const std::vector<std::string>& names, bool stdinClosed) {
  for (const std::string& name : names) {
    if (name == "-") {
      if (stdinClosed) throw Failure{kBadInput, "cannot read standard input: it is closed"};
      continue;
    }
    // stat, not open: opening a FIFO to check it would block, and closing it again could
    // cost its writer the text.
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) throw Failure{kBadInput, cannot("read", name, errno)};
    if (S_ISDIR(st.st_mode)) throw Failure{kBadInput, cannot("read", name, EISDIR)};
    if (access(name.c_str(), R_OK) != 0) throw Failure{kBadInput, cannot("read", name, errno)};
  }
}

// Reads one input in chunks, handing each to `take`; `take` returns false to stop reading.
template <class Take>
void readInput(const std::string& name, Take take) {
  int fd = STDIN_FILENO;
  if (name != "-") {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure{kBadInput, cannot("read", name, errno)};
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) close(fd);
    }
  } closer{fd};

  std::vector<char> chunk(kChunk);
  for (;;) {
    const ssize_t r = read(fd, chunk.data(), chunk.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      throw Failure{kBadInput, cannot("read", labelOf(name), errno)};
    }
    if (r == 0) break;
    if (!take(std::string_view(chunk.data(), static_cast<std::size_t>(r)))) break;
  }
}

// The counts a run reports at its end, over every input.
struct Counts {
  std::size_t replaced = 0, lost = 0, leftOut = 0;
  void add(const hyconv::ByteStreamConverter& c) {
    replaced += c.replaced();
    lost += c.lost();
    leftOut += c.leftOut();
  }
};

// The message of ill-formed UTF-8 in an input, as every way of reading it says it.
Failure invalidUtf8(const std::string& name, const hyconv::InvalidUtf8& e) {
  return {kBadInput, labelOf(name) + ": invalid UTF-8 at byte " + std::to_string(e.offset())};
}

// Converts one input as a text of its own.
void convertInput(const std::string& name, hyconv::ByteStreamConverter& converter, Output& out) {
  std::string converted;
  try {
    readInput(name, [&](std::string_view bytes) {
      converter.feed(bytes, converted);
      out.write(converted);
      return true;
    });
    converter.finish(converted);
    out.write(converted);
  } catch (const hyconv::InvalidUtf8& e) {
    throw invalidUtf8(name, e);
  }
}

// ---- What is this file? ----

// The candidates that read most like Armenian, for a message.
std::string closestOf(const hyconv::Detection& d) {
  std::string list;
  for (std::size_t i = 0; i < d.closest.size() && i < 3; ++i)
    list += (i ? ", " : "") + std::string(hyconv::info(d.closest[i]).token);
  return list;
}

// Prints what each input reads as: "NAME: TOKEN", NAME "-" for standard input.
void detectInputs(const std::vector<std::string>& names) {
  hyconv::Detector detector;
  for (const std::string& name : names) {
    readInput(name, [&](std::string_view bytes) {
      detector.feed(bytes);
      return true;
    });
    const hyconv::Detection d = detector.finish();
    std::cout << name << ": " << d.token() << std::endl;
  }
}

// -f auto: decides each input on its first MiB (or less, once the evidence is clear), says on
// standard error what it reads as, then converts it as that source, streaming the rest.
void convertAuto(const std::string& name, hyconv::Scheme to, hyconv::InvalidUtf8Policy policy,
                 Output& out, Counts& counts) {
  const std::string label = labelOf(name);
  hyconv::Detector detector;
  std::string head;  // what was read before the decision
  bool decided = false;
  std::optional<hyconv::ByteStreamConverter> converter;
  bool copy = false;  // read as the target itself: the bytes go through as they are
  std::string converted;
  const auto decide = [&](const hyconv::Detection& d) {
    if (!d.scheme)
      throw Failure{kBadInput, label + ": cannot tell what form this text is (closest: " +
                                   closestOf(d) + "); name it with --from", false};
    decided = true;
    std::cerr << "hyconv: " << label << ": read as " << d.token() << std::endl;
    if (*d.scheme == to) {
      copy = true;
    } else if (hyconv::findPair(*d.scheme, to) == nullptr) {
      throw Failure{kBadInput, label + ": read as " + std::string(d.token()) +
                                   ", which has no conversion to " +
                                   std::string(hyconv::info(to).token), false};
    } else {
      converter.emplace(*d.scheme, to, policy);
    }
  };
  const auto pass = [&](std::string_view bytes) {
    if (copy) {
      converted.append(bytes);
    } else {
      converter->feed(bytes, converted);
    }
    out.write(converted);
  };
  try {
    readInput(name, [&](std::string_view bytes) {
      if (decided) {
        pass(bytes);
        return true;
      }
      head.append(bytes);
      detector.feed(bytes);
      if (detector.settled()) {
        decide(detector.result());
        pass(head);
        std::string().swap(head);
      }
      return true;
    });
    if (!decided) {
      if (head.empty()) return;  // empty input: empty output
      decide(detector.finish());
      pass(head);
    }
    if (converter) {
      converter->finish(converted);
      out.write(converted);
      counts.add(*converter);
    }
  } catch (const hyconv::InvalidUtf8& e) {
    throw invalidUtf8(name, e);
  }
}

bool equalsAuto(const std::string& token) {
  return token.size() == 4 && std::equal(token.begin(), token.end(), "auto", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

void reportCounts(const Counts& c) {
  if (const std::size_t n = c.replaced; n > 0)
    std::cerr << "hyconv: replaced " << n << " ill-formed UTF-8 sequence" << (n == 1 ? "" : "s")
              << " with U+FFFD\n";
  if (const std::size_t n = c.lost; n > 0)
    std::cerr << "hyconv: " << n << (n == 1 ? " character" : " characters")
              << " lost before (a byte written as \"?\", or bytes that make no character) "
              << (n == 1 ? "was" : "were") << " written as U+FFFD\n";
  if (const std::size_t n = c.leftOut; n > 0)
    std::cerr << "hyconv: " << n << (n == 1 ? " character" : " characters")
              << " with no ArmSCII-8 code " << (n == 1 ? "was" : "were") << " left out\n";
}

int run(int argc, char** argv, bool stdinClosed) {
  CLI::App app{"Converts Armenian text between ArmSCII-8, Unicode and Latin transliterations.\n"
               "ArmSCII-8 is read and written as raw bytes, utf16 read as UTF-16, everything "
               "else as UTF-8.",
               "hyconv"};
  std::string fromToken, toToken;
  std::optional<std::string> outputPath;
  std::vector<std::string> files;
  bool list = false, replaceInvalid = false, detectOnly = false;
  app.add_option("-f,--from", fromToken,
                 "source scheme (see --list), or auto: the source each input reads as");
  app.add_option("-t,--to", toToken, "target scheme (see --list)");
  app.add_option("-o,--output", outputPath,
                 "write to this file; a regular file is replaced only when the conversion "
                 "succeeded, a device or FIFO is written directly");
  app.add_flag("-c,--replace-invalid", replaceInvalid,
               "replace each ill-formed UTF-8 sequence with U+FFFD and go on");
  app.add_option("files", files, "input files; none or \"-\" reads standard input");
  app.add_flag("--list", list, "list the available conversions in dispatch order");
  app.add_flag("--detect", detectOnly,
               "print what each input reads as (NAME: TOKEN, or unknown) and convert nothing; "
               "-f auto converts as the source it reads as");
  checkKernelsAsked();
  app.set_version_flag("--version", "hyconv " + std::string(hyconv::kVersion) +
                                        "\nkernels: " + std::string(hyconv::kernelTier()));
  app.footer("Schemes:\n" + schemeList() +
             "Aliases: hm, bgn, iso, alalc, alalc-2022, bgn-1981, utf8, armscii-8, "
             "armscii8-as-latin1, utf-16");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() != 0) {
      std::string what = e.what();  // the parser's sentence, in the voice of our other messages
      if (!what.empty()) what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
      throw Failure{kUsage, what};
    }
    std::ostringstream text, ignored;  // --help, --version
    app.exit(e, text, ignored);
    printAndCloseStandardOutput(text.str());
    return 0;
  }

  if (list) {
    printAndCloseStandardOutput(pairList());
    return 0;
  }
  if (outputPath && outputPath->empty())
    throw Failure{kUsage, "the output file name is empty"};
  if (detectOnly) {
    if (!fromToken.empty() || !toToken.empty() || outputPath)
      throw Failure{kUsage, "--detect takes only input files"};
    if (files.empty()) files.push_back("-");
    checkInputs(files, stdinClosed);
    detectInputs(files);
    return 0;
  }
  if (fromToken.empty() || toToken.empty())
    throw Failure{kUsage, "both --from and --to are needed"};
  const bool automatic = equalsAuto(fromToken);
  const hyconv::Scheme from = automatic ? hyconv::Scheme::Unicode : parseScheme(fromToken);
  const hyconv::Scheme to = parseScheme(toToken);
  const hyconv::InvalidUtf8Policy policy =
      replaceInvalid ? hyconv::InvalidUtf8Policy::Replace : hyconv::InvalidUtf8Policy::Stop;
  if (!automatic && hyconv::findPair(from, to) == nullptr) {
    const std::string targets = targetsOf(from);
    throw Failure{kUsage, "no conversion from " + std::string(hyconv::info(from).token) + " to " +
                              std::string(hyconv::info(to).token) + "; " +
                              (targets.empty() ? std::string(hyconv::info(from).token) +
                                                     " is never a source"
                                               : "from " +
                                                     std::string(hyconv::info(from).token) +
                                                     " there are: " + targets)};
  }

  if (files.empty()) files.push_back("-");
  checkInputs(files, stdinClosed);

  removeTempOnSignals();
  std::optional<Output> out;
  if (outputPath)
    out.emplace(*outputPath, files);
  else
    out.emplace();
  Counts counts;
  if (automatic) {
    for (const std::string& name : files) convertAuto(name, to, policy, *out, counts);
  } else {
    // One converter for the run, so that its counts cover every input; finish ends each text.
    hyconv::ByteStreamConverter converter(from, to, policy);
    for (const std::string& name : files) convertInput(name, converter, *out);
    counts.add(converter);
  }
  out->commit();
  reportCounts(counts);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool stdinClosed = holdClosedStandardDescriptors();
  try {
    return run(argc, argv, stdinClosed);
  } catch (const Failure& f) {
    // One line, whatever the message held; a usage error says where to look.
    std::string line = f.message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::cerr << "hyconv: " << line << (f.status == kUsage && f.pointToHelp ? " (try --help)" : "")
              << '\n';
    return f.status;
  } catch (const std::exception& e) {
    std::cerr << "hyconv: " << e.what() << '\n';
    return kBadInput;
  }
}
