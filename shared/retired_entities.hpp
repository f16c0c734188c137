// Entities that snapshots and deltas replaced, freed a little each frame.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "shared/entity_map.hpp"

namespace qm {

// Entities of replaced and evicted areas and single replaced or destroyed entities, freed a little
// each frame, oldest first whatever their kind: freeing a snapshot of tens of thousands of entities at
// once would stall the frame that replaced it.
// Past kMaxHeld retired entities the excess is freed at once, so memory stays bounded whatever the
// server sends.
class RetiredEntities {
 public:
  using Map = EntityMap;
  static constexpr size_t kMaxHeld = 100000;

  RetiredEntities() = default;
  // What one mirror retired is that mirror's to free: a copy of the mirror starts with nothing to free,
  // and one assigned a copy still frees what it held.
  RetiredEntities(const RetiredEntities&) {}
  RetiredEntities& operator=(const RetiredEntities&) { return *this; }
  RetiredEntities(RetiredEntities&&) noexcept = default;
  RetiredEntities& operator=(RetiredEntities&&) noexcept = default;
  ~RetiredEntities() = default;

  void add(Map&& entities);
  void add(Map::NodePtr entity);  // null: nothing to add
  // Frees up to `budget` entities (more when over kMaxHeld), oldest first.
  void release(size_t budget);
  // A frame's share: `budget` of the oldest, and as many again as deltas retired one at a time since
  // the last release. That keeps pace with any stream of updates, so they never pile up to kMaxHeld,
  // while what a replaced snapshot left still goes `budget` a frame.
  void release_frame(size_t budget) { release(budget + singly_since_release_); }
  // Frees everything at once, where there are no frames to spread it over.
  void release_all() { release(held_); }
  size_t size() const { return held_; }
  // The id of the entity that goes next; empty when none is held.
  std::string_view oldest() const;

 private:
  // The entities of one retired map, or single entities retired one after another. Freed from the
  // front by advancing `freed`, so nothing behind it moves.
  struct Batch {
    std::vector<Map::NodePtr> nodes;
    size_t freed = 0;
    bool singles = false;
  };
  std::deque<Batch> batches_;  // oldest first
  size_t held_ = 0;
  size_t singly_since_release_ = 0;
};

}  // namespace qm
