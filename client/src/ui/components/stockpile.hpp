// The Stockpile window: how many of each kind of item lie on the player's own stockpiles.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "shared/messages.hpp"
#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::stockpile {

// The drop-down's face: "All", else the area's display name, else its id.
std::string filter_label(const GameState& game);

void draw(PanelContext& context);

}  // namespace qm::ui::stockpile
