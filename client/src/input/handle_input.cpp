// The playing screen's reader of keyboard and mouse.
#include "input/handle_input.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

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

void keyboard_pan(Frame& f) {
  AreaCache* area = f.game.active_area();
  if (!area) return;
  const float step = kPanTilesPerSecond * static_cast<float>(f.input.frame_seconds);
  auto& [x, y] = area->camera;
  if (f.input.held(Key::Up)) y -= step;
  if (f.input.held(Key::Down)) y += step;
  if (f.input.held(Key::Left)) x -= step;
  if (f.input.held(Key::Right)) x += step;
}

void wheel_zoom(Frame& f) {
  // NaN from a broken device must not poison the zoom: clamp would keep it.
  if (f.input.wheel_y == 0.0f || std::isnan(f.input.wheel_y) || f.game.pointer_over_gui) return;
  f.game.zoom = std::clamp(f.game.zoom + f.input.wheel_y, kMinZoom, kMaxZoom);
}

void debug_meta_key(Frame& f) {
  if (!f.input.pressed(Key::V)) return;
  f.game.debug_windows_enabled = true;
  f.network.send_all(toggle_areas_window(f.game));
}

void faction_goals_key(Frame& f) {
  if (!f.input.pressed(Key::O)) return;
  f.game.debug_windows_enabled = true;
  toggle_faction_goals(f.game);
  log_line(fmt::format("[input] Faction goals panel {}", f.game.faction_goals_open ? "open (O to close)" : "closed"));
}

// A right drag pans the map under the pointer; a right click moves the selected own colonist.
void right_button(Frame& f) {
  GameState& game = f.game;
  if (f.input.pressed(MouseButton::Right) && std::holds_alternative<mode::Normal>(game.input_mode) &&
      !game.pointer_over_gui) {
    game.pan_active = true;
    game.pan_last_mouse = {f.input.mouse_x, f.input.mouse_y};
    game.pan_travel = 0.0f;
  }
  if (game.pan_active) {
    const float dx = f.input.mouse_x - game.pan_last_mouse.first;
    const float dy = f.input.mouse_y - game.pan_last_mouse.second;
    game.pan_travel += std::abs(dx) + std::abs(dy);
    game.pan_last_mouse = {f.input.mouse_x, f.input.mouse_y};
    if (AreaCache* area = game.active_area()) {
      const float tile_px = kCellPx * game.zoom;
      area->camera.first -= dx / tile_px;
      area->camera.second -= dy / tile_px;
    }
  }
  if (!f.input.released(MouseButton::Right) || !game.pan_active) return;
  game.pan_active = false;
  if (!(game.pan_travel < kRightClickTravel) || game.pointer_over_gui) return;
  const TileCoord tile = f.tile_under_pointer();
  if (!game.selected_entity_id || !game.selected_is_own_pawn()) return;
  log_line(fmt::format("[input] Move {} -> ({}, {})", *game.selected_entity_id, tile.first, tile.second));
  f.network.send(msg::Move{*game.selected_entity_id, tile.first, tile.second, game.active_area_id});
}

// The selected entity when it stands in the active area's cache.
const SerializedEntity* selected_in_active_area(const GameState& game) {
  const AreaCache* area = game.active_area();
  if (!area || !game.selected_entity_id) return nullptr;
  const auto it = area->entities.find(*game.selected_entity_id);
  return it == area->entities.end() ? nullptr : &it->second;
}

void refresh_recipes(Frame& f) {
  const SerializedEntity* selected = selected_in_active_area(f.game);
  if (selected && selected->workshop && !f.game.recipes) f.network.send(msg::GetRecipes{selected->id});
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
  f.game.last_click_tile = tile;
  f.network.send_all(f.game.select_entity(std::move(choice), tile));
}

// The left button with no tool armed: the first step that acts ends the click.
void select_or_travel(Frame& f, TileCoord tile) {
  if (!f.input.pressed(MouseButton::Left) || f.game.pointer_over_gui) return;
  refresh_recipes(f);
  if (travel_by_pawn_shortcut(f, tile)) return;
  if (travel_by_selected_teleporter(f, tile)) return;
  select_by_click(f, tile);
}

// The left button goes to the armed tool, as the mode stands at this step.
void left_button(Frame& f) {
  const TileCoord tile = f.tile_under_pointer();
  if (std::holds_alternative<mode::Normal>(f.game.input_mode))
    select_or_travel(f, tile);
  else if (placing(f.game.input_mode))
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
  const std::vector<std::string> candidates = game.entities_at(tile);
  if (candidates.empty()) return std::nullopt;
  if (game.last_click_tile == tile && game.selected_entity_id) {
    const auto at = std::find(candidates.begin(), candidates.end(), *game.selected_entity_id);
    if (at != candidates.end()) return std::next(at) == candidates.end() ? candidates.front() : *std::next(at);
  }
  return candidates.front();
}

void handle_input(GameState& game, const Network& network, const FrameInput& input) {
  // Keys typed into a text field (the rename dialog's, say) are text, not the map's shortcuts.
  FrameInput keys_for_map = input;
  if (game.typing_in_gui) {
    keys_for_map.keys_held.reset();
    keys_for_map.keys_pressed.reset();
  }
  Frame f{game, network, keys_for_map};
  keyboard_pan(f);
  wheel_zoom(f);
  order_tool_keys(game, network, keys_for_map);
  debug_meta_key(f);
  faction_goals_key(f);
  cancel_tool_key(game, keys_for_map);
  placement_keys(game, network, keys_for_map);
  right_button(f);
  left_button(f);
}

}  // namespace qm
