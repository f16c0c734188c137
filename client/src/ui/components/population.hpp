// The Population window: the player's colonists, to select them or follow them to another area.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/messages.hpp"
#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::population {

struct Row {
  std::string id;
  std::string display_name;
  std::optional<std::string> other_area;  // where the colonist stands, when not the active area
  const SerializedEntity* entity = nullptr;
};

// "{}…" with the first eight characters of the id: the name of a colonist that has no other.
std::string unnamed(std::string_view id);

// One row per listed colonist found with a pawn and an owner, sorted by display name, then id.
std::vector<Row> rows(const GameState& game);

void draw(PanelContext& context);

}  // namespace qm::ui::population
