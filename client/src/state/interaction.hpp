// What the player is doing with the map: the selection, where they look, and the armed tool.
#pragma once

#include <optional>
#include <string>

#include "state/camera.hpp"
#include "state/input_mode.hpp"

namespace qm {

// What is selected, and what is about to be. Only the game's own functions change it
// (GameState::select_entity and its neighbours), since a new selection also drops what the panels
// fetched for the old one.
class Selection {
 public:
  const std::optional<std::string>& id() const { return id_; }
  // A colonist the server is asked about, selected when its area arrives.
  const std::optional<std::string>& expected() const { return expected_; }
  // The tile the last selecting click was on: a click there again cycles through what stands on it.
  const std::optional<TileCoord>& last_click_tile() const { return last_click_tile_; }

 private:
  friend class GameState;
  std::optional<std::string> id_;
  std::optional<std::string> expected_;
  std::optional<TileCoord> last_click_tile_;
};

struct Interaction {
  Selection selection;
  Camera camera;
  Tools tools;
};

}  // namespace qm
