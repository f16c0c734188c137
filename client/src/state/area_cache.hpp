// The mirror of one subscribed area: its terrain as received and its entities by id.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/messages.hpp"

namespace qm {

// Hashes any text the same way, so maps keyed by std::string can be searched with a string_view.
// Deliberately not noexcept: libstdc++ then stores each key's hash in its node, so a lookup walking
// a bucket compares stored hashes instead of hashing every key it passes.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Entities by id: hash lookups.
using EntityMap = std::unordered_map<std::string, SerializedEntity, TextHash, std::equal_to<>>;

struct AreaCache {
  // Terrain rows exactly as received: row y, column x. A malformed snapshot may hold fewer rows or
  // shorter rows than map_width x map_height say, so read it only through tile_at.
  std::vector<std::vector<TileKind>> grid;
  std::string map_display_name;
  std::optional<std::string> map_owner_id;
  EntityMap entities;
  uint32_t map_width = 0;
  uint32_t map_height = 0;
  std::pair<float, float> camera{0.0f, 0.0f};  // the map point, in tiles, at the window centre

  // The terrain of a tile; none outside the map or where the snapshot left the grid short.
  std::optional<TileKind> tile_at(int64_t x, int64_t y) const;
};

}  // namespace qm
