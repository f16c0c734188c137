// Entities that snapshots and deltas replaced, freed a little each frame.
#pragma once

#include <cstddef>
#include <vector>

#include "state/area_cache.hpp"

namespace qm {

// Entities of replaced and evicted areas, freed a little each frame: freeing a snapshot of tens of
// thousands of entities at once would stall the frame that replaced it.
// Past kMaxHeld retired entities the excess is freed at once, so memory stays bounded whatever the
// server sends.
class RetiredEntities {
 public:
  using Map = EntityMap;
  static constexpr size_t kMaxHeld = 100000;

  void add(Map&& entities);
  void add(SerializedEntity&& entity);
  // Frees up to `budget` entities (more when over kMaxHeld), oldest first.
  void release(size_t budget);
  size_t size() const { return held_; }

 private:
  std::vector<Map> maps_;
  std::vector<SerializedEntity> singles_;
  size_t held_ = 0;
};

}  // namespace qm
