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

#include "log.hpp"
#include "text.hpp"

namespace qm {
namespace {

struct OrderKey {
  Key key;
  std::string_view kind;  // sent as it is in CreateDesignation
  std::string_view verb;  // as the log line says it
};

constexpr OrderKey kOrderKeys[] = {
    {Key::H, "Harvest", "harvest"},
    {Key::C, "Chop", "chop"},
    {Key::M, "Mine", "mine"},
    {Key::X, "Haul", "haul"},
};

// Ids come from the server and may be short or hold any UTF-8; the log shows a readable head of them.
constexpr size_t kLoggedIdCharacters = 8;

bool zone_tool_armed(const InputMode& m) {
  return std::holds_alternative<mode::ZoneArmed>(m) || std::holds_alternative<mode::ZoneDrag>(m);
}

bool bulk_tool_armed(const InputMode& m) {
  return std::holds_alternative<mode::BulkDesignate>(m) || std::holds_alternative<mode::BulkDrag>(m);
}

// Inclusive tile bounds of a dragged rectangle, whichever corner the drag started from.
struct TileBounds {
  int32_t x0, y0, x1, y1;
  static TileBounds between(int32_t ax, int32_t ay, TileCoord b) {
    return {std::min(ax, b.first), std::min(ay, b.second), std::max(ax, b.first), std::max(ay, b.second)};
  }
};

bool footprint_overlaps(const SerializedEntity& e, const TileBounds& r) {
  const auto [w, h] = entity_footprint_size(e);
  // In 64 bits: a footprint reaching past the largest coordinate would otherwise wrap and be missed.
  const int64_t x = e.position->x;
  const int64_t y = e.position->y;
  return x <= r.x1 && x + w > r.x0 && y <= r.y1 && y + h > r.y0;
}

std::vector<std::string> bulk_targets(const GameState& game, std::string_view kind, const TileBounds& r) {
  std::vector<std::string> ids;
  const AreaCache* area = game.active_area();
  if (!area) return ids;
  for (const auto& [id, e] : area->entities) {
    if (!e.position || e.position->area != game.active_area_id) continue;
    if (qualifies_for_designation(e, kind) && footprint_overlaps(e, r)) ids.push_back(id);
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

void designate_selection(GameState& game, const Network& network, const OrderKey& order) {
  const AreaCache* area = game.active_area();
  if (!area) return;
  const std::string& id = *game.selected_entity_id;
  const auto it = area->entities.find(id);
  if (it == area->entities.end() || !qualifies_for_designation(it->second, order.kind)) return;
  std::string shown = id;
  cut_to_characters(shown, kLoggedIdCharacters);
  log_line(fmt::format("[input] Designating '{}' for {}", shown, order.verb));
  network.send(msg::CreateDesignation{id, std::string(order.kind)});
}

void order_key(GameState& game, const Network& network, const OrderKey& order) {
  if (game.selected_entity_id) {
    // A selection takes the key for itself: whatever tool is armed stays as it is.
    designate_selection(game, network, order);
    return;
  }
  const auto* armed = std::get_if<mode::BulkDesignate>(&game.input_mode);
  if (!armed && !std::holds_alternative<mode::Normal>(game.input_mode)) return;
  const bool same_kind = armed && armed->kind == order.kind;
  try_bulk_designate_tool(game, order.kind);
  if (same_kind) {
    log_line("[input] Bulk designate cancelled");
  } else if (std::holds_alternative<mode::BulkDesignate>(game.input_mode)) {
    log_line(fmt::format("[input] Bulk {}: drag rectangle on map", order.kind));
  }
}

void debug_goblin_key(GameState& game) {
  if (std::holds_alternative<mode::Normal>(game.input_mode)) {
    game.input_mode = mode::DebugGoblin{};
    log_line("[input] Debug goblin: click a tile (G again to cancel)");
  } else if (std::holds_alternative<mode::DebugGoblin>(game.input_mode)) {
    game.input_mode = mode::Normal{};
    log_line("[input] Debug goblin cancelled");
  }
}

void debug_faction_key(const Network& network) {
  // Empty and zero let the server choose the faction and its size.
  network.send(msg::DebugSpawnFaction{"", 0});
  log_line("[input] DebugSpawnFaction requested");
}

struct Pointer {
  GameState& game;
  const Network& network;
  const FrameInput& input;
  TileCoord tile;

  // Presses over a window belong to the GUI.
  bool pressed() const { return input.pressed(MouseButton::Left) && !game.pointer_over_gui; }
  // A quick tap at a low frame rate puts the press and its release into one frame; the button is
  // then no longer held. Without this the drag would outlive the tap and end at the next click.
  bool released_after_press() const { return input.released(MouseButton::Left) && !input.held(MouseButton::Left); }

  void cancel_drag() {
    game.input_mode = mode::Normal{};
    game.drag_rect.reset();
  }

  // Follows a drag from (start_x, start_y) to the pointer; on its release over the map, the tiles it
  // covers. A release over the GUI drops the drag.
  std::optional<TileBounds> follow_drag(int32_t start_x, int32_t start_y, bool released) {
    game.drag_rect = std::array<int32_t, 4>{start_x, start_y, tile.first, tile.second};
    if (!released) return std::nullopt;
    if (game.pointer_over_gui) {
      cancel_drag();
      return std::nullopt;
    }
    return TileBounds::between(start_x, start_y, tile);
  }

  void bulk_drag(const std::string& kind, int32_t start_x, int32_t start_y, bool released) {
    const std::optional<TileBounds> dragged = follow_drag(start_x, start_y, released);
    if (!dragged) return;
    const TileBounds& r = *dragged;
    const std::vector<std::string> ids = bulk_targets(game, kind, r);
    log_line(fmt::format("[input] Bulk designate {}: {} entities in ({},{})-({},{})", kind, ids.size(), r.x0, r.y0,
                         r.x1, r.y1));
    for (const std::string& id : ids) network.send(msg::CreateDesignation{id, kind});
    // One drag designates once: the next needs the tool armed again.
    cancel_drag();
  }

  void zone_drag(int32_t start_x, int32_t start_y, bool released) {
    const std::optional<TileBounds> dragged = follow_drag(start_x, start_y, released);
    if (!dragged) return;
    const TileBounds& r = *dragged;
    const uint32_t width = zone_side(start_x, tile.first);
    const uint32_t height = zone_side(start_y, tile.second);
    log_line(fmt::format("[input] Zone created: ({},{}) {}x{}", r.x0, r.y0, width, height));
    // The flag may have been left ticked from an earlier forestry tool; only forestry replants.
    const bool replant = game.zone_type == ZoneType::Forestry && game.replant_trees;
    network.send(msg::CreateZone{game.active_area_id, r.x0, r.y0, width, height, game.zone_type, replant});
    cancel_drag();
    game.replant_trees = false;
  }

  void operator()(const mode::BulkDesignate& armed) {
    if (!pressed()) return;
    game.input_mode = mode::BulkDrag{armed.kind, tile.first, tile.second};
    log_line(fmt::format("[input] Bulk designate drag start: ({},{})", tile.first, tile.second));
    bulk_drag(armed.kind, tile.first, tile.second, released_after_press());
  }
  void operator()(const mode::BulkDrag& drag) {
    bulk_drag(drag.kind, drag.start_x, drag.start_y, input.released(MouseButton::Left));
  }
  void operator()(const mode::ZoneArmed&) {
    if (!pressed()) return;
    game.input_mode = mode::ZoneDrag{tile.first, tile.second};
    log_line(fmt::format("[input] Zone drag start: ({},{})", tile.first, tile.second));
    zone_drag(tile.first, tile.second, released_after_press());
  }
  void operator()(const mode::ZoneDrag& drag) {
    zone_drag(drag.start_x, drag.start_y, input.released(MouseButton::Left));
  }
  void operator()(const mode::DebugGoblin&) {
    if (!pressed()) return;
    network.send(msg::DebugSpawnGoblin{game.active_area_id, tile.first, tile.second});
    game.input_mode = mode::Normal{};
    log_line(fmt::format("[input] DebugSpawnGoblin ({},{})", tile.first, tile.second));
  }
  template <class Other>
  void operator()(const Other&) {}
};

}  // namespace

bool qualifies_for_designation(const SerializedEntity& e, std::string_view kind) {
  if (kind == "Harvest") return e.harvestable && e.growable;
  if (e.designated) return false;
  if (kind == "Chop") return static_cast<bool>(e.choppable);
  if (kind == "Mine") return static_cast<bool>(e.mineable);
  // Haulable is three-valued: an entity the server marks as not haulable is not hauled.
  if (kind == "Haul") return e.haulable == true;
  return false;
}

void try_bulk_designate_tool(GameState& game, std::string_view kind) { game.try_bulk_designate_tool(kind); }

void try_arm_zone_placement(GameState& game, ZoneType type) { game.try_arm_zone_placement(type); }

void order_tool_keys(GameState& game, const Network& network, const FrameInput& input) {
  for (const OrderKey& order : kOrderKeys) {
    if (input.pressed(order.key)) order_key(game, network, order);
  }
  if (input.pressed(Key::G)) debug_goblin_key(game);
  if (input.pressed(Key::F)) debug_faction_key(network);
}

void cancel_tool_key(GameState& game, const FrameInput& input) {
  if (!input.pressed(Key::Z)) return;
  if (bulk_tool_armed(game.input_mode)) {
    game.input_mode = mode::Normal{};
    game.drag_rect.reset();
    log_line("[input] Bulk designate cancelled");
  } else if (zone_tool_armed(game.input_mode)) {
    game.input_mode = mode::Normal{};
    game.drag_rect.reset();
    game.replant_trees = false;
    log_line("[input] Zone cancelled");
  }
}

void order_tool_pointer(GameState& game, const Network& network, const FrameInput& input, TileCoord tile) {
  // The tool replaces the mode it was armed by, so it must not read that mode in place.
  const InputMode current = game.input_mode;
  std::visit(Pointer{game, network, input, tile}, current);
}

}  // namespace qm
