#include "fast/utf8_armscii8.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "encoding/armscii8.hpp"
#include "engine/utf8.hpp"
#include "fast/bytes.hpp"
#include "fast/wide.hpp"

namespace hyconv::fast {
namespace {

// The leads of the two-byte characters the wide kernel reads, one row each: the Armenian block
// (U+0500-U+05BF) and the Latin-1 signs (U+0080-U+00BF: no-break space, guillemets).
constexpr unsigned char kRowLeads[4] = {0xD4, 0xD5, 0xD6, 0xC2};

const Utf8ArmSCII8Tables& wideTables() {
  static const Utf8ArmSCII8Tables tables = [] {
    Utf8ArmSCII8Tables t{};
    unsigned char bytes[2];
    for (int u = 0; u < 128; ++u) {
      const int count = armscii8BytesOf(u, bytes);
      t.ascii[u] = count == 1 ? bytes[0] : 0;
    }
    for (int row = 0; row < 4; ++row) {
      const unsigned lead = kRowLeads[row];
      t.leadRow[lead & 0x3F] = static_cast<std::uint8_t>(row << 6);
      t.leadOk[lead & 0x3F] = 1;
      for (unsigned last = 0; last < 64; ++last) {
        const int cp = static_cast<int>(((lead & 0x1Fu) << 6) | last);
        const int count = armscii8BytesOf(cp, bytes);
        // A byte 0 would read as "not one byte"; only U+0000 writes it.
        if (count == 1 && bytes[0] == 0) throw std::logic_error("hyconv: wide table");
        t.two[row * 64 + last] = count == 1 ? bytes[0] : 0;
      }
    }
    return t;
  }();
  return tables;
}

}  // namespace

std::size_t Utf8ToArmSCII8::convert(std::string_view bytes, std::string& out, bool& illFormed) {
  const Utf8ArmSCII8Tables& t = wideTables();
  // A block's characters may run three bytes past it; each byte writes at most two, and the wide
  // kernel stores 64 at a time.
  if (!buffer_) buffer_ = std::make_unique<char[]>(2 * (kBlock + 4) + 64);
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  illFormed = false;
  while (i < n) {
    const std::size_t stop = std::min(n, i + kBlock);
    char* w = buffer_.get();
    bool stopped = false;
    while (i < stop && !stopped) {
      const WideStep step = utf8ToArmSCII8Wide(d + i, stop - i, w, t);
      i += step.read;
      w = step.w;
      // What the wide kernel does not read, a character at a time up to the first one it could
      // not read (then the rest of the block goes back to it), or for a block's length.
      for (const std::size_t until = std::min(stop, i + 64); i < until;) {
        if (d[i] < 0x80 && t.ascii[d[i]] != 0) {
          *w++ = static_cast<char>(t.ascii[d[i++]]);
          continue;
        }
        if (i + 1 < n && d[i] >= 0xC2 && d[i] < 0xE0 && (d[i + 1] & 0xC0) == 0x80 &&
            t.leadOk[d[i] & 0x3F]) {
          if (const auto one = t.two[t.leadRow[d[i] & 0x3F] + (d[i + 1] & 0x3F)]; one != 0) {
            *w++ = static_cast<char>(one);
            i += 2;
            continue;
          }
        }
        bool cut = false;
        const std::size_t length = charLength(d, i, n, cut);
        if (length == 0 || cut) {
          illFormed = length == 0;
          stopped = true;
          break;
        }
        const char32_t cp = decodeAt(d, i).cp;
        unsigned char two[2];
        if (cp < 0x10000) {
          const int count = armscii8BytesOf(static_cast<int>(cp), two);
          for (int k = 0; k < count; ++k) *w++ = static_cast<char>(two[k]);
          leftOut_ += count == 0;
        } else {
          // A surrogate pair: neither half has a code, and the character counts once.
          const int high = armscii8BytesOf(highOf(cp), two);
          for (int k = 0; k < high; ++k) *w++ = static_cast<char>(two[k]);
          const int low = armscii8BytesOf(lowOf(cp), two);
          for (int k = 0; k < low; ++k) *w++ = static_cast<char>(two[k]);
          leftOut_ += high == 0;
        }
        i += length;
        break;
      }
    }
    out.append(buffer_.get(), static_cast<std::size_t>(w - buffer_.get()));
    if (stopped) break;
  }
  return i;
}

Step Utf8ToArmSCII8::feed(std::string_view bytes, std::string& out) {
  if (!started_) {
    const std::size_t take = std::min(engine::kByteOrderMark.size() - carry_.size(), bytes.size());
    carry_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (carry_.size() < engine::kByteOrderMark.size()) return Step::Converted;
    started_ = true;
    if (carry_ == engine::kByteOrderMark) {
      offset_ += carry_.size();
      carry_.clear();
    }
  }
  bool illFormed = false;
  if (!carry_.empty()) {
    // The carried bytes, with enough of the new ones to end any character they start.
    const std::size_t had = carry_.size();
    const std::size_t take = std::min<std::size_t>(4, bytes.size());
    carry_.append(bytes.substr(0, take));
    const std::size_t read = convert(carry_, out, illFormed);
    offset_ += read;
    if (illFormed) {
      pending_.assign(carry_, read);
      pending_.append(bytes.substr(take));
      carry_.clear();
      return Step::HandOver;
    }
    if (read < had) {  // still cut: every new byte went into the carry
      carry_.erase(0, read);
      return Step::Converted;
    }
    bytes.remove_prefix(read - had);
    carry_.clear();
  }
  const std::size_t read = convert(bytes, out, illFormed);
  offset_ += read;
  if (illFormed) {
    pending_.assign(bytes.substr(read));
    return Step::HandOver;
  }
  carry_.assign(bytes.substr(read));
  return Step::Converted;
}

Step Utf8ToArmSCII8::finish(std::string& out) {
  started_ = true;  // a text shorter than a byte order mark holds none
  if (carry_.empty()) return Step::Converted;
  bool illFormed = false;
  const std::size_t read = convert(carry_, out, illFormed);
  offset_ += read;
  if (read == carry_.size()) {
    carry_.clear();
    return Step::Converted;
  }
  pending_.assign(carry_, read);
  carry_.clear();
  return Step::HandOver;
}

void Utf8ToArmSCII8::reset() {
  carry_.clear();
  pending_.clear();
  offset_ = 0;
  leftOut_ = 0;
  started_ = false;
}

}  // namespace hyconv::fast
