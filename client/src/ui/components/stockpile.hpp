// The Stockpile window: how many of each kind of item lie on the player's own stockpiles.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "shared/messages.hpp"
#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"
#include "ui/stockpile_totals.hpp"

namespace qm::ui::stockpile {

// The drop-down's face: "All", else the area's display name, else its id.
std::string filter_label(const GameState& game);

// `area_filter`, the area counted in (none: all), is the window's own; `totals` keeps the last count.
void draw(PanelContext& context, std::optional<std::string>& area_filter, StockpileTotalsCache& totals);

}  // namespace qm::ui::stockpile
