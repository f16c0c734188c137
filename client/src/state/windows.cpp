// Opening and closing windows.
#include "state/windows.hpp"

namespace qm {

Requests toggle_flyout(GameState& game, OpenPanel section) {
  if (game.open_panel == section) {
    game.open_panel = OpenPanel::None;
    return {};
  }
  game.open_panel = section;
  Requests asked;
  if (section == OpenPanel::BuildList && !game.buildables) asked.push_back(msg::GetBuildables{});
  if (section == OpenPanel::PlantList && !game.plantables) asked.push_back(msg::GetPlantables{});
  return asked;
}

Requests toggle_areas_window(GameState& game) {
  game.debug_meta_open = !game.debug_meta_open;
  if (game.debug_meta_open) return {msg::GetDebugWorldMeta{}};
  return {};
}

void toggle_faction_goals(GameState& game) { game.faction_goals_open = !game.faction_goals_open; }

Requests fetch_faction_goals_once_open(GameState& game) {
  if (!game.faction_goals_open) {
    game.faction_goals_requested = false;
    return {};
  }
  if (game.faction_goals_requested) return {};
  game.faction_goals_requested = true;
  return {msg::GetMyFactionGoals{}};
}

Requests ask_again(GameState& game) {
  Requests asked;
  if (game.open_panel == OpenPanel::BuildList && !game.buildables) asked.push_back(msg::GetBuildables{});
  if (game.open_panel == OpenPanel::PlantList && !game.plantables) asked.push_back(msg::GetPlantables{});
  if (game.debug_meta_open) asked.push_back(msg::GetDebugWorldMeta{});
  if (game.portal_picker_open && !game.portals) asked.push_back(msg::ListAvailablePortals{});
  // The goals window asks again by itself.
  game.faction_goals_requested = false;
  return asked;
}

}  // namespace qm
