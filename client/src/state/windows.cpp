// Opening and closing windows.
#include "state/windows.hpp"

namespace qm {

void toggle_flyout(GameState& game, const Network& network, OpenPanel section) {
  if (game.open_panel == section) {
    game.open_panel = OpenPanel::None;
    return;
  }
  game.open_panel = section;
  if (section == OpenPanel::BuildList && !game.buildables) network.send(msg::GetBuildables{});
  if (section == OpenPanel::PlantList && !game.plantables) network.send(msg::GetPlantables{});
}

void toggle_areas_window(GameState& game, const Network& network) {
  game.debug_meta_open = !game.debug_meta_open;
  if (game.debug_meta_open) network.send(msg::GetDebugWorldMeta{});
}

void toggle_faction_goals(GameState& game) { game.faction_goals_open = !game.faction_goals_open; }

void fetch_faction_goals_once_open(GameState& game, const Network& network) {
  if (!game.faction_goals_open) {
    game.faction_goals_requested = false;
    return;
  }
  if (game.faction_goals_requested) return;
  network.send(msg::GetMyFactionGoals{});
  game.faction_goals_requested = true;
}

void ask_again(GameState& game, const Network& network) {
  if (game.open_panel == OpenPanel::BuildList && !game.buildables) network.send(msg::GetBuildables{});
  if (game.open_panel == OpenPanel::PlantList && !game.plantables) network.send(msg::GetPlantables{});
  if (game.debug_meta_open) network.send(msg::GetDebugWorldMeta{});
  if (game.portal_picker_open && !game.portals) network.send(msg::ListAvailablePortals{});
  // The goals window asks again by itself.
  game.faction_goals_requested = false;
}

}  // namespace qm
