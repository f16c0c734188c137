// Counting items on the player's stockpiles, and keeping the count while the mirror stays as it was.
#include "ui/stockpile_totals.hpp"

#include <algorithm>

#include "state/game_state.hpp"

namespace qm {
namespace {

// Totals item stacks lying on the player's stockpile zones and caches the result. The zones are
// first gathered as rectangles, then each stack's position is tested against them; a zone at x 10
// with width 3 holds 10, 11 and 12 but not 13. The cache keeps the rows with a Source describing
// the world they came from, and recounts when that Source no longer matches.
struct Rect {
  std::string_view area;
  int64_t x0, y0, x1, y1;  // half-open, in 64 bits so no zone can overflow
  bool contains(const Position& p) const { return p.area == area && x0 <= p.x && p.x < x1 && y0 <= p.y && p.y < y1; }
};

// The player's stockpile zones as rectangles: a zone of any size costs the same, where a set of its
// tiles would let one zone take all memory.
std::vector<Rect> own_stockpiles(const GameState& game) {
  std::vector<Rect> out;
  for (const auto& [area_id, area] : game.world().areas) {
    for (const auto& [id, e] : area.entities) {
      if (!e.zone || e.zone->zone_type != ZoneType::Stockpile || !e.position || e.owner_id != game.world().my_player_id)
        continue;
      const Position& p = *e.position;
      // Widened before adding, so a position near the 32-bit limit plus a width does not wrap.
      out.push_back({p.area, p.x, p.y, int64_t{p.x} + e.zone->width, int64_t{p.y} + e.zone->height});
    }
  }
  return out;
}

}  // namespace

StockpileTotals count_stockpile_totals(const GameState& game, const std::optional<std::string>& area) {
  const std::vector<Rect> stockpiles = own_stockpiles(game);
  StockpileTotals out;
  if (stockpiles.empty()) return out;
  for (const auto& [cache_id, cache] : game.world().areas) {
    for (const auto& [id, e] : cache.entities) {
      if (!e.item_stack || !e.position || !e.entity_type) continue;
      if (area && e.position->area != *area) continue;
      // One matching rectangle is enough, so a stack under overlapping zones is counted once.
      if (std::none_of(stockpiles.begin(), stockpiles.end(), [&](const Rect& r) { return r.contains(*e.position); }))
        continue;
      // The first stack of a type creates its row, with count 0 and no sprite.
      StockpileTotal& total = out[e.entity_type->text];
      total.count += e.item_stack->count;
      if (!total.sprite && e.render) total.sprite = *e.render;
    }
  }
  return out;
}

// Walks the saved list and the world's areas in step, matching by place as well as id, so
// source_of must store them in the same iteration order. The size check comes first and keeps
// `seen` from running past the end.
bool StockpileTotalsCache::Source::is(const GameState& game, const std::optional<std::string>& filter) const {
  if (player != game.world().my_player_id || area != filter || areas.size() != game.world().areas.size()) return false;
  auto seen = areas.begin();
  for (const auto& [id, cache] : game.world().areas) {
    const EntityMap::Version now = cache.entities.version();
    if (seen->first != id || seen->second.identity != now.identity || seen->second.changes != now.changes) return false;
    ++seen;
  }
  return true;
}

StockpileTotalsCache::Source StockpileTotalsCache::source_of(const GameState& game,
                                                             const std::optional<std::string>& area) {
  Source source{{}, game.world().my_player_id, area};
  source.areas.reserve(game.world().areas.size());
  for (const auto& [id, cache] : game.world().areas) source.areas.emplace_back(id, cache.entities.version());
  return source;
}

// The reference is to the cache's own rows, which a later call may overwrite.
const StockpileTotalsCache::Rows& StockpileTotalsCache::totals(const GameState& game,
                                                               const std::optional<std::string>& area) {
  if (!counted_from_ || !counted_from_->is(game, area)) {
    StockpileTotals counted = count_stockpile_totals(game, area);
    totals_.assign(std::make_move_iterator(counted.begin()), std::make_move_iterator(counted.end()));
    counted_from_ = source_of(game, area);
  }
  return totals_;
}

}  // namespace qm
