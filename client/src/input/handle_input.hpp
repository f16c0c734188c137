// The playing screen's reader of keyboard and mouse: camera, global keys, selection, orders, travel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/frame_input.hpp"
#include "net/network.hpp"
#include "state/game_state.hpp"

namespace qm {

inline constexpr float kMinZoom = 3.0f;
inline constexpr float kMaxZoom = 8.0f;
inline constexpr float kPanTilesPerSecond = 12.0f;
// A right press and release that travelled less than this is a click, not a drag.
inline constexpr float kRightClickTravel = 5.0f;

// One frame of input, in a fixed order: arrow pan, wheel zoom, tool keys, V, O, N and Tab, tool cancel keys,
// placement keys, the right button, the left button. Changes the game state, sends orders, logs.
void handle_input(GameState& game, const Network& network, const FrameInput& input);

enum class Escape : uint8_t { Ignored, Closed, LeavesGame };

// Escape, one step at a time: the rename dialog closes first, without renaming; in any other text
// field Escape only lets go of the field, since leaving the game mid-word would be harsh; then the map
// view is left, then the armed tool, then the flyout closes; with nothing left to close, the game itself is left.
Escape escape_key(GameState& game, const FrameInput& input);

// Where an own colonist would go by clicking `tile`: the destination area of the first teleporter
// standing exactly there whose portal, if it has one, is open.
std::optional<std::string> pawn_shortcut_destination(const AreaCache& area, TileCoord tile);

// What a left click on `tile` selects: the first entity there, or the one after the current
// selection when the same tile is clicked again (wrapping); none on an empty tile.
std::optional<std::string> click_selection(const GameState& game, TileCoord tile);

}  // namespace qm
