// The game in progress: the mirror of the subscribed world, what the player is doing with it, and
// the windows around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/messages.hpp"
#include "state/area_cache.hpp"
#include "state/interaction.hpp"
#include "state/panel_flags.hpp"
#include "state/requests.hpp"
#include "state/world_mirror.hpp"

namespace qm {

// Replaced by a fresh one when the player leaves the game; main thread only.
class GameState {
 public:
  // The world as the server told it. Only the application of server messages changes it, through
  // MirrorAccess; everyone else reads.
  const WorldMirror& world() const { return world_; }
  Interaction interaction;
  PanelState panels;

  const AreaCache* active_area() const { return world_.active_area(); }
  const SerializedEntity* find_entity(std::string_view id) const { return world_.find_entity(id); }

  // Changes the selection. What the panels fetched for the selection (recipes, the portal list and
  // its picker) goes with it, and stays while the same entity is selected again. A workshop asks for
  // its recipes.
  [[nodiscard]] Requests select_entity(std::optional<std::string> id, SelectionOrigin origin);
  // Makes `area_id` the area in view. Switching to another area leaves the armed tool as Escape
  // would (its tiles belong to the area it was armed in), forgets the clicked tile and closes the
  // rename dialog of the old map; the selection stays.
  void show_area(std::string area_id);
  // A portal link was offered: the picker closes, and the statuses in its list are stale, so the next
  // opening asks anew.
  void offer_sent();
  bool selected_is_own_pawn() const;
  const SerializedEntity* selected_path_entity() const;

 private:
  friend class MirrorAccess;  // sync's door to the mirror
  WorldMirror world_;
};

}  // namespace qm
