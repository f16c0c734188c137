// Placing buildings and plants.
#include "input/placement.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/log.hpp"
#include "shared/interior_layout.hpp"
#include "state/tools.hpp"
#include "state/windows.hpp"

namespace qm {
namespace {

template <class Info>
const Info* find_by_id(const std::optional<std::vector<Info>>& list, std::string_view id) {
  if (!list) return nullptr;
  const auto it = std::find_if(list->begin(), list->end(), [&](const Info& info) { return info.id == id; });
  return it == list->end() ? nullptr : &*it;
}

// A type unknown to the client (no list yet, or not in it) is placed one click at a time.
template <class Info>
bool drag_capable(const Info* info) {
  return info && info->drag_to_build && info->width == 1 && info->height == 1;
}

// Paints every tile from the last one painted to `tile`, each a step of one tile (diagonals too): a
// quick hand, or a slow frame, moves the pointer over several tiles between two frames.
void paint_to(mode::PaintedTiles& painted, TileCoord tile) {
  const auto [x0, y0] = painted.last;
  const int64_t dx = int64_t{tile.first} - x0;
  const int64_t dy = int64_t{tile.second} - y0;
  const int64_t steps = std::max(std::abs(dx), std::abs(dy));
  for (int64_t i = 1; i <= steps; ++i) {
    // Rounded to the nearest tile, halves away from the start.
    const auto along = [&](int64_t from, int64_t d) {
      const int64_t scaled = 2 * i * d + (d < 0 ? -steps : steps);
      return static_cast<int32_t>(from + scaled / (2 * steps));
    };
    painted.tiles.insert({along(x0, dx), along(y0, dy)});
  }
  painted.tiles.insert(tile);
  painted.last = tile;
}

// One frame of painting a drag. Returns the painted tiles once the button comes up on the map; a
// release over the GUI abandons the whole placement instead.
std::optional<std::set<TileCoord>> paint(GameState& game, std::optional<mode::PaintedTiles>& dragged,
                                         const FrameInput& input, TileCoord tile) {
  if (input.pressed(MouseButton::Left)) {
    dragged = mode::PaintedTiles{{tile}, tile};
    // A press and release that land in the same frame (a quick tap) is a one-tile drag; waiting for a
    // later release would wait forever.
    if (!input.released(MouseButton::Left) || input.held(MouseButton::Left)) return std::nullopt;
  } else {
    if (!dragged) return std::nullopt;
    paint_to(*dragged, tile);
    if (!input.released(MouseButton::Left)) return std::nullopt;
  }
  if (game.pointer_over_gui) {
    leave_tool(game);
    return std::nullopt;
  }
  return std::move(dragged->tiles);
}

void place_building(GameState& game, const Network& network, const FrameInput& input, TileCoord tile) {
  auto& armed = std::get<mode::PlaceBuilding>(game.input_mode);
  // Copied: the mode that holds it is replaced below.
  const std::string type = armed.building_type;
  const BuildableInfo* info = find_buildable(game, type);
  if (drag_capable(info)) {
    const auto tiles = paint(game, armed.dragged, input, tile);
    if (!tiles) return;
    log_line(fmt::format("[input] Drag-build '{}' on {} tiles", type, tiles->size()));
    for (const auto& [x, y] : *tiles)
      network.send(msg::CreateConstruction{game.active_area_id, type, x, y, std::nullopt});
    leave_tool(game);
    return;
  }
  if (!input.pressed(MouseButton::Left) || game.pointer_over_gui) return;
  const auto [x, y] = tile;
  log_line(fmt::format("[input] Place '{}' at ({},{})", type, x, y));
  if (info && info->creates_interior) {
    if (const auto size = interior_size(*info)) {
      game.input_mode = mode::EditInterior{
          type, default_interior_layout(size->width, size->height), x, y, size->width, size->height, false};
      return;
    }
    // The editor cannot show it and the layout would not fit a message; the server still gets the
    // order and builds its own interior, as for a dragged building.
    log_line(fmt::format("[input] Interior {}x{} of '{}' is larger than {}x{}: placing it without a layout",
                         info->interior_w, info->interior_h, type, kMaxInteriorSide, kMaxInteriorSide));
  }
  network.send(msg::CreateConstruction{game.active_area_id, type, x, y, std::nullopt});
  leave_tool(game);
}

void place_plant(GameState& game, const Network& network, const FrameInput& input, TileCoord tile) {
  auto& armed = std::get<mode::PlacePlant>(game.input_mode);
  const std::string type = armed.plant_type;
  if (drag_capable(find_plantable(game, type))) {
    const auto tiles = paint(game, armed.dragged, input, tile);
    if (!tiles) return;
    log_line(fmt::format("[input] Drag-plant '{}' on {} tiles", type, tiles->size()));
    for (const auto& [x, y] : *tiles) network.send(msg::CreatePlanting{game.active_area_id, type, x, y});
    leave_tool(game);
    return;
  }
  if (!input.pressed(MouseButton::Left) || game.pointer_over_gui) return;
  log_line(fmt::format("[input] Plant '{}' at ({},{})", type, tile.first, tile.second));
  network.send(msg::CreatePlanting{game.active_area_id, type, tile.first, tile.second});
  leave_tool(game);
}

}  // namespace

std::optional<InteriorSize> interior_size(const BuildableInfo& info) {
  if (info.interior_w == 0 || info.interior_h == 0) return InteriorSize{kDefaultInteriorWidth, kDefaultInteriorHeight};
  if (info.interior_w > kMaxInteriorSide || info.interior_h > kMaxInteriorSide) return std::nullopt;
  return InteriorSize{info.interior_w, info.interior_h};
}

const BuildableInfo* find_buildable(const GameState& game, std::string_view id) {
  return find_by_id(game.buildables, id);
}

const PlantableInfo* find_plantable(const GameState& game, std::string_view id) {
  return find_by_id(game.plantables, id);
}

void placement_keys(GameState& game, const Network& network, const FrameInput& input) {
  const bool b = input.pressed(Key::B);
  const bool p = input.pressed(Key::P);
  if (!b && !p) return;
  if (std::holds_alternative<mode::Normal>(game.input_mode)) {
    if (b) network.send_all(toggle_flyout(game, OpenPanel::BuildList));
    if (p) network.send_all(toggle_flyout(game, OpenPanel::PlantList));
  } else if (placing(game.input_mode)) {
    leave_tool(game);
  }
}

void placement_pointer(GameState& game, const Network& network, const FrameInput& input, TileCoord tile) {
  // The interior editor's window takes the clicks; the ghost stays where the building will stand.
  if (const auto* editing = std::get_if<mode::EditInterior>(&game.input_mode)) {
    game.placement_hover = TileCoord{editing->x, editing->y};
    return;
  }
  game.placement_hover = tile;
  if (input.pressed(MouseButton::Right)) {
    leave_tool(game);
    return;
  }
  if (std::holds_alternative<mode::PlaceBuilding>(game.input_mode))
    place_building(game, network, input, tile);
  else if (std::holds_alternative<mode::PlacePlant>(game.input_mode))
    place_plant(game, network, input, tile);
}

}  // namespace qm
