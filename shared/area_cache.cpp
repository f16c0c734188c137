// Reading an area's terrain safely, whatever shape the snapshot had.
#include "shared/area_cache.hpp"

namespace qm {

std::optional<TileKind> AreaCache::tile_at(int64_t x, int64_t y) const {
  if (x < 0 || y < 0 || x >= map_width || y >= map_height) return std::nullopt;
  const auto row = static_cast<size_t>(y);
  const auto column = static_cast<size_t>(x);
  if (row >= grid.size() || column >= grid[row].size()) return std::nullopt;
  return grid[row][column];
}

}  // namespace qm
