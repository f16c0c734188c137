// The playing screen's reader of keyboard and mouse: camera, global keys, selection, orders, travel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/input_mode.hpp"

namespace qm {

struct AreaCache;
struct FrameInput;
class GameState;
class Orders;

inline constexpr float kPanTilesPerSecond = 12.0f;
// A right press and release that travelled less than this is a click, not a drag.
inline constexpr float kRightClickTravel = 5.0f;

enum class Escape : uint8_t { Ignored, Closed, LeavesGame };

// Escape, one step at a time: the rename dialog closes first, without renaming; in any other text
// field Escape only lets go of the field, since leaving the game mid-word would be harsh; then the map
// view is left, then the armed tool, then the flyout closes; with nothing left to close, the game itself is left.
Escape escape_key(GameState& game, const FrameInput& input);

// One frame of input, in a fixed order: arrow pan, wheel zoom, tool keys, V, O, N and Tab, tool cancel keys,
// placement keys, the right button, the left button, and last Escape's ladder. Changes the game through its
// functions, sends orders, logs. Gives what Escape did: the caller leaves the game when it says so.
Escape handle_input(GameState& game, Orders& orders, const FrameInput& input);

// Where an own colonist would go by clicking `tile`: the destination area of the first teleporter
// standing exactly there whose portal, if it has one, is open.
std::optional<std::string> pawn_shortcut_destination(const AreaCache& area, TileCoord tile);

// What a left click on `tile` selects: the first entity there, or the one after the current
// selection when the same tile is clicked again (wrapping); none on an empty tile.
std::optional<std::string> click_selection(const GameState& game, TileCoord tile);

}  // namespace qm
