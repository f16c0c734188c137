// A line at the bottom of the map while a tool is armed: what a click or drag does now, and how to
// leave it. Without it an armed tool shows nothing until the player presses on the map.
#pragma once

#include <optional>
#include <string>

#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::tool_hint {

// "Chop: drag a rectangle, Esc to cancel" and the like; none with no tool armed, or while the
// interior editor's own window says what to do.
std::optional<std::string> text(const GameState& game);

void draw(PanelContext& context);

}  // namespace qm::ui::tool_hint
