// The world as the server has told it: the subscribed areas, the player, and the lists it sent.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/messages.hpp"
#include "state/area_cache.hpp"
#include "state/input_mode.hpp"
#include "state/retired_entities.hpp"

namespace qm {

struct WorldMirror {
  // -- the player, set by the login and the server's lists of them
  std::string my_player_id;
  std::vector<std::string> my_colonist_ids;  // sorted, unique
  uint64_t world_tick = 0;

  // -- the subscribed areas, and the one in view
  std::map<std::string, AreaCache, std::less<>> areas;
  std::string active_area_id;
  RetiredEntities retired;

  // -- lists the server sent on request, kept for the panels that show them
  std::optional<std::vector<BuildableInfo>> buildables;
  std::optional<std::vector<PlantableInfo>> plantables;
  std::optional<std::vector<RecipeInfo>> recipes;
  std::optional<std::vector<PortalSummary>> portals;
  std::vector<std::string> debug_area_ids;
  std::vector<FactionGoal> my_faction_goals;  // sorted

  AreaCache* active_area();
  const AreaCache* active_area() const;

  // The entity in the active area, else in the other areas by ascending id, preferring one that
  // stands in the area that holds it.
  const SerializedEntity* find_entity(std::string_view id) const;
  // Ids of the active area's entities whose footprint holds the tile, topmost first.
  std::vector<std::string> entities_at(TileCoord tile) const;

  void set_my_faction_goals(std::vector<FactionGoal> goals);
  void set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists);
};

}  // namespace qm
