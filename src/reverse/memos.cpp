#include "reverse/memos.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace hyconv::reverse {
namespace {

// The memos open, by pair: a short list (one entry a reverse pair), never destroyed, so that a
// converter closed by a thread that outlives main() still finds it.
struct Registry {
  std::mutex lock;
  std::vector<std::pair<const void*, std::weak_ptr<simd::ReverseMemos>>> open;
};

Registry& registry() {
  static Registry* const r = new Registry;
  return *r;
}

}  // namespace

std::shared_ptr<simd::ReverseMemos> sharedMemos(const void* pair) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> hold(r.lock);
  for (auto& [key, memos] : r.open)
    if (key == pair) {
      if (auto held = memos.lock()) return held;
      auto made = std::make_shared<simd::ReverseMemos>();
      memos = made;
      return made;
    }
  auto made = std::make_shared<simd::ReverseMemos>();
  r.open.emplace_back(pair, made);
  return made;
}

}  // namespace hyconv::reverse
