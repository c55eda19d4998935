// hyconv: converts files or standard input between ArmSCII-8, Unicode and the Latin schemes.
//
// Exit status: 0 on success, 1 for bad input (invalid UTF-8, an unreadable file, a failed write),
// 2 for a usage error (unknown scheme, a pair with no conversion, bad options).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "hyconv/hyconv.hpp"

namespace {

constexpr int kBadInput = 1;
constexpr int kUsage = 2;
constexpr std::size_t kChunk = 1 << 16;

struct Failure {
  int status;
  std::string message;
};

std::string knownTokens() {
  std::string list;
  for (const hyconv::SchemeInfo& s : hyconv::schemes()) {
    if (!list.empty()) list += ", ";
    list += s.token;
  }
  return list;
}

hyconv::Scheme parseScheme(const std::string& token) {
  if (auto s = hyconv::schemeFromToken(token)) return *s;
  throw Failure{kUsage, "unknown scheme '" + token + "' (known: " + knownTokens() + ")"};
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

void printPairs() {
  for (const hyconv::Pair& p : hyconv::pairs()) {
    const auto& from = hyconv::info(p.from);
    const auto& to = hyconv::info(p.to);
    std::printf("%2d  %-18s -> %-18s  From \"%.*s\", To \"%.*s\"\n", p.order,
                std::string(from.token).c_str(), std::string(to.token).c_str(),
                static_cast<int>(from.fromCaption.size()), from.fromCaption.data(),
                static_cast<int>(to.toCaption.size()), to.toCaption.data());
  }
}

// Where the output goes: standard output, or a temporary file beside the named output that takes
// its name only when everything succeeded.
class Output {
 public:
  explicit Output(const std::optional<std::string>& path) {
    if (!path) return;
    path_ = *path;
    temp_ = path_ + ".XXXXXX";
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) throw Failure{kBadInput, "cannot create " + temp_ + ": " + std::strerror(errno)};
  }
  ~Output() {
    if (!path_.empty() && fd_ >= 0) {  // not committed: leave nothing behind
      close(fd_);
      unlink(temp_.c_str());
    }
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string& bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        throw Failure{kBadInput, "cannot write " + name() + ": " + std::strerror(errno)};
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    bytes.clear();
  }

  void commit() {
    if (path_.empty()) return;
    // Keep the usual permissions of a new file rather than mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    if (close(fd_) != 0) {
      fd_ = -1;
      unlink(temp_.c_str());
      throw Failure{kBadInput, "cannot write " + path_ + ": " + std::strerror(errno)};
    }
    fd_ = -1;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
      const int e = errno;
      unlink(temp_.c_str());
      throw Failure{kBadInput, "cannot write " + path_ + ": " + std::strerror(e)};
    }
  }

 private:
  std::string path_, temp_;
  int fd_ = STDOUT_FILENO;
  std::string name() const { return path_.empty() ? "standard output" : path_; }
};

struct InputFile {
  std::string name;  // as given; "-" is standard input
  int fd;
};

std::vector<InputFile> openInputs(std::vector<std::string> names) {
  if (names.empty()) names.push_back("-");
  std::vector<InputFile> files;
  for (const std::string& name : names) {
    if (name == "-") {
      files.push_back({name, STDIN_FILENO});
      continue;
    }
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure{kBadInput, "cannot read " + name + ": " + std::strerror(errno)};
    files.push_back({name, fd});
  }
  return files;
}

void convertFile(const InputFile& file, hyconv::Scheme from, hyconv::Scheme to, Output& out) {
  const std::string label = file.name == "-" ? "standard input" : file.name;
  hyconv::ByteStreamConverter converter(from, to);  // each file is a text of its own
  std::vector<char> chunk(kChunk);
  std::string converted;
  try {
    for (;;) {
      const ssize_t r = read(file.fd, chunk.data(), chunk.size());
      if (r < 0) {
        if (errno == EINTR) continue;
        throw Failure{kBadInput, "cannot read " + label + ": " + std::strerror(errno)};
      }
      if (r == 0) break;
      converter.feed(std::string_view(chunk.data(), static_cast<std::size_t>(r)), converted);
      out.write(converted);
    }
    converter.finish(converted);
    out.write(converted);
  } catch (const hyconv::InvalidUtf8& e) {
    throw Failure{kBadInput, label + ": invalid UTF-8 at byte " + std::to_string(e.offset())};
  }
}

int run(int argc, char** argv) {
  CLI::App app{"Converts Armenian text between ArmSCII-8, Unicode and Latin transliterations.\n"
               "ArmSCII-8 is read and written as raw bytes, everything else as UTF-8.",
               "hyconv"};
  std::string fromToken, toToken;
  std::optional<std::string> outputPath;
  std::vector<std::string> files;
  bool list = false;
  app.add_option("-f,--from", fromToken, "source scheme (see --list)");
  app.add_option("-t,--to", toToken, "target scheme (see --list)");
  app.add_option("-o,--output", outputPath,
                 "write to this file; it appears only when the conversion succeeded");
  app.add_option("files", files, "input files; none or \"-\" reads standard input");
  app.add_flag("--list", list, "list the available conversions in dispatch order");
  app.set_version_flag("--version", "hyconv " + std::string(hyconv::kVersion));
  app.footer("Schemes: " + knownTokens() + "\nAliases: hm, bgn, iso, alalc, utf8, armscii-8");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsage;
  }

  if (list) {
    printPairs();
    return 0;
  }
  if (fromToken.empty() || toToken.empty())
    throw Failure{kUsage, "both --from and --to are needed (try --help or --list)"};
  const hyconv::Scheme from = parseScheme(fromToken);
  const hyconv::Scheme to = parseScheme(toToken);
  if (hyconv::findPair(from, to) == nullptr) {
    const std::string targets = targetsOf(from);
    throw Failure{kUsage, "no conversion from " + std::string(hyconv::info(from).token) + " to " +
                              std::string(hyconv::info(to).token) + "; " +
                              (targets.empty() ? std::string(hyconv::info(from).token) +
                                                     " is never a source"
                                               : "from " +
                                                     std::string(hyconv::info(from).token) +
                                                     " there are: " + targets)};
  }

  std::vector<InputFile> inputs = openInputs(files);
  Output out(outputPath);
  for (const InputFile& file : inputs) convertFile(file, from, to, out);
  out.commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const Failure& f) {
    std::cerr << "hyconv: " << f.message << '\n';
    return f.status;
  } catch (const std::exception& e) {
    std::cerr << "hyconv: " << e.what() << '\n';
    return kBadInput;
  }
}
