#include "engine/utf8.hpp"

#include <algorithm>
#include <cstring>

#include "hyconv/hyconv.hpp"

namespace hyconv::engine {
namespace {

// Length of a sequence by its lead byte; 0 for a byte that cannot lead one.
constexpr std::size_t sequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Whether the second byte is allowed after this lead byte (rules out overlong forms, surrogates
// and code points above U+10FFFF).
constexpr bool secondByteFits(unsigned char lead, unsigned char b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

constexpr bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void appendCodePoint(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one sequence starting at p (n bytes available, p[0] at input offset `at`). Returns the
// bytes used, or 0 if the bytes end before the sequence does (and are a valid prefix of one).
std::size_t decodeOne(const unsigned char* p, std::size_t n, std::size_t at, std::u16string& out) {
  const unsigned char lead = p[0];
  const std::size_t len = sequenceLength(lead);
  if (len == 0) throw InvalidUtf8(at);
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= n) return 0;
    const bool fits = i == 1 ? secondByteFits(lead, p[1]) : isContinuation(p[i]);
    if (!fits) throw InvalidUtf8(at);
  }
  char32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  appendCodePoint(cp, out);
  return len;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void Utf8Decoder::decode(std::string_view bytes, std::u16string& out) {
  if (!started_) {
    const std::size_t take = std::min(kByteOrderMark.size() - head_.size(), bytes.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < kByteOrderMark.size()) return;
    started_ = true;
    if (head_ == kByteOrderMark)
      offset_ += head_.size();
    else
      decodeBody(head_, out);
    head_.clear();
  }
  decodeBody(bytes, out);
}

void Utf8Decoder::decodeBody(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();

  // Complete a sequence cut by the previous piece, one byte at a time.
  if (pendingCount_ > 0) {
    const std::size_t at = offset_ - pendingCount_;
    while (n > 0 && pendingCount_ > 0) {
      pending_[pendingCount_++] = *p++;
      --n;
      ++offset_;
      if (decodeOne(pending_, pendingCount_, at, out) > 0) pendingCount_ = 0;
    }
    if (pendingCount_ > 0) return;
  }

  out.reserve(out.size() + n);
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, the common case for Latin text.
    while (i < n && p[i] < 0x80) out.push_back(p[i++]);
    if (i == n) break;
    const std::size_t used = decodeOne(p + i, n - i, offset_ + i, out);
    if (used == 0) {
      pendingCount_ = n - i;
      std::memcpy(pending_, p + i, pendingCount_);
      break;
    }
    i += used;
  }
  offset_ += n;
}

void Utf8Decoder::finish(std::u16string& out) {
  if (!started_) {
    started_ = true;
    if (head_ != kByteOrderMark) decodeBody(head_, out);
  }
  const std::size_t at = offset_ - pendingCount_;
  const bool cut = pendingCount_ > 0;
  *this = Utf8Decoder();
  if (cut) throw InvalidUtf8(at);
}

void Utf8Encoder::encode(std::u16string_view units, std::string& out) {
  out.reserve(out.size() + units.size() * 2);
  for (char16_t u : units) {
    if (high_ != 0) {
      const char16_t high = high_;
      high_ = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        const char32_t cp = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (u - 0xDC00);
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        continue;
      }
      out.append("\xEF\xBF\xBD");
    }
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
}

void Utf8Encoder::finish(std::string& out) {
  if (high_ != 0) out.append("\xEF\xBF\xBD");
  high_ = 0;
}

}  // namespace hyconv::engine
