// Designating work and laying out zones.
#include "input/order_tools.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/frame_input.hpp"
#include "base/key_bindings.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "net/orders.hpp"
#include "state/footprint.hpp"
#include "state/game_state.hpp"
#include "state/tools.hpp"

namespace qm {
namespace {

// Ids come from the server and may be short or hold any UTF-8; the log shows a readable head of them.
constexpr size_t kLoggedIdCharacters = 8;

// Inclusive tile bounds of a dragged rectangle, whichever corner the drag started from.
struct TileBounds {
  int32_t x0, y0, x1, y1;
  static TileBounds between(TileCoord a, TileCoord b) {
    return {std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
            std::max(a.second, b.second)};
  }
};

std::vector<std::string> bulk_targets(const GameState& game, DesignationKind kind, const TileBounds& r) {
  std::vector<std::string> ids;
  const AreaCache* area = game.active_area();
  if (!area) return ids;
  for (const auto& [id, e] : area->entities) {
    const auto covered = footprint_in(e, game.world().active_area_id);
    if (covered && covered->overlaps({r.x0, r.y0}, {r.x1, r.y1}) && qualifies_for_designation(e, kind))
      ids.push_back(id);
  }
  // The server sees the orders in the same order whatever the map's iteration order was.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A side of a zone spans both end tiles. Tiles saturate at the ends of the i32 range, so the span
// is taken in 64 bits and kept within what the message can carry.
uint32_t zone_side(int32_t a, int32_t b) {
  const int64_t span = std::llabs(int64_t{b} - int64_t{a}) + 1;
  return static_cast<uint32_t>(std::min<int64_t>(span, std::numeric_limits<uint32_t>::max()));
}

std::string kind_name(DesignationKind kind) { return std::string(display_name(kind)); }

void designate_selection(GameState& game, Orders& orders, const DesignationTool& tool) {
  const AreaCache* area = game.active_area();
  if (!area) return;
  const std::string& id = *game.selected_id();
  const auto it = area->entities.find(id);
  if (it == area->entities.end() || !qualifies_for_designation(it->second, tool.kind)) return;
  std::string shown = id;
  cut_to_characters(shown, kLoggedIdCharacters);
  log_line(fmt::format("[input] Designating '{}' for {}", shown, tool.verb));
  orders.send(msg::CreateDesignation{id, kind_name(tool.kind)});
}

void order_key(GameState& game, Orders& orders, const DesignationTool& tool) {
  if (game.selected_id()) {
    // A selection takes the key for itself: whatever tool is armed stays as it is.
    designate_selection(game, orders, tool);
    return;
  }
  const auto* armed = std::get_if<mode::BulkDesignate>(&game.interaction().tools.mode());
  if (!armed && !std::holds_alternative<mode::Normal>(game.interaction().tools.mode())) return;
  const bool same_kind = armed && armed->kind == tool.kind;
  try_bulk_designate_tool(game, tool.kind);
  if (same_kind) {
    log_line("[input] Bulk designate cancelled");
  } else if (std::holds_alternative<mode::BulkDesignate>(game.interaction().tools.mode())) {
    log_line(fmt::format("[input] Bulk {}: drag rectangle on map", display_name(tool.kind)));
  }
}

void debug_goblin_key(GameState& game) {
  if (!toggle_debug_goblin(game)) return;
  log_line(std::holds_alternative<mode::DebugGoblin>(game.interaction().tools.mode())
               ? "[input] Debug goblin: click a tile (G again to cancel)"
               : "[input] Debug goblin cancelled");
}

void debug_faction_key(Orders& orders) {
  // Empty and zero let the server choose the faction and its size.
  orders.send(msg::DebugSpawnFaction{"", 0});
  log_line("[input] DebugSpawnFaction requested");
}

struct Pointer {
  GameState& game;
  Orders& orders;
  const FrameInput& input;
  TileCoord tile;

  // Presses over a window belong to the GUI.
  bool pressed() const { return input.pressed(MouseButton::Left) && !input.pointer_over_gui; }
  // A quick tap at a low frame rate puts the press and its release into one frame; the button is
  // then no longer held. Without this the drag would outlive the tap and end at the next click.
  bool released_after_press() const { return input.released(MouseButton::Left) && !input.held(MouseButton::Left); }

  // Follows a drag to the pointer; on its release over the map, the tiles it covers. A release over
  // the GUI drops the drag.
  std::optional<TileBounds> follow_drag(TileCoord start, bool released) {
    game.tools().drag_to(tile);
    if (!released) return std::nullopt;
    if (input.pointer_over_gui) {
      disarm(game);
      return std::nullopt;
    }
    return TileBounds::between(start, tile);
  }

  void bulk_drag(const mode::BulkDrag drag, bool released) {
    const std::optional<TileBounds> dragged = follow_drag(drag.start, released);
    if (!dragged) return;
    const TileBounds& r = *dragged;
    const std::string kind = kind_name(drag.kind);
    const std::vector<std::string> ids = bulk_targets(game, drag.kind, r);
    log_line(fmt::format("[input] Bulk designate {}: {} entities in ({},{})-({},{})", kind, ids.size(), r.x0, r.y0,
                         r.x1, r.y1));
    for (const std::string& id : ids) orders.send(msg::CreateDesignation{id, kind});
    // One drag designates once: the next needs the tool armed again.
    disarm(game);
  }

  void zone_drag(const mode::ZoneDrag drag, bool released) {
    const std::optional<TileBounds> dragged = follow_drag(drag.start, released);
    if (!dragged) return;
    const TileBounds& r = *dragged;
    const uint32_t width = zone_side(drag.start.first, tile.first);
    const uint32_t height = zone_side(drag.start.second, tile.second);
    log_line(fmt::format("[input] Zone created: ({},{}) {}x{}", r.x0, r.y0, width, height));
    // The flag may have been left ticked from an earlier forestry tool; only forestry replants.
    const bool replant =
        game.interaction().tools.zone_type() == ZoneType::Forestry && game.interaction().tools.replant_trees();
    orders.send(msg::CreateZone{game.world().active_area_id, r.x0, r.y0, width, height,
                                game.interaction().tools.zone_type(), replant});
    disarm(game);
  }

  void operator()(const mode::BulkDesignate&) {
    if (!pressed()) return;
    log_line(fmt::format("[input] Bulk designate drag start: ({},{})", tile.first, tile.second));
    game.tools().start_drag(tile);
    bulk_drag(std::get<mode::BulkDrag>(game.interaction().tools.mode()), released_after_press());
  }
  void operator()(const mode::BulkDrag& drag) { bulk_drag(drag, input.released(MouseButton::Left)); }
  void operator()(const mode::ZoneArmed&) {
    if (!pressed()) return;
    log_line(fmt::format("[input] Zone drag start: ({},{})", tile.first, tile.second));
    game.tools().start_drag(tile);
    zone_drag(std::get<mode::ZoneDrag>(game.interaction().tools.mode()), released_after_press());
  }
  void operator()(const mode::ZoneDrag& drag) { zone_drag(drag, input.released(MouseButton::Left)); }
  void operator()(const mode::DebugGoblin&) {
    if (!pressed()) return;
    orders.send(msg::DebugSpawnGoblin{game.world().active_area_id, tile.first, tile.second});
    disarm(game);
    log_line(fmt::format("[input] DebugSpawnGoblin ({},{})", tile.first, tile.second));
  }
  template <class Other>
  void operator()(const Other&) {}
};

}  // namespace

bool qualifies_for_designation(const SerializedEntity& e, DesignationKind kind) {
  switch (kind) {
    case DesignationKind::Harvest: return e.harvestable && e.growable;
    case DesignationKind::Chop: return !e.designated && e.choppable;
    case DesignationKind::Mine: return !e.designated && e.mineable;
    // Haulable is three-valued: an entity the server marks as not haulable is not hauled.
    case DesignationKind::Haul: return !e.designated && e.haulable == true;
  }
  return false;
}

void order_tool_keys(GameState& game, Orders& orders, const FrameInput& input) {
  for (const DesignationTool& tool : kDesignationTools) {
    if (input.pressed(tool.key)) order_key(game, orders, tool);
  }
  if (input.pressed(key_of(Command::DebugGoblin))) debug_goblin_key(game);
  if (input.pressed(key_of(Command::DebugFaction))) debug_faction_key(orders);
}

void cancel_tool_key(GameState& game, const FrameInput& input) {
  if (!input.pressed(key_of(Command::DropTool))) return;
  if (bulk_tool_armed(game.interaction().tools.mode())) {
    disarm(game);
    log_line("[input] Bulk designate cancelled");
  } else if (zone_tool_armed(game.interaction().tools.mode())) {
    disarm(game);
    log_line("[input] Zone cancelled");
  }
}

void order_tool_pointer(GameState& game, Orders& orders, const FrameInput& input, TileCoord tile) {
  // A tool that advances replaces the mode it was called with: each takes a copy of what it needs
  // before it does.
  std::visit(Pointer{game, orders, input, tile}, game.interaction().tools.mode());
}

}  // namespace qm
