// What the player is doing with the map: the selection, where they look, and the armed tool.
#pragma once

#include <optional>
#include <string>

#include "state/camera.hpp"
#include "state/input_mode.hpp"

namespace qm {

struct Interaction {
  // Changed through GameState::select_entity, which also drops what the panels fetched for the old one.
  std::optional<std::string> selected_entity_id;
  // A colonist the server is asked about, selected when it arrives.
  std::optional<std::string> pending_select_id;
  std::optional<TileCoord> last_click_tile;
  Camera camera;
  Tools tools;
};

}  // namespace qm
