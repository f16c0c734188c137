// Opening and closing the playing screen's windows, and what each asks the server for when it opens:
// the keys and the toolbar's buttons both come here, and send what is asked.
#pragma once

#include "base/texture.hpp"
#include "state/game_state.hpp"
#include "state/requests.hpp"

namespace qm {

// Opens the flyout at `section`, or closes it when that section is already open. A build or plant list
// opened without the server's list asks for it.
[[nodiscard]] Requests toggle_flyout(GameState& game, OpenPanel section);

// Opens or closes the areas window; opening asks for the list of areas.
[[nodiscard]] Requests toggle_areas_window(GameState& game);

// Opens or closes the faction goals window. Its list is asked for once per opening, by
// fetch_faction_goals_once_open, even while the debug tools hide the window.
void toggle_faction_goals(GameState& game);
[[nodiscard]] Requests fetch_faction_goals_once_open(GameState& game);

// Opens or closes the Map window.
void toggle_overview(GameState& game);
// Shows or leaves the full-window map view; it opens with the whole area in sight.
void toggle_map_view(GameState& game);

// While the Map window or the map view shows: brings the overview's picture up to date with the
// active area, and its texture with the picture. Without an active area there is no texture.
void update_overview(GameState& game, const SpriteSheet& sheet, TextureFactory& textures);

// After a reconnect: what the open windows were waiting for when the old connection was lost, asked
// again of the new one, since no answer will come on the old.
[[nodiscard]] Requests ask_again(GameState& game);

}  // namespace qm
