// Opening and closing the playing screen's windows, and what each asks the server for when it opens.
#include "state/game_state.hpp"

namespace qm {

// Keeps which windows are open as plain state in panels_.layout, which the togglers flip. Nothing
// is sent from here: a toggler whose window needs server data returns the messages, and the caller
// must send them. The flyout is a single value, so opening one section replaces another. After a
// reconnect, ask_again reads the same state to rebuild the requests that open windows still need.
Requests GameState::toggle_flyout(OpenPanel section) {
  WindowLayout& layout = panels_.layout;
  if (layout.flyout == section) {
    layout.flyout = OpenPanel::None;
    return {};
  }
  layout.flyout = section;
  Requests asked;
  // Tests whether a list has arrived, not whether it has entries: an empty list from the server
  // still counts and is not asked for again.
  if (section == OpenPanel::BuildList && !world_.buildables) asked.push_back(msg::GetBuildables{});
  if (section == OpenPanel::PlantList && !world_.plantables) asked.push_back(msg::GetPlantables{});
  return asked;
}

void GameState::close_flyout() { panels_.layout.flyout = OpenPanel::None; }

Requests GameState::toggle_areas_window() {
  bool& open = panels_.layout.areas;
  open = !open;
  // Unlike the flyout's lists, this is asked at every opening, whatever the mirror already holds.
  if (open) return {msg::GetDebugWorldMeta{}};
  return {};
}

void GameState::toggle_faction_goals() { panels_.layout.goals = !panels_.layout.goals; }

void GameState::toggle_overview() { panels_.layout.overview = !panels_.layout.overview; }

void GameState::toggle_messages() { panels_.layout.messages = !panels_.layout.messages; }

void GameState::toggle_map_view() {
  std::optional<MapView>& view = panels_.layout.map_view;
  if (view) {
    view.reset();
  } else {
    // A fresh MapView each time, so nothing carries over from the last one.
    view = MapView{};
  }
}

void GameState::leave_map_view() { panels_.layout.map_view.reset(); }

void GameState::toggle_population() { panels_.layout.population = !panels_.layout.population; }

void GameState::toggle_stockpile() { panels_.layout.stockpile = !panels_.layout.stockpile; }

void GameState::toggle_zone_overlays() { panels_.layout.zone_overlays = !panels_.layout.zone_overlays; }

void GameState::show_zone_overlays() { panels_.layout.zone_overlays = true; }

void GameState::toggle_debug_tools() { panels_.layout.debug_tools = !panels_.layout.debug_tools; }

void GameState::enable_debug_tools() { panels_.layout.debug_tools = true; }

void GameState::open_rename_dialog() {
  const AreaCache* area = active_area();
  // Without an active area, a dialog that is already open stays as it was.
  if (!area) return;
  panels_.rename_dialog = RenameDialog{world_.active_area_id, area->map_display_name};
}

void GameState::close_rename_dialog() { panels_.rename_dialog.reset(); }

Requests GameState::ask_again() {
  Requests asked;
  const WindowLayout& layout = panels_.layout;
  // With the flyout at BuildList, no buildables yet and the areas window open, the result is
  // GetBuildables, then GetDebugWorldMeta.
  if (layout.flyout == OpenPanel::BuildList && !world_.buildables) asked.push_back(msg::GetBuildables{});
  if (layout.flyout == OpenPanel::PlantList && !world_.plantables) asked.push_back(msg::GetPlantables{});
  if (layout.areas) asked.push_back(msg::GetDebugWorldMeta{});
  if (panels_.info.portal_picker_open && !world_.portals) asked.push_back(msg::ListAvailablePortals{});
  // The goals window asks again by itself.
  panels_.goals.requested = false;
  return asked;
}

}  // namespace qm
