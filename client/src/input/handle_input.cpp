// The playing screen's reader of keyboard and mouse.
#include "input/handle_input.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/frame_input.hpp"
#include "base/key_bindings.hpp"
#include "base/log.hpp"
#include "input/order_tools.hpp"
#include "input/placement.hpp"
#include "net/orders.hpp"
#include "state/camera.hpp"
#include "state/footprint.hpp"
#include "state/game_state.hpp"
#include "state/tools.hpp"

namespace qm {
namespace {

// Turns one frame of keyboard and mouse input into camera moves, panel and tool changes, and
// orders to the server. handle_input bundles the game, the orders and the input into a Frame and
// runs the steps in a fixed order, because later steps read what earlier ones changed, such as the
// camera and the tool mode. While the player types in a GUI field, the map's steps see no keys but
// still see the mouse; Escape is read last, from the unfiltered input.
struct Frame {
  GameState& game;
  Orders& orders;
  const FrameInput& input;

  Vec2f mouse() const { return {input.mouse_x, input.mouse_y}; }
  // Recomputed at each use: panning earlier in the frame moves the camera.
  TileCoord tile_under_pointer() const {
    return ScreenMapping::of(game, {input.window_width, input.window_height}, input.scale_factor).tile_at(mouse());
  }
};

// An entity without a portal link counts as open; only a closed link blocks travel.
bool portal_allows_travel(const SerializedEntity& e) { return !e.portal_link || e.portal_link->is_open; }

// The area in view, whose map the camera moves; none without one.
std::optional<std::string_view> area_in_view(const GameState& game) {
  if (!game.active_area()) return std::nullopt;
  return game.world().active_area_id;
}

void keyboard_pan(Frame& f) {
  const std::optional<std::string_view> area = area_in_view(f.game);
  if (!area) return;
  // Scaled by the frame's length, so the speed does not depend on the frame rate: a frame of 0.05
  // s pans 12 * 0.05 = 0.6 tiles. Opposite keys cancel out, and two neighbouring keys pan a full
  // step on both axes.
  const float step = kPanTilesPerSecond * static_cast<float>(f.input.frame_seconds);
  float dx = 0.0f;
  float dy = 0.0f;
  if (f.input.held(key_of(Command::PanUp))) dy -= step;
  if (f.input.held(key_of(Command::PanDown))) dy += step;
  if (f.input.held(key_of(Command::PanLeft))) dx -= step;
  if (f.input.held(key_of(Command::PanRight))) dx += step;
  f.game.camera().pan_by(*area, dx, dy);
}

void wheel_zoom(Frame& f) {
  if (f.input.wheel_y == 0.0f || f.input.pointer_over_gui) return;
  f.game.camera().zoom_by(f.input.wheel_y);
}

void debug_meta_key(Frame& f) {
  if (!f.input.pressed(key_of(Command::AreasWindow))) return;
  f.game.enable_debug_tools();
  f.orders.send_all(f.game.toggle_areas_window());
}

void faction_goals_key(Frame& f) {
  if (!f.input.pressed(key_of(Command::GoalsWindow))) return;
  f.game.enable_debug_tools();
  f.game.toggle_faction_goals();
  log_line(
      fmt::format("[input] Faction goals panel {}", f.game.panels().layout.goals ? "open (O to close)" : "closed"));
}

void overview_keys(Frame& f) {
  if (f.input.pressed(key_of(Command::OverviewWindow))) f.game.toggle_overview();
  if (f.input.pressed(key_of(Command::MapView))) f.game.toggle_map_view();
  if (f.input.pressed(key_of(Command::MessagesWindow))) f.game.toggle_messages();
}

// A right drag pans the map under the pointer; a right click moves the selected own colonist.
void right_button(Frame& f) {
  GameState& game = f.game;
  Camera& camera = game.camera();
  // A right press while placing cancels the placement in placement_pointer, which runs later in
  // the frame. The mode here is still the armed one, so that press does not also start a pan.
  if (f.input.pressed(MouseButton::Right) && std::holds_alternative<mode::Normal>(game.interaction().tools.mode()) &&
      !f.input.pointer_over_gui)
    camera.start_drag(f.mouse());
  // Comes before the release is handled, so the last frame's movement still pans the map. A drag
  // begun on the map goes on while the pointer crosses a window.
  if (camera.dragging()) camera.drag_to(f.mouse(), area_in_view(game), f.input.scale_factor);
  if (!f.input.released(MouseButton::Right) || !camera.dragging()) return;
  // end_drag stands first so that a release over the GUI ends the drag too; with the tests
  // swapped, the short circuit would skip it. A travel of 4.9 is a click, 5.0 already a drag.
  if (!(camera.end_drag() < kRightClickTravel) || f.input.pointer_over_gui) return;
  const TileCoord tile = f.tile_under_pointer();
  if (!game.selected_id() || !game.selected_is_own_pawn()) return;
  log_line(fmt::format("[input] Move {} -> ({}, {})", *game.selected_id(), tile.first, tile.second));
  f.orders.send(msg::Move{*game.selected_id(), tile.first, tile.second, game.world().active_area_id});
}

// The selected entity when it stands in the active area's cache.
const SerializedEntity* selected_in_active_area(const GameState& game) {
  const AreaCache* area = game.active_area();
  if (!area || !game.selected_id()) return nullptr;
  const auto it = area->entities.find(*game.selected_id());
  // Points into the area's cache, so use it within the step and do not keep it.
  return it == area->entities.end() ? nullptr : &it->second;
}

void refresh_recipes(Frame& f) {
  const SerializedEntity* selected = selected_in_active_area(f.game);
  // Looks at the entity selected before this click, as selection changes only later in
  // select_or_travel. The request is repeated on each such click until the recipes are there.
  if (selected && selected->workshop && !f.game.world().recipes) f.orders.send(msg::GetRecipes{selected->id});
}

bool travel_by_pawn_shortcut(Frame& f, TileCoord tile) {
  const AreaCache* area = f.game.active_area();
  if (!area || !f.game.selected_is_own_pawn()) return false;
  const auto destination = pawn_shortcut_destination(*area, tile);
  if (!destination) return false;
  log_line(fmt::format("[input] Traveling to area '{}' (pawn shortcut)", *destination));
  f.orders.send(msg::GoToArea{*destination});
  return true;
}

bool travel_by_selected_teleporter(Frame& f, TileCoord tile) {
  const SerializedEntity* e = selected_in_active_area(f.game);
  // Travel takes a click on the tile of a teleporter that is already selected: with one selected
  // at (4, 7), a click on (4, 7) travels, and a click elsewhere or a closed portal falls through
  // to selection.
  if (!e || !e->teleporter || !e->position || e->position->x != tile.first || e->position->y != tile.second ||
      !portal_allows_travel(*e))
    return false;
  log_line(fmt::format("[input] Traveling to area '{}'", e->teleporter->to_area));
  f.orders.send(msg::GoToArea{e->teleporter->to_area});
  return true;
}

void select_by_click(Frame& f, TileCoord tile) {
  // click_selection compares with the last clicked tile, so it has to run before select_clicked is
  // handed the new one.
  std::optional<std::string> choice = click_selection(f.game, tile);
  f.orders.send_all(f.game.select_clicked(tile, std::move(choice)));
}

// The left button with no tool armed: the first step that acts ends the click.
void select_or_travel(Frame& f, TileCoord tile) {
  if (!f.input.pressed(MouseButton::Left) || f.input.pointer_over_gui) return;
  refresh_recipes(f);
  // With an own colonist selected, a click on an open teleporter travels instead of selecting it.
  if (travel_by_pawn_shortcut(f, tile)) return;
  if (travel_by_selected_teleporter(f, tile)) return;
  select_by_click(f, tile);
}

// The left button goes to the armed tool, as the mode stands at this step.
void left_button(Frame& f) {
  // Taken after right_button, so a pan made in this frame is already counted.
  const TileCoord tile = f.tile_under_pointer();
  if (std::holds_alternative<mode::Normal>(f.game.interaction().tools.mode()))
    select_or_travel(f, tile);
  else if (placing(f.game.interaction().tools.mode()))
    placement_pointer(f.game, f.orders, f.input, tile);
  else
    order_tool_pointer(f.game, f.orders, f.input, tile);
}

}  // namespace

std::optional<std::string> pawn_shortcut_destination(const AreaCache& area, TileCoord tile) {
  for (const auto& [id, e] : area.entities) {
    // A closed portal is passed over rather than ending the search, so another teleporter on the
    // same tile can still match.
    if (e.teleporter && e.position && e.position->x == tile.first && e.position->y == tile.second &&
        portal_allows_travel(e))
      return e.teleporter->to_area;
  }
  return std::nullopt;
}

std::optional<std::string> click_selection(const GameState& game, TileCoord tile) {
  const std::vector<std::string> candidates = entities_at(game.world(), tile);
  if (candidates.empty()) return std::nullopt;
  // With a, b and c on the tile and a selected, further clicks there give b, c and then a again.
  // If the selected entity has left the tile, the choice starts over at the first.
  if (game.interaction().selection.last_click_tile() == tile && game.selected_id()) {
    const auto at = std::find(candidates.begin(), candidates.end(), *game.selected_id());
    if (at != candidates.end()) return std::next(at) == candidates.end() ? candidates.front() : *std::next(at);
  }
  return candidates.front();
}

Escape escape_key(GameState& game, const FrameInput& input) {
  if (!input.pressed(key_of(Command::Back))) return Escape::Ignored;
  const PanelState& panels = game.panels();
  // Tested before typing_in_gui, since typing in the dialog's own field would otherwise make
  // Escape ignored and the dialog could not be closed with it.
  if (panels.rename_dialog) {
    game.close_rename_dialog();
  } else if (input.typing_in_gui) {
    return Escape::Ignored;
  } else if (panels.layout.map_view) {
    game.leave_map_view();
  } else if (game.interaction().tools.armed()) {
    // One press undoes one layer: with a tool armed and a flyout open, the first press drops the
    // tool and a later one closes the flyout.
    leave_tool(game);
  } else if (panels.layout.flyout != OpenPanel::None) {
    game.close_flyout();
  } else {
    return Escape::LeavesGame;
  }
  return Escape::Closed;
}

Escape handle_input(GameState& game, Orders& orders, const FrameInput& input) {
  // Keys typed into a text field (the rename dialog's, say) are text, not the map's shortcuts.
  FrameInput keys_for_map = input;
  if (input.typing_in_gui) {
    keys_for_map.keys_held.reset();
    keys_for_map.keys_pressed.reset();
  }
  // Frame holds references, so keys_for_map must outlive it.
  Frame f{game, orders, keys_for_map};
  keyboard_pan(f);
  wheel_zoom(f);
  // The keys come before the mouse buttons, so a tool armed in this frame already receives a click
  // made in the same frame.
  order_tool_keys(game, orders, keys_for_map);
  debug_meta_key(f);
  faction_goals_key(f);
  overview_keys(f);
  cancel_tool_key(game, keys_for_map);
  placement_keys(game, orders, keys_for_map);
  right_button(f);
  left_button(f);
  // Escape reaches the rename dialog even from inside its field.
  return escape_key(game, input);
}

}  // namespace qm
