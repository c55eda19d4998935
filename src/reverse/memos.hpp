// Who owns the memos of a reverse transliteration: the converters of its pair that are open. The
// first to need them makes them; the others share them; the last to close frees them. Nothing is
// kept for the life of the process, so a library that converted once holds no memos after.
#pragma once

#include <memory>

#include "simd/memo.hpp"

namespace hyconv::reverse {

// The memos of the pair that `pair` (an address unique to it) names: those already open, else
// new ones.
std::shared_ptr<simd::ReverseMemos> sharedMemos(const void* pair);

}  // namespace hyconv::reverse
