// Buffers of UTF-16 units, and the arithmetic of sizes computed from input lengths.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace hyconv::unicode {

// Sizes computed from input lengths: an overflow throws rather than wrapping, which matters on
// 32-bit targets such as WebAssembly.
[[noreturn]] inline void throwTooLarge() { throw std::length_error("hyconv: text too large"); }
constexpr std::size_t checkedMul(std::size_t a, std::size_t b) {
  if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) throwTooLarge();
  return a * b;
}
constexpr std::size_t checkedAdd(std::size_t a, std::size_t b) {
  if (a > std::numeric_limits<std::size_t>::max() - b) throwTooLarge();
  return a + b;
}

// A short output of up to four units held in place, such as a letter's spelling: written with
// one fixed-size copy instead of a loop over its length.
struct ShortUnits {
  static constexpr std::size_t kMax = 4;
  char16_t units[kMax] = {};
  std::uint8_t size = 0;

  constexpr ShortUnits() = default;
  template <std::size_t N>
  constexpr ShortUnits(const char16_t (&literal)[N]) : size(N - 1) {  // NOLINT: implicit
    static_assert(N - 1 <= kMax, "at most four units");
    for (std::size_t i = 0; i + 1 < N; ++i) units[i] = literal[i];
  }
  constexpr std::u16string_view view() const { return {units, size}; }
  constexpr bool empty() const { return size == 0; }
  constexpr bool operator==(std::u16string_view other) const { return view() == other; }
};

// The units produced so far. Appending never fails short of memory: the initial reservation is
// a hint, not a limit. The write position is a plain pointer, so that a walk keeps it in a
// register. It also counts the characters that had no place in the target and were left out.
class UnitBuffer {
 public:
  UnitBuffer() = default;
  UnitBuffer(UnitBuffer&&) noexcept = default;
  UnitBuffer& operator=(UnitBuffer&&) noexcept = default;

  void reserve(std::size_t n) {
    if (n > capacity()) grow(n - count());
  }
  // A character the target cannot hold was left out.
  void noteLeftOut(std::size_t n = 1) { leftOut_ += n; }
  std::size_t leftOut() const { return leftOut_; }
  std::size_t takeLeftOut() { return std::exchange(leftOut_, 0); }

  // What a walk carries from one position to the next beyond what it writes: a mark that waits
  // for the end of its sentence. The walk visits each position once, in order, whether the text
  // comes whole or in pieces, so the carry is the same either way. A new text starts at 0:
  // reset() clears it, clear() keeps it.
  std::uint32_t carry = 0;
  [[gnu::always_inline]] void AppendUnit(char16_t unit) {
    if (next_ == end_) [[unlikely]]
      grow(1);
    *next_++ = unit;
  }
  [[gnu::always_inline]] void append(std::u16string_view units) {
    const std::size_t n = units.size();
    if (static_cast<std::size_t>(end_ - next_) < n) [[unlikely]]
      grow(n);
    // Rules write a few units at a time: a plain loop, which the compiler unrolls for a known
    // length, beats a call to a library copy.
    for (std::size_t i = 0; i < n; ++i) next_[i] = units[i];
    next_ += n;
  }
  // A literal: its length is known, so the copy unrolls.
  template <std::size_t N>
  [[gnu::always_inline]] void append(const char16_t (&literal)[N]) {
    append(std::u16string_view(literal, N - 1));
  }
  [[gnu::always_inline]] void append(const ShortUnits& s) {
    if (static_cast<std::size_t>(end_ - next_) < ShortUnits::kMax) [[unlikely]]
      grow(ShortUnits::kMax);
    std::copy_n(s.units, ShortUnits::kMax, next_);
    next_ += s.size;
  }
  // Room for `n` more units written straight through the pointer; `commit` then takes the
  // units up to where writing stopped.
  char16_t* claim(std::size_t n) {
    if (static_cast<std::size_t>(end_ - next_) < n) grow(n);
    return next_;
  }
  void commit(char16_t* end) { next_ = end; }

  std::size_t count() const { return static_cast<std::size_t>(next_ - data_.get()); }
  std::u16string_view view() const { return {data_.get(), count()}; }
  std::u16string take() {
    std::u16string out(view());
    clear();
    return out;
  }
  void clear() { next_ = data_.get(); }
  // Forgets the units and the count, and gives back the storage if it grew large.
  void reset() {
    if (capacity() > kKeptCapacity) {
      data_.reset();
      next_ = end_ = nullptr;
    }
    clear();
    leftOut_ = 0;
    carry = 0;
  }
  // Replaces the `n` units from `pos` on with `units`.
  void replace(std::size_t pos, std::size_t n, std::u16string_view units) {
    const std::size_t tail = count() - pos - n;
    if (units.size() > n) claim(units.size() - n);  // `units` lies outside this buffer
    char16_t* const at = data_.get() + pos;
    if (units.size() > n)
      std::copy_backward(at + n, at + n + tail, at + units.size() + tail);
    else if (units.size() < n)
      std::copy(at + n, at + n + tail, at + units.size());
    std::copy(units.begin(), units.end(), at);
    next_ = at + units.size() + tail;
  }
  // Drops the first `n` units, keeping the rest.
  void dropFront(std::size_t n) {
    const std::size_t rest = count() - n;  // n <= count()
    std::copy_n(data_.get() + n, rest, data_.get());
    next_ = data_.get() + rest;
  }

 private:
  static constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;

  std::unique_ptr<char16_t[]> data_;
  char16_t* next_ = nullptr;  // where the next unit goes
  char16_t* end_ = nullptr;   // end of the storage
  std::size_t leftOut_ = 0;

  std::size_t capacity() const { return static_cast<std::size_t>(end_ - data_.get()); }
  void grow(std::size_t more) {
    const std::size_t used = count();
    const std::size_t needed = checkedAdd(checkedAdd(used, more), 64);
    const std::size_t doubled =
        capacity() > std::numeric_limits<std::size_t>::max() / 4 ? needed : 2 * capacity();
    const std::size_t size = std::max(doubled, needed);
    if (size > std::numeric_limits<std::size_t>::max() / sizeof(char16_t)) throwTooLarge();
    std::unique_ptr<char16_t[]> bigger(new char16_t[size]);  // left uninitialised: written before read
    std::copy_n(data_.get(), used, bigger.get());
    data_ = std::move(bigger);
    next_ = data_.get() + used;
    end_ = data_.get() + size;
  }
};

}  // namespace hyconv::unicode
