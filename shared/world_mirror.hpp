// The world as the server has told it: the subscribed areas, the player, and the lists it sent; and
// the one place where each server message changes it. The client keeps one, and so does the recorder,
// to write as keyframes what the client holds: both apply messages here, so the two cannot drift.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/area_cache.hpp"
#include "shared/messages.hpp"
#include "shared/retired_entities.hpp"

namespace qm {

struct WorldMirror {
  // -- the player, set by the login and the server's lists of them
  std::string my_player_id;
  std::vector<std::string> my_colonist_ids;  // sorted, unique
  uint64_t world_tick = 0;

  // -- the subscribed areas, and the one in view
  std::map<std::string, AreaCache, std::less<>> areas;
  std::string active_area_id;
  // What snapshots, deltas and forgotten areas replaced, for the holder to free when it suits it.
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

  // ---- what each server message does to the world ------------------------------------------------
  // The messages' payloads are moved out. Messages that change nothing here (errors, the player's
  // status on a known world, a save's completion) have no overload.

  void apply(msg::Welcome& m) { my_player_id = std::move(m.player_id); }
  // A world that no longer knows the player: nothing is held any more but the player.
  void apply(msg::PlayerStatus& m);
  // Replaces the area wholesale, a repeated id's last entity winning, and makes it the one in view.
  void apply(msg::AreaState& m);
  // Patches the entities of a cached area; an update of another area changes nothing.
  void apply(msg::StateUpdate& m);
  void apply(msg::MapMetaUpdated& m);
  void apply(msg::WorldClock& m) { world_tick = m.tick; }
  void apply(msg::DebugWorldMeta& m);
  void apply(msg::MyColonists& m) { set_colonist_ids_from_server(m.colonists); }
  void apply(msg::MyFactionGoals& m) { set_my_faction_goals(std::move(m.goals)); }
  void apply(msg::BuildableList& m) { buildables = std::move(m.items); }
  void apply(msg::PlantableList& m) { plantables = std::move(m.items); }
  void apply(msg::RecipeList& m) { recipes = std::move(m.recipes); }
  void apply(msg::PortalList& m) { portals = std::move(m.portals); }

  // Drops a cached area, as leaving its subscription or the cache's bound does; its entities are
  // retired. The one way an area leaves the mirror but a new one.
  void forget_area(std::string_view area_id);

  void set_my_faction_goals(std::vector<FactionGoal> goals);
  // The ids of the player's own pawns among `colonists`.
  void set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists);
};

// Whether the mirror has an apply() for a message kind.
template <class M>
concept AppliedToMirror = requires(WorldMirror& mirror, M& message) {
  mirror.apply(message);
};

// Applies any server message with its overload; those without one change nothing.
void apply_to_mirror(WorldMirror& mirror, ServerMessage& message);

}  // namespace qm
