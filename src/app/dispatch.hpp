// The dispatch table: which procedure serves which (From, To) pair, in the fixed order in which
// "Go!" tests the pairs. The library, the command and the window all read it.
#pragma once

#include <span>
#include <string>

#include "engine/engine.hpp"
#include "engine/byte_cursors.hpp"
#include "hyconv/hyconv.hpp"

namespace hyconv::app {

struct DispatchRow {
  Pair pair;
  engine::ConversionProcedure procedure;  // the rule walk over UTF-16 units: the reference
  engine::ByteRun bytes;  // the same straight from bytes to bytes; null where another path serves
  engine::Reach reach = engine::kNearReach;  // how far the procedure's rules read
};

// The rows that exist, in dispatch order.
std::span<const DispatchRow> dispatchTable();
const DispatchRow* findRow(Scheme from, Scheme to);

// Latin sources are read in normalization form C; the Armenian encodings as they stand.
constexpr bool normalizesSource(Scheme from) {
  return from != Scheme::ArmSCII8 && from != Scheme::Unicode;
}

// Converts a whole UTF-16 text with one row, as every face does: normalizing a Latin source first.
// Adds the characters left out to `*leftOut` when given.
std::u16string convertWithRow(const DispatchRow& row, std::u16string_view text,
                              std::size_t* leftOut = nullptr);

}  // namespace hyconv::app
