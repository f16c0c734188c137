// How many of each kind of item lie on the player's own stockpiles: a view derived from the mirror,
// counted again only when the mirror has changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/entity_map.hpp"
#include "shared/messages.hpp"

namespace qm {

struct GameState;

struct StockpileTotal {
  uint64_t count = 0;
  std::optional<Render> sprite;  // the region of the first counted item that has one
};

using StockpileTotals = std::map<std::string, StockpileTotal>;

// Item counts by entity type over the tiles of the player's stockpile zones in every cached area,
// only in `area` when one is given. Reads every entity: see StockpileTotalsCache.
StockpileTotals count_stockpile_totals(const GameState& game, const std::optional<std::string>& area);

// The last totals counted, with what they were counted from: every area's entity map version, the
// player and the area filter. A frame in which none of them changed counts nothing.
class StockpileTotalsCache {
 public:
  // The totals by type name, in name order, as count_stockpile_totals counts them.
  using Rows = std::vector<std::pair<std::string, StockpileTotal>>;
  const Rows& totals(const GameState& game, const std::optional<std::string>& area);

 private:
  struct Source {
    std::vector<std::pair<std::string, EntityMap::Version>> areas;
    std::string player;
    std::optional<std::string> area;
    // Looks without allocating: it runs every frame the window shows.
    bool is(const GameState& game, const std::optional<std::string>& filter) const;
  };
  static Source source_of(const GameState& game, const std::optional<std::string>& area);

  std::optional<Source> counted_from_;
  Rows totals_;
};

}  // namespace qm
