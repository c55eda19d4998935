#include "app/dispatch.hpp"

#include <array>

#include "encoding/armscii8.hpp"
#include "unicode/nfc.hpp"
#include "reverse/alalc.hpp"
#include "reverse/alalc2022.hpp"
#include "reverse/hubschmann_meillet.hpp"
#include "reverse/iso9985.hpp"
#include "reverse/iso9985_rfc1345.hpp"
#include "reverse/vemor.hpp"
#include "romanise/alalc.hpp"
#include "romanise/alalc2022.hpp"
#include "romanise/bgn_pcgn.hpp"
#include "romanise/bgn_pcgn1981.hpp"
#include "romanise/hubschmann_meillet.hpp"
#include "romanise/iso9985.hpp"
#include "romanise/vemor.hpp"

namespace hyconv::app {
namespace {

// A row names its procedures once: HYCONV_ROW(4, ArmSCII8, ISO9985) runs ArmSCII8ToISO9985, and
// HYCONV_BYTES_ROW also ArmSCII8ToISO9985Bytes straight from bytes. The pairs whose bytes go
// through UTF-16 units (decoded and encoded four characters at a time) run faster that way.
#define HYCONV_ROW(order, from, to) \
  DispatchRow { Pair{order, Scheme::from, Scheme::to, #from "To" #to}, &from##To##to, nullptr }
#define HYCONV_BYTES_ROW(order, from, to)                                                    \
  DispatchRow {                                                                              \
    Pair{order, Scheme::from, Scheme::to, #from "To" #to}, &from##To##to, &from##To##to##Bytes \
  }

// A procedure whose rules read a whole word, with its road straight from bytes, which copies
// what writes itself and walks the rest (word_bytes.hpp, published.hpp).
#define HYCONV_WORD_ROW(order, from, to)                                                      \
  DispatchRow {                                                                              \
    Pair{order, Scheme::from, Scheme::to, #from "To" #to}, &from##To##to, &from##To##to##Bytes, \
        engine::kWordReach                                                                   \
  }

// In the order in which "Go!" tests them. Pairs without a row have no conversion.
const std::array kRows = {
    HYCONV_ROW(1, ArmSCII8, Unicode),  // through a byte table of its own, with no window
    HYCONV_BYTES_ROW(2, ArmSCII8, Vemor),
    HYCONV_BYTES_ROW(3, ArmSCII8, HubschmannMeillet),
    HYCONV_BYTES_ROW(4, ArmSCII8, ISO9985),
    HYCONV_BYTES_ROW(5, ArmSCII8, ISO9985RFC1345),
    HYCONV_BYTES_ROW(6, ArmSCII8, ALALC),
    HYCONV_BYTES_ROW(7, ArmSCII8, ALALCRFC1345),
    HYCONV_BYTES_ROW(8, ArmSCII8, BGNPCGN),
    HYCONV_ROW(9, Unicode, ArmSCII8),
    HYCONV_BYTES_ROW(10, Unicode, Vemor),
    HYCONV_BYTES_ROW(11, Unicode, HubschmannMeillet),
    HYCONV_BYTES_ROW(12, Unicode, ISO9985),
    HYCONV_BYTES_ROW(13, Unicode, ISO9985RFC1345),
    HYCONV_BYTES_ROW(14, Unicode, ALALC),
    HYCONV_BYTES_ROW(15, Unicode, ALALCRFC1345),
    HYCONV_BYTES_ROW(16, Unicode, BGNPCGN),
    HYCONV_BYTES_ROW(17, Vemor, ArmSCII8),
    HYCONV_BYTES_ROW(18, Vemor, Unicode),
    HYCONV_BYTES_ROW(19, HubschmannMeillet, Unicode),
    HYCONV_BYTES_ROW(20, HubschmannMeillet, ArmSCII8),
    HYCONV_BYTES_ROW(21, ISO9985, Unicode),
    HYCONV_BYTES_ROW(22, ISO9985, ArmSCII8),
    HYCONV_BYTES_ROW(23, ISO9985RFC1345, Unicode),
    HYCONV_BYTES_ROW(24, ISO9985RFC1345, ArmSCII8),
    HYCONV_BYTES_ROW(25, ALALC, Unicode),
    HYCONV_BYTES_ROW(26, ALALC, ArmSCII8),
    HYCONV_BYTES_ROW(27, ALALCRFC1345, Unicode),
    HYCONV_BYTES_ROW(28, ALALCRFC1345, ArmSCII8),
    // The schemes that follow today's published tables, after the window's 28. Their rules read
    // a whole word and carry a pending mark along the text.
    HYCONV_WORD_ROW(29, ArmSCII8, ALALC2022),
    HYCONV_WORD_ROW(30, Unicode, ALALC2022),
    HYCONV_WORD_ROW(31, ALALC2022, Unicode),
    HYCONV_WORD_ROW(32, ALALC2022, ArmSCII8),
    HYCONV_WORD_ROW(33, ArmSCII8, BGNPCGN1981),
    HYCONV_WORD_ROW(34, Unicode, BGNPCGN1981),
};

#undef HYCONV_ROW
#undef HYCONV_BYTES_ROW
#undef HYCONV_WORD_ROW

}  // namespace

std::span<const DispatchRow> dispatchTable() { return kRows; }

const DispatchRow* findRow(Scheme from, Scheme to) {
  for (const DispatchRow& row : kRows)
    if (row.pair.from == from && row.pair.to == to) return &row;
  return nullptr;
}

std::u16string convertWithRow(const DispatchRow& row, std::u16string_view text,
                              std::size_t* leftOut) {
  if (!normalizesSource(row.pair.from) || unicode::isNfc(text))
    return engine::convertWhole(row.procedure, text, leftOut);
  engine::UnitBuffer normalized;
  unicode::appendNfc(text, normalized);
  return engine::convertWhole(row.procedure, normalized.view(), leftOut);
}

}  // namespace hyconv::app
