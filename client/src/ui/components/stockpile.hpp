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

struct Total {
  uint64_t count = 0;
  std::optional<Render> sprite;  // the region of the first counted item that has one
};

// Item counts by entity type over the tiles of the player's stockpile zones in every cached area,
// only in `area` when one is given.
std::map<std::string, Total> totals(const GameState& game, const std::optional<std::string>& area);

// The drop-down's face: "All", else the area's display name, else its id.
std::string filter_label(const GameState& game);

void draw(PanelContext& context);

}  // namespace qm::ui::stockpile
