// The playing screen's reader of keyboard and mouse.
#include "input/handle_input.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/key_bindings.hpp"
#include "base/log.hpp"
#include "input/order_tools.hpp"
#include "input/placement.hpp"
#include "state/camera.hpp"
#include "state/tools.hpp"
#include "state/windows.hpp"

namespace qm {
namespace {

struct Frame {
  GameState& game;
  const Network& network;
  const FrameInput& input;

  Vec2f mouse() const { return {input.mouse_x, input.mouse_y}; }
  // Recomputed at each use: panning earlier in the frame moves the camera.
  TileCoord tile_under_pointer() const {
    return ScreenMapping::of(game, {input.window_width, input.window_height}).tile_at(mouse());
  }
};

bool portal_allows_travel(const SerializedEntity& e) { return !e.portal_link || e.portal_link->is_open; }

// The active area's centre; none without an area in view.
std::pair<float, float>* camera_centre(GameState& game) {
  if (!game.active_area()) return nullptr;
  Camera& camera = game.interaction.camera;
  const std::string& area_id = game.world().active_area_id;
  auto it = camera.centres.find(area_id);
  if (it == camera.centres.end()) it = camera.centres.emplace(area_id, camera.centre_of(area_id)).first;
  return &it->second;
}

void keyboard_pan(Frame& f) {
  std::pair<float, float>* centre = camera_centre(f.game);
  if (!centre) return;
  const float step = kPanTilesPerSecond * static_cast<float>(f.input.frame_seconds);
  auto& [x, y] = *centre;
  if (f.input.held(key_of(Command::PanUp))) y -= step;
  if (f.input.held(key_of(Command::PanDown))) y += step;
  if (f.input.held(key_of(Command::PanLeft))) x -= step;
  if (f.input.held(key_of(Command::PanRight))) x += step;
}

void wheel_zoom(Frame& f) {
  // NaN from a broken device must not poison the zoom: clamp would keep it.
  if (f.input.wheel_y == 0.0f || std::isnan(f.input.wheel_y) || f.input.pointer_over_gui) return;
  f.game.interaction.camera.zoom = std::clamp(f.game.interaction.camera.zoom + f.input.wheel_y, kMinZoom, kMaxZoom);
}

void debug_meta_key(Frame& f) {
  if (!f.input.pressed(key_of(Command::AreasWindow))) return;
  f.game.panels.debug_windows_enabled = true;
  f.network.send_all(toggle_areas_window(f.game));
}

void faction_goals_key(Frame& f) {
  if (!f.input.pressed(key_of(Command::GoalsWindow))) return;
  f.game.panels.debug_windows_enabled = true;
  toggle_faction_goals(f.game);
  log_line(
      fmt::format("[input] Faction goals panel {}", f.game.panels.faction_goals_open ? "open (O to close)" : "closed"));
}

void overview_keys(Frame& f) {
  if (f.input.pressed(key_of(Command::OverviewWindow))) toggle_overview(f.game);
  if (f.input.pressed(key_of(Command::MapView))) toggle_map_view(f.game);
}

// A right drag pans the map under the pointer; a right click moves the selected own colonist.
void right_button(Frame& f) {
  GameState& game = f.game;
  if (f.input.pressed(MouseButton::Right) && std::holds_alternative<mode::Normal>(game.interaction.tools.mode()) &&
      !f.input.pointer_over_gui) {
    game.interaction.camera.pan_active = true;
    game.interaction.camera.pan_last_mouse = {f.input.mouse_x, f.input.mouse_y};
    game.interaction.camera.pan_travel = 0.0f;
  }
  if (game.interaction.camera.pan_active) {
    const float dx = f.input.mouse_x - game.interaction.camera.pan_last_mouse.first;
    const float dy = f.input.mouse_y - game.interaction.camera.pan_last_mouse.second;
    game.interaction.camera.pan_travel += std::abs(dx) + std::abs(dy);
    game.interaction.camera.pan_last_mouse = {f.input.mouse_x, f.input.mouse_y};
    if (std::pair<float, float>* centre = camera_centre(game)) {
      const float tile_px = game.interaction.camera.tile_px();
      centre->first -= dx / tile_px;
      centre->second -= dy / tile_px;
    }
  }
  if (!f.input.released(MouseButton::Right) || !game.interaction.camera.pan_active) return;
  game.interaction.camera.pan_active = false;
  if (!(game.interaction.camera.pan_travel < kRightClickTravel) || f.input.pointer_over_gui) return;
  const TileCoord tile = f.tile_under_pointer();
  if (!game.interaction.selected_entity_id || !game.selected_is_own_pawn()) return;
  log_line(fmt::format("[input] Move {} -> ({}, {})", *game.interaction.selected_entity_id, tile.first, tile.second));
  f.network.send(msg::Move{*game.interaction.selected_entity_id, tile.first, tile.second, game.world().active_area_id});
}

// The selected entity when it stands in the active area's cache.
const SerializedEntity* selected_in_active_area(const GameState& game) {
  const AreaCache* area = game.active_area();
  if (!area || !game.interaction.selected_entity_id) return nullptr;
  const auto it = area->entities.find(*game.interaction.selected_entity_id);
  return it == area->entities.end() ? nullptr : &it->second;
}

void refresh_recipes(Frame& f) {
  const SerializedEntity* selected = selected_in_active_area(f.game);
  if (selected && selected->workshop && !f.game.world().recipes) f.network.send(msg::GetRecipes{selected->id});
}

bool travel_by_pawn_shortcut(Frame& f, TileCoord tile) {
  const AreaCache* area = f.game.active_area();
  if (!area || !f.game.selected_is_own_pawn()) return false;
  const auto destination = pawn_shortcut_destination(*area, tile);
  if (!destination) return false;
  log_line(fmt::format("[input] Traveling to area '{}' (pawn shortcut)", *destination));
  f.network.send(msg::GoToArea{*destination});
  return true;
}

bool travel_by_selected_teleporter(Frame& f, TileCoord tile) {
  const SerializedEntity* e = selected_in_active_area(f.game);
  if (!e || !e->teleporter || !e->position || e->position->x != tile.first || e->position->y != tile.second ||
      !portal_allows_travel(*e))
    return false;
  log_line(fmt::format("[input] Traveling to area '{}'", e->teleporter->to_area));
  f.network.send(msg::GoToArea{e->teleporter->to_area});
  return true;
}

void select_by_click(Frame& f, TileCoord tile) {
  std::optional<std::string> choice = click_selection(f.game, tile);
  f.game.interaction.last_click_tile = tile;
  f.network.send_all(f.game.select_entity(std::move(choice), tile));
}

// The left button with no tool armed: the first step that acts ends the click.
void select_or_travel(Frame& f, TileCoord tile) {
  if (!f.input.pressed(MouseButton::Left) || f.input.pointer_over_gui) return;
  refresh_recipes(f);
  if (travel_by_pawn_shortcut(f, tile)) return;
  if (travel_by_selected_teleporter(f, tile)) return;
  select_by_click(f, tile);
}

// The left button goes to the armed tool, as the mode stands at this step.
void left_button(Frame& f) {
  const TileCoord tile = f.tile_under_pointer();
  if (std::holds_alternative<mode::Normal>(f.game.interaction.tools.mode()))
    select_or_travel(f, tile);
  else if (placing(f.game.interaction.tools.mode()))
    placement_pointer(f.game, f.network, f.input, tile);
  else
    order_tool_pointer(f.game, f.network, f.input, tile);
}

}  // namespace

std::optional<std::string> pawn_shortcut_destination(const AreaCache& area, TileCoord tile) {
  for (const auto& [id, e] : area.entities) {
    if (e.teleporter && e.position && e.position->x == tile.first && e.position->y == tile.second &&
        portal_allows_travel(e))
      return e.teleporter->to_area;
  }
  return std::nullopt;
}

std::optional<std::string> click_selection(const GameState& game, TileCoord tile) {
  const std::vector<std::string> candidates = game.world().entities_at(tile);
  if (candidates.empty()) return std::nullopt;
  if (game.interaction.last_click_tile == tile && game.interaction.selected_entity_id) {
    const auto at = std::find(candidates.begin(), candidates.end(), *game.interaction.selected_entity_id);
    if (at != candidates.end()) return std::next(at) == candidates.end() ? candidates.front() : *std::next(at);
  }
  return candidates.front();
}

Escape escape_key(GameState& game, const FrameInput& input) {
  if (!input.pressed(key_of(Command::Back))) return Escape::Ignored;
  if (game.panels.rename_dialog) {
    game.panels.rename_dialog.reset();
  } else if (input.typing_in_gui) {
    return Escape::Ignored;
  } else if (game.panels.map_view) {
    game.panels.map_view.reset();
  } else if (game.interaction.tools.armed()) {
    leave_tool(game);
  } else if (game.panels.open_panel != OpenPanel::None) {
    game.panels.open_panel = OpenPanel::None;
  } else {
    return Escape::LeavesGame;
  }
  return Escape::Closed;
}

void handle_input(GameState& game, const Network& network, const FrameInput& input) {
  // Keys typed into a text field (the rename dialog's, say) are text, not the map's shortcuts.
  FrameInput keys_for_map = input;
  if (input.typing_in_gui) {
    keys_for_map.keys_held.reset();
    keys_for_map.keys_pressed.reset();
  }
  Frame f{game, network, keys_for_map};
  keyboard_pan(f);
  wheel_zoom(f);
  order_tool_keys(game, network, keys_for_map);
  debug_meta_key(f);
  faction_goals_key(f);
  overview_keys(f);
  cancel_tool_key(game, keys_for_map);
  placement_keys(game, network, keys_for_map);
  right_button(f);
  left_button(f);
}

}  // namespace qm
