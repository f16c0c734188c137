// Freeing replaced entities over later frames.
#include "state/retired_entities.hpp"

#include <algorithm>

namespace qm {

void RetiredEntities::add(Map&& entities) {
  held_ += entities.size();
  if (!entities.empty()) maps_.push_back(std::move(entities));
}

void RetiredEntities::add(SerializedEntity&& entity) {
  singles_.push_back(std::move(entity));
  ++held_;
}

void RetiredEntities::release(size_t budget) {
  // A budget below the excess over kMaxHeld is raised to it: with 100250 held and a budget of 100,
  // 250 are freed. The cap at held_ guarantees that the loop below finds a front map whenever
  // budget is left.
  budget = std::min(std::max(budget, held_ > kMaxHeld ? held_ - kMaxHeld : 0), held_);
  held_ -= budget;
  const size_t from_singles = std::min(budget, singles_.size());
  singles_.erase(singles_.begin(), singles_.begin() + static_cast<std::ptrdiff_t>(from_singles));
  budget -= from_singles;
  while (budget > 0) {
    Map& oldest = maps_.front();
    if (oldest.size() <= budget) {
      budget -= oldest.size();
      maps_.erase(maps_.begin());
      continue;
    }
    // What remains of this map stays at the front, where the next call goes on.
    for (; budget > 0; --budget) oldest.erase(oldest.begin());
  }
}

}  // namespace qm
