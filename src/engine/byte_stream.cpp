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
  scratch_.decoded.reset();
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
  // It ends before a stable character (a cut: nothing before it changes what normalization makes
  // of what follows) with no character that is not stable in the kUtf8Margin bytes after it, so
  // that stretches that close go together; or before ill-formed bytes. Normalization cuts the
  // stretch within as it cuts the whole text, since it starts at a cut.
  std::size_t q = checked_, end = 0;
  std::size_t stableFrom = 0;  // the first of the stable characters since the last other, or 0
  std::size_t lastStable = 0;  // the last stable character after `from`, or 0
  std::size_t lookForCutsAt = kMostNormalized;
  while (q < size) {
    std::size_t length = 1;
    bool stable = d[q] < 0x80;
    if (!stable && d[q] - 0xC2u < 0x1Eu && q + 1 < size && (d[q + 1] & 0xC0) == 0x80) {
      length = 2;  // two bytes, the commonest here: Latin letters and combining marks
      stable = unicode::isStableCharacter((d[q] & 0x1Fu) << 6 | (d[q + 1] & 0x3Fu));
    } else if (!stable) {
      bool cut = false;
      length = unicode::charLength(d, q, size, cut);
      if (length == 0 || cut) {
        if (cut && !atEnd && stableFrom == 0) return false;  // the rest has not arrived
        end = cut && !atEnd ? stableFrom : q;
        break;
      }
      stable = unicode::isStableCharacter(unicode::decodeAt(d, q).cp);
    }
    if (!stable) {
      stableFrom = 0;
      if (q - from >= kMostNormalized && lastStable > from) {
        end = lastStable;  // long enough: cut before the last stable character
        break;
      }
      if (q - from >= lookForCutsAt) {
        // No stable character for long (a run of marks): the last cut before here, by the rule
        // that cuts runs of non-starters; looked for again only twice as far on, so that the
        // time stays in proportion to the text.
        unicode::NfcCuts cuts;
        for (std::size_t k = from; k < q; k += unicode::decodeAt(d, k).length)
          if (cuts.before(unicode::decodeAt(d, k).cp) && k > from) end = k;
        if (end != 0) break;
        lookForCutsAt *= 2;
      }
    } else if (stableFrom == 0) {
      stableFrom = lastStable = q;
      if (q - from >= kMostNormalized) {
        end = q;
        break;
      }
    } else if (q - stableFrom >= kUtf8Margin) {
      end = stableFrom;
      break;
    } else {
      lastStable = q;
    }
    q += length;
  }
  if (end == 0) {
    if (stableFrom != 0) {
      end = stableFrom;
    } else if (atEnd) {
      end = q;
    } else {
      return false;  // the cut after it has not arrived
    }
  }
  if (end <= from) return false;
  // Normalized as the walk normalizes it, between the stable characters: a letter and one mark
  // from the table of their composites, the rest through the normalizer.
  std::string bytes;
  bytes.reserve(end - from);
  UnitBuffer units, normalized;
  unicode::Utf8Encoder encoder;
  std::size_t copied = from;      // the bytes before this are in `bytes`
  std::size_t letter = SIZE_MAX;  // the stable character before the one at `k`, if any
  for (std::size_t k = from; k < end;) {
    const unicode::Decoded here = unicode::decodeAt(d, k);
    if (unicode::isStableCharacter(here.cp)) {
      letter = k;
      k += here.length;
      continue;
    }
    // The characters that are not stable, from `k` to `t`.
    std::size_t t = k + here.length;
    while (t < end && !unicode::isStableCharacter(unicode::decodeAt(d, t).cp))
      t += unicode::decodeAt(d, t).length;
    char32_t composite = 0;
    if (letter != SIZE_MAX && t == k + here.length &&
        unicode::composeLetterAndMark(unicode::decodeAt(d, letter).cp, here.cp, composite)) {
      bytes.append(window_, copied, (composite != 0 ? letter : t) - copied);
      if (composite != 0) {
        const char16_t unit = static_cast<char16_t>(composite);
        char utf8[8];
        bytes.append(utf8, unicode::putUnits(utf8, std::u16string_view(&unit, 1)) - utf8);
      }
    } else {
      const std::size_t first = letter != SIZE_MAX ? letter : k;
      bytes.append(window_, copied, first - copied);
      units.clear();
      units.commit(unicode::decodeWellFormed(d + first, t - first, units.claim(t - first)));
      normalized.clear();
      unicode::appendNfc(units.view(), normalized);
      encoder.encode(normalized.view(), bytes);
      encoder.finish(bytes);
    }
    copied = k = t;
    letter = SIZE_MAX;
  }
  bytes.append(window_, copied, end - copied);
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
    if (checked_ <= next_ + ahead_) return Outcome::Converted;
    end = charStartAtOrBefore(checked_ - ahead_);
  }
  convert(next_, end, out);
  next_ = end;
  // Keeps the last characters before `next_` that the rules may read as history.
  std::size_t keep = next_;
  for (std::size_t k = 0; k < behind_ && keep > 0; ++k)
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
  // Left uninitialised: written before it is read.
  if (!buffer_) buffer_ = std::unique_ptr<char[]>(new char[kBufferSize]);
  const auto* d = reinterpret_cast<const unsigned char*>(window_.data());
  while (begin < end) {
    const std::size_t stop =
        end - begin <= kBlock ? end : charStartAtOrBefore(begin + kBlock);
    // Room: kMostBytesPerByte bytes a byte converted, and kSlack for the whole-entry stores.
    HYCONV_ASSUME((stop - begin) * kMostBytesPerByte + kSlack <= kBufferSize);
    char* const w = run_(d, checked_, begin, stop, buffer_.get(), scratch_);
    HYCONV_ASSUME(w >= buffer_.get() && static_cast<std::size_t>(w - buffer_.get()) <=
                                             (stop - begin) * kMostBytesPerByte);
    out.append(buffer_.get(), static_cast<std::size_t>(w - buffer_.get()));
    begin = stop;
  }
}

}  // namespace hyconv::engine
