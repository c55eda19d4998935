// The walk shared by every conversion: an input view with neighbour look-ups, the output buffer,
// and the loop that evaluates a rule list at every position.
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

#include "unicode/units.hpp"

namespace hyconv::engine {

using unicode::checkedAdd;
using unicode::checkedMul;
using unicode::ShortUnits;
using unicode::throwTooLarge;
using unicode::UnitBuffer;

// What a neighbour outside the text holds: no unit. It equals no unit value, so a test that it
// equals some unit fails and a test that it differs holds.
inline constexpr int kNoUnit = -1;

// How far any rule list looks: four units back, five ahead. The streaming converter keeps this
// much context around the positions it converts.
inline constexpr std::size_t kLookBehind = 4;
inline constexpr std::size_t kLookAhead = 5;

// How far one procedure's rules read: most read as far as above; the schemes that judge a whole
// word (is it all capitals?) read up to 32 units either way.
struct Reach {
  std::size_t behind, ahead;
};
inline constexpr Reach kNearReach{kLookBehind, kLookAhead};
inline constexpr Reach kWordReach{32, 32};

// A stretch of text. Index 0 is either the first unit of the whole text or has at least
// kLookBehind units of history before it in the view, so a look-up below 0 is outside the text.
// Likewise the view ends at the end of the text, or kLookAhead units after the last position
// walked.
class Input {
 public:
  constexpr Input(const char16_t* data, std::ptrdiff_t size) : data_(data), size_(size) {}
  constexpr explicit Input(std::u16string_view text)
      : data_(text.data()), size_(static_cast<std::ptrdiff_t>(text.size())) {}

  constexpr int at(std::ptrdiff_t i) const { return (i >= 0 && i < size_) ? data_[i] : kNoUnit; }
  // A position known to be inside the text: the walk's own positions.
  constexpr int inside(std::ptrdiff_t i) const { return data_[i]; }
  constexpr std::ptrdiff_t size() const { return size_; }

 private:
  const char16_t* data_;
  std::ptrdiff_t size_;
};

// One position of the walk and its neighbours, as the rules name them: the current unit, the
// unit k before, the unit k after.
class Cursor {
 public:
  constexpr Cursor(const Input& in, std::ptrdiff_t p) : in_(in), p_(p) {}

  constexpr int unit() const { return in_.inside(p_); }
  constexpr int before(int k = 1) const { return in_.at(p_ - k); }
  constexpr int after(int k = 1) const { return in_.at(p_ + k); }

  // The first position of the text: nothing stands before it.
  constexpr bool atTextStart() const { return before() == kNoUnit; }
  // Word start: the first position, or the previous unit is a space, CR or LF.
  constexpr bool atWordStart() const {
    const int b = before();
    return b == kNoUnit || b == u' ' || b == u'\r' || b == u'\n';
  }

 private:
  const Input& in_;
  std::ptrdiff_t p_;
};

// A conversion procedure walks the positions [begin, end) of the input, evaluating its rule list
// at each and appending what the rules write.
using ConversionProcedure = void (*)(const Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                                     UnitBuffer& out);

// The loop every procedure shares. `Rules` is the rule list: a callable taking a Cursor and the
// output buffer, evaluated in full at every position.
template <auto Rules>
[[gnu::flatten]] void walk(const Input& in, std::ptrdiff_t begin, std::ptrdiff_t end,
                           UnitBuffer& out) {
  for (std::ptrdiff_t p = begin; p < end; ++p) Rules(Cursor(in, p), out);
}

// The most units that any procedure writes for one input unit.
inline constexpr std::size_t kMostPerUnit = 4;

// Converts a whole text at once; adds the characters left out to `*leftOut` when given.
std::u16string convertWhole(ConversionProcedure procedure, std::u16string_view text,
                            std::size_t* leftOut = nullptr);

}  // namespace hyconv::engine
