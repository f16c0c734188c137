// Opening and closing windows.
#include "state/windows.hpp"

namespace qm {

Requests toggle_flyout(GameState& game, OpenPanel section) {
  if (game.panels.open_panel == section) {
    game.panels.open_panel = OpenPanel::None;
    return {};
  }
  game.panels.open_panel = section;
  Requests asked;
  if (section == OpenPanel::BuildList && !game.world().buildables) asked.push_back(msg::GetBuildables{});
  if (section == OpenPanel::PlantList && !game.world().plantables) asked.push_back(msg::GetPlantables{});
  return asked;
}

Requests toggle_areas_window(GameState& game) {
  game.panels.debug_meta_open = !game.panels.debug_meta_open;
  if (game.panels.debug_meta_open) return {msg::GetDebugWorldMeta{}};
  return {};
}

void toggle_faction_goals(GameState& game) { game.panels.faction_goals_open = !game.panels.faction_goals_open; }

Requests fetch_faction_goals_once_open(GameState& game) {
  if (!game.panels.faction_goals_open) {
    game.panels.faction_goals_requested = false;
    return {};
  }
  if (game.panels.faction_goals_requested) return {};
  game.panels.faction_goals_requested = true;
  return {msg::GetMyFactionGoals{}};
}

Requests ask_again(GameState& game) {
  Requests asked;
  if (game.panels.open_panel == OpenPanel::BuildList && !game.world().buildables) asked.push_back(msg::GetBuildables{});
  if (game.panels.open_panel == OpenPanel::PlantList && !game.world().plantables) asked.push_back(msg::GetPlantables{});
  if (game.panels.debug_meta_open) asked.push_back(msg::GetDebugWorldMeta{});
  if (game.panels.portal_picker_open && !game.world().portals) asked.push_back(msg::ListAvailablePortals{});
  // The goals window asks again by itself.
  game.panels.faction_goals_requested = false;
  return asked;
}

void toggle_overview(GameState& game) { game.panels.overview_open = !game.panels.overview_open; }

void toggle_map_view(GameState& game) {
  if (game.panels.map_view) {
    game.panels.map_view.reset();
  } else {
    game.panels.map_view = MapView{};
  }
}

void update_overview(GameState& game, const SpriteSheet& sheet, TextureFactory& textures) {
  Overview& overview = game.panels.overview;
  const AreaCache* area = game.active_area();
  if (!area) {
    // The sheet's colours stay: the sheet does not change.
    overview.image = OverviewImage{};
    overview.texture = OverviewTexture{};
    return;
  }
  if (!overview.palette) overview.palette = terrain_palette(sheet.pixels, sheet.width, sheet.height);
  overview.image.update(*area, game.world().active_area_id, game.world().my_player_id, *overview.palette);
  overview.texture.sync(overview.image, textures);
}

}  // namespace qm
