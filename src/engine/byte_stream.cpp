#include "engine/byte_stream.hpp"

#include <algorithm>

#include "unicode/nfc.hpp"
#include "unicode/utf8.hpp"

namespace hyconv::engine {

Outcome ByteStream::feed(std::string_view bytes, std::string& out) {
  window_.append(bytes);
  return advance(false, out);
}

Outcome ByteStream::finish(std::string& out) { return advance(true, out); }

void ByteStream::reset() {
  // A converter between texts holds no storage: many may be open at once, each idle.
  std::string().swap(window_);
  buffer_.reset();
  next_ = checked_ = cutAt_ = offset_ = grown_ = replaced_ = 0;
  started_ = false;
  scratch_.units.reset();
}

std::size_t ByteStream::charStartAtOrBefore(std::size_t i) const {
  if (source_ != SourceKind::ArmSCII8)
    while (i > 0 && (static_cast<unsigned char>(window_[i]) & 0xC0) == 0x80) --i;
  return i;
}

void ByteStream::replaceStretch(std::size_t from, std::size_t to, std::string_view with) {
  window_.replace(from, to - from, with);
  grown_ += to - from;
  grown_ -= with.size();  // may wrap for a moment; the sum stays exact
}

bool ByteStream::normalizeAround(bool atEnd) {
  const auto* d = reinterpret_cast<const unsigned char*>(window_.data());
  const std::size_t size = window_.size();
  // The stretch opens at the last cut: before the stable character just checked, or at the end
  // of the stretch normalized last. Nothing converted is touched: the margin kept unconverted
  // before checked_ is longer than a character.
  const std::size_t from = checked_ > cutAt_ ? charStartAtOrBefore(checked_ - 1) : checked_;
  HYCONV_ASSUME(from >= next_);
  // It ends at the first cut after which no character that normalization changes follows within
  // kUtf8Margin bytes (stretches that close go together), or before ill-formed bytes.
  unicode::NfcCuts cuts;
  std::size_t q = from, end = 0;
  std::size_t cutAfter = 0;  // the first cut after the last character that is not stable, or 0
  for (bool first = true; q < size; first = false) {
    bool cut = false;
    const std::size_t length = unicode::charLength(d, q, size, cut);
    if (length == 0 || cut) {
      if (cut && !atEnd && cutAfter == 0) return false;  // the rest has not arrived
      end = cutAfter != 0 && cut && !atEnd ? cutAfter : q;
      break;
    }
    const char32_t cp = unicode::decodeAt(d, q).cp;
    const bool stable = unicode::isStableCharacter(cp);
    if (cuts.before(cp) && !first) {
      if (q - from >= kMostNormalized || (!stable && cutAfter != 0)) {
        end = q;
        break;
      }
      if (cutAfter == 0) cutAfter = q;
    }
    if (!stable) {
      cutAfter = 0;
    } else if (cutAfter != 0 && q - cutAfter >= kUtf8Margin) {
      end = cutAfter;
      break;
    }
    q += length;
  }
  if (end == 0) {
    if (cutAfter != 0) {
      end = cutAfter;
    } else if (atEnd) {
      end = q;
    } else {
      return false;  // the cut after it has not arrived
    }
  }
  if (end <= from) return false;
  // Normalized as the walk normalizes it.
  UnitBuffer units, normalized;
  units.commit(unicode::decodeWellFormed(d + from, end - from, units.claim(end - from)));
  unicode::appendNfc(units.view(), normalized);
  std::string bytes;
  unicode::Utf8Encoder encoder;
  encoder.encode(normalized.view(), bytes);
  encoder.finish(bytes);
  replaceStretch(from, end, bytes);
  checked_ = cutAt_ = from + bytes.size();
  return true;
}

bool ByteStream::check(bool atEnd) {
  for (;;) {
    const auto* d = reinterpret_cast<const unsigned char*>(window_.data());
    const std::size_t size = window_.size();
    const unicode::Utf8Check c =
        unicode::checkUtf8(d + checked_, size - checked_, source_ == SourceKind::Latin);
    checked_ += c.valid;
    if (checked_ == size) return true;
    bool cut = false;
    const std::size_t length = unicode::charLength(d, checked_, size, cut);
    if (cut && !atEnd) return true;  // the rest of the character is to come
    if (length > 0 && !cut) {
      // Well formed, not stable: normalized in place.
      if (!normalizeAround(atEnd)) return true;
      continue;
    }
    if (!replace_) return false;
    // A maximal ill-formed subpart, or a character cut by the text's end: one U+FFFD.
    const std::size_t bad = cut ? size - checked_ : unicode::illFormedLength(d, checked_, size);
    replaceStretch(checked_, checked_ + bad, "\xEF\xBF\xBD");
    ++replaced_;
    checked_ += 3;
    cutAt_ = checked_;  // U+FFFD is stable: a cut comes after it
  }
}

Outcome ByteStream::advance(bool atEnd, std::string& out) {
  if (!started_) {
    if (source_ != SourceKind::ArmSCII8) {
      // A byte order mark at the very start is a signature, not text.
      constexpr std::string_view kMark = unicode::kByteOrderMark;
      const std::size_t n = std::min(window_.size(), kMark.size());
      if (std::string_view(window_).substr(0, n) == kMark.substr(0, n)) {
        if (n < kMark.size()) {
          if (!atEnd) return Outcome::Converted;  // not known yet
          if (n > 0) return Outcome::FallBack;    // a cut mark: ill-formed
        } else {
          window_.erase(0, kMark.size());
          offset_ += kMark.size();
        }
      }
    }
    started_ = true;
  }
  if (source_ == SourceKind::ArmSCII8) {
    checked_ = window_.size();
  } else if (!check(atEnd) || (atEnd && checked_ < window_.size())) {
    return Outcome::FallBack;
  }
  std::size_t end = checked_;
  if (!atEnd) {
    const std::size_t margin =
        source_ == SourceKind::ArmSCII8 ? kLookAhead : kUtf8Margin;
    if (checked_ <= next_ + margin) return Outcome::Converted;
    end = charStartAtOrBefore(checked_ - margin);
  }
  convert(next_, end, out);
  next_ = end;
  // Keeps the last kLookBehind characters before `next_` as history.
  std::size_t keep = next_;
  for (std::size_t k = 0; k < kLookBehind && keep > 0; ++k)
    keep = charStartAtOrBefore(keep - 1);
  if (keep > 0) {
    window_.erase(0, keep);
    offset_ += keep;
    next_ -= keep;
    checked_ -= keep;
    cutAt_ = cutAt_ > keep ? cutAt_ - keep : 0;
  }
  return Outcome::Converted;
}

void ByteStream::convert(std::size_t begin, std::size_t end, std::string& out) {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  const auto* d = reinterpret_cast<const unsigned char*>(window_.data());
  while (begin < end) {
    const std::size_t stop =
        end - begin <= kBlock ? end : charStartAtOrBefore(begin + kBlock);
    // Room: kMostBytesPerByte bytes a byte converted, and kSlack for the whole-entry stores.
    HYCONV_ASSUME((stop - begin) * kMostBytesPerByte + kSlack <= kBufferSize);
    char* const w = run_(d, checked_, begin, stop, buffer_.get(), scratch_);
    HYCONV_ASSUME(w >= buffer_.get() &&
                  static_cast<std::size_t>(w - buffer_.get()) <= (stop - begin) * kMostBytesPerByte);
    out.append(buffer_.get(), static_cast<std::size_t>(w - buffer_.get()));
    begin = stop;
  }
}

}  // namespace hyconv::engine
