// The faction goals window.
#include "ui/components/faction_goals_panel.hpp"

namespace qm::ui::faction_goals_panel {

void draw(PanelContext& context) {
  GameState& game = context.game;
  if (!game.faction_goals_open) {
    game.faction_goals_requested = false;
    return;
  }
  if (!game.faction_goals_requested) {
    context.network.send(msg::GetMyFactionGoals{});
    game.faction_goals_requested = true;
  }
}

}  // namespace qm::ui::faction_goals_panel
