// The tiles an entity covers.
#include "state/footprint.hpp"

#include <algorithm>

namespace qm {

std::optional<Footprint> footprint_in(const SerializedEntity& entity, std::string_view area_id) {
  if (!entity.position || entity.position->area != area_id) return std::nullopt;
  uint32_t width = 1;
  uint32_t height = 1;
  // The first part present decides alone: an entity with both a zone and a sprite takes the zone's
  // measures, even if they are smaller.
  if (entity.zone) {
    width = entity.zone->width;
    height = entity.zone->height;
  } else if (entity.size) {
    width = entity.size->width;
    height = entity.size->height;
  } else if (entity.render) {
    width = entity.render->width;
    height = entity.render->height;
  }
  // A stored side of 0 counts as 1; with a width of 0, contains() would be false for every tile.
  return Footprint{entity.position->x, entity.position->y, std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1)};
}

// ---- the clicked tile ----------------------------------------------------------------------------

std::vector<std::string> entities_at(const WorldMirror& mirror, TileCoord tile) {
  const AreaCache* area = mirror.active_area();
  if (!area) return {};
  std::vector<const SerializedEntity*> colonists;
  std::vector<const SerializedEntity*> teleporters;
  std::vector<const SerializedEntity*> others;
  for (const auto& [id, e] : area->entities) {
    // Entities without a position in the active area drop out here, which is why the sort below
    // can read `position` unchecked.
    const auto covered = footprint_in(e, mirror.active_area_id);
    if (!covered || !covered->contains(tile)) continue;
    if (e.pawn) {
      colonists.push_back(&e);
    } else if (e.teleporter) {
      teleporters.push_back(&e);
    } else {
      others.push_back(&e);
    }
  }
  // The map's own order shifts when entries are erased, so ids settle it and the same tile lists
  // the same way each time.
  auto by_id = [](const SerializedEntity* a, const SerializedEntity* b) { return a->id < b->id; };
  std::sort(colonists.begin(), colonists.end(), by_id);
  std::sort(teleporters.begin(), teleporters.end(), by_id);
  std::sort(others.begin(), others.end(), [](const SerializedEntity* a, const SerializedEntity* b) {
    // Without a sprite an entity counts as layer 0. Layer 2 at y 5 comes before layer 1 at y 9;
    // within one layer, y 9 comes before y 5.
    const uint32_t la = a->render ? a->render->layer : 0;
    const uint32_t lb = b->render ? b->render->layer : 0;
    if (la != lb) return la > lb;
    if (a->position->y != b->position->y) return a->position->y > b->position->y;
    return a->id < b->id;
  });
  std::vector<std::string> ids;
  for (const auto* e : colonists) ids.push_back(e->id);
  // A tile with a teleporter offers only its colonists and teleporters.
  for (const auto* e : teleporters.empty() ? others : teleporters) ids.push_back(e->id);
  return ids;
}

}  // namespace qm
