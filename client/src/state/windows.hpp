// Opening and closing the playing screen's windows, and what each asks the server for when it opens:
// the keys and the toolbar's buttons both come here.
#pragma once

#include "network.hpp"
#include "state/game_state.hpp"

namespace qm {

// Opens the flyout at `section`, or closes it when that section is already open. A build or plant list
// opened without the server's list asks for it.
void toggle_flyout(GameState& game, const Network& network, OpenPanel section);

// Opens or closes the areas window; opening asks for the list of areas.
void toggle_areas_window(GameState& game, const Network& network);

// Opens or closes the faction goals window. Its list is asked for once per opening, by
// fetch_faction_goals_once_open, even while the debug tools hide the window.
void toggle_faction_goals(GameState& game);
void fetch_faction_goals_once_open(GameState& game, const Network& network);

// After a reconnect: what the open windows were waiting for when the old connection was lost, asked
// again of the new one, since no answer will come on the old.
void ask_again(GameState& game, const Network& network);

}  // namespace qm
