// Freeing replaced entities over later frames.
#include "shared/retired_entities.hpp"

#include <algorithm>

namespace qm {
namespace {

// Freeing an entity reads all of it to find the components it owns, and the nodes of a map lie
// scattered over the heap: loading a node a few ahead overlaps those misses.
constexpr size_t kAhead = 4;

void prefetch_entity(const EntityMap::Node* node) {
  const auto* bytes = reinterpret_cast<const char*>(node);
  for (size_t offset = 0; offset < sizeof(EntityMap::Node); offset += 64) __builtin_prefetch(bytes + offset);
}

}  // namespace

void RetiredEntities::add(Map&& entities) {
  if (entities.empty()) return;
  held_ += entities.size();
  batches_.push_back({entities.take_nodes(), 0, false});
}

void RetiredEntities::add(Map::NodePtr entity) {
  if (!entity) return;
  // A batch that has begun to be freed takes no more, so freed slots never pile up in front of new ones.
  if (batches_.empty() || !batches_.back().singles || batches_.back().freed > 0) batches_.push_back({{}, 0, true});
  batches_.back().nodes.push_back(std::move(entity));
  ++held_;
  ++singly_since_release_;
}

void RetiredEntities::release(size_t budget) {
  singly_since_release_ = 0;
  budget = std::min(std::max(budget, held_ > kMaxHeld ? held_ - kMaxHeld : 0), held_);
  held_ -= budget;
  while (budget > 0) {
    Batch& oldest = batches_.front();
    const size_t take = std::min(budget, oldest.nodes.size() - oldest.freed);
    for (size_t end = oldest.freed + take; oldest.freed < end; ++oldest.freed) {
      if (oldest.freed + kAhead < oldest.nodes.size()) prefetch_entity(oldest.nodes[oldest.freed + kAhead].get());
      oldest.nodes[oldest.freed].reset();
    }
    budget -= take;
    if (oldest.freed == oldest.nodes.size()) batches_.pop_front();
  }
}

std::string_view RetiredEntities::oldest() const {
  if (batches_.empty()) return {};
  const Batch& batch = batches_.front();
  return batch.nodes[batch.freed]->entry.first;
}

}  // namespace qm
