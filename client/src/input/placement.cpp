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

#include "base/frame_input.hpp"
#include "base/key_bindings.hpp"
#include "base/log.hpp"
#include "net/orders.hpp"
#include "shared/interior_layout.hpp"
#include "state/game_state.hpp"
#include "state/tools.hpp"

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

// One frame of painting a drag. Returns the painted tiles once the button comes up on the map; a
// release over the GUI abandons the whole placement instead.
std::optional<std::set<TileCoord>> paint(GameState& game, const FrameInput& input, TileCoord tile) {
  Tools& tools = game.tools();
  if (input.pressed(MouseButton::Left)) {
    tools.start_painting(tile);
    // A press and release that land in the same frame (a quick tap) is a one-tile drag; waiting for a
    // later release would wait forever.
    if (!input.released(MouseButton::Left) || input.held(MouseButton::Left)) return std::nullopt;
  } else {
    if (!tools.painted()) return std::nullopt;
    tools.paint_to(tile);
    if (!input.released(MouseButton::Left)) return std::nullopt;
  }
  if (input.pointer_over_gui) {
    leave_tool(game);
    return std::nullopt;
  }
  return tools.painted()->tiles;
}

void place_building(GameState& game, Orders& orders, const FrameInput& input, TileCoord tile) {
  // Copied: the mode that holds it is replaced below.
  const std::string type = std::get<mode::PlaceBuilding>(game.interaction().tools.mode()).building_type;
  const BuildableInfo* info = find_buildable(game, type);
  if (drag_capable(info)) {
    const auto tiles = paint(game, input, tile);
    if (!tiles) return;
    log_line(fmt::format("[input] Drag-build '{}' on {} tiles", type, tiles->size()));
    for (const auto& [x, y] : *tiles)
      orders.send(msg::CreateConstruction{game.world().active_area_id, type, x, y, std::nullopt});
    leave_tool(game);
    return;
  }
  if (!input.pressed(MouseButton::Left) || input.pointer_over_gui) return;
  const auto [x, y] = tile;
  log_line(fmt::format("[input] Place '{}' at ({},{})", type, x, y));
  if (info && info->creates_interior) {
    if (const auto size = interior_size(*info)) {
      game.tools().open_interior_editor(mode::EditInterior{type, default_interior_layout(size->width, size->height), x,
                                                           y, size->width, size->height, false});
      return;
    }
    // The editor cannot show it and the layout would not fit a message; the server still gets the
    // order and builds its own interior, as for a dragged building.
    log_line(fmt::format("[input] Interior {}x{} of '{}' is larger than {}x{}: placing it without a layout",
                         info->interior_w, info->interior_h, type, kMaxInteriorSide, kMaxInteriorSide));
  }
  orders.send(msg::CreateConstruction{game.world().active_area_id, type, x, y, std::nullopt});
  leave_tool(game);
}

void place_plant(GameState& game, Orders& orders, const FrameInput& input, TileCoord tile) {
  const std::string type = std::get<mode::PlacePlant>(game.interaction().tools.mode()).plant_type;
  if (drag_capable(find_plantable(game, type))) {
    const auto tiles = paint(game, input, tile);
    if (!tiles) return;
    log_line(fmt::format("[input] Drag-plant '{}' on {} tiles", type, tiles->size()));
    for (const auto& [x, y] : *tiles) orders.send(msg::CreatePlanting{game.world().active_area_id, type, x, y});
    leave_tool(game);
    return;
  }
  if (!input.pressed(MouseButton::Left) || input.pointer_over_gui) return;
  log_line(fmt::format("[input] Plant '{}' at ({},{})", type, tile.first, tile.second));
  orders.send(msg::CreatePlanting{game.world().active_area_id, type, tile.first, tile.second});
  leave_tool(game);
}

}  // namespace

std::optional<InteriorSize> interior_size(const BuildableInfo& info) {
  if (info.interior_w == 0 || info.interior_h == 0) return InteriorSize{kDefaultInteriorWidth, kDefaultInteriorHeight};
  if (info.interior_w > kMaxInteriorSide || info.interior_h > kMaxInteriorSide) return std::nullopt;
  return InteriorSize{info.interior_w, info.interior_h};
}

const BuildableInfo* find_buildable(const GameState& game, std::string_view id) {
  return find_by_id(game.world().buildables, id);
}

const PlantableInfo* find_plantable(const GameState& game, std::string_view id) {
  return find_by_id(game.world().plantables, id);
}

void placement_keys(GameState& game, Orders& orders, const FrameInput& input) {
  const bool b = input.pressed(key_of(Command::BuildList));
  const bool p = input.pressed(key_of(Command::PlantList));
  if (!b && !p) return;
  if (std::holds_alternative<mode::Normal>(game.interaction().tools.mode())) {
    if (b) orders.send_all(game.toggle_flyout(OpenPanel::BuildList));
    if (p) orders.send_all(game.toggle_flyout(OpenPanel::PlantList));
  } else if (placing(game.interaction().tools.mode())) {
    leave_tool(game);
  }
}

void placement_pointer(GameState& game, Orders& orders, const FrameInput& input, TileCoord tile) {
  // The interior editor's window takes the clicks; the ghost stays where the building will stand.
  if (const auto* editing = std::get_if<mode::EditInterior>(&game.interaction().tools.mode())) {
    game.tools().hover(TileCoord{editing->x, editing->y});
    return;
  }
  game.tools().hover(tile);
  if (input.pressed(MouseButton::Right)) {
    leave_tool(game);
    return;
  }
  if (std::holds_alternative<mode::PlaceBuilding>(game.interaction().tools.mode()))
    place_building(game, orders, input, tile);
  else if (std::holds_alternative<mode::PlacePlant>(game.interaction().tools.mode()))
    place_plant(game, orders, input, tile);
}

}  // namespace qm
