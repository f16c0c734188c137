// What every panel of the playing screen draws with and acts through.
#pragma once

#include <cstdint>
#include <optional>

#include "base/frame_input.hpp"
#include "base/texture.hpp"
#include "net/orders.hpp"
#include "net/replay_view.hpp"
#include "state/connection_loss.hpp"
#include "state/diagnostics.hpp"
#include "state/game_state.hpp"
#include "ui/asks.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/gui.hpp"

namespace qm::ui {

// What a panel waiting for a list from the server says while the connection is lost.
inline constexpr const char* kNotLoaded = "Not loaded: the connection is lost";

// A panel reads the whole game through `game`, which it cannot change; the panel's own part of the
// panel state, if it has one, is handed to it beside this context, and is all it writes. Orders go to
// the server through `orders`; everything else it asks of its owner through `ask`.
//
// A click in a list is remembered and acted on once the list is drawn, so the rows after it in the
// same frame still read what they were drawn from (a selection or the area in view changing under
// them, a list the action replaces).
struct PanelContext {
  Gui& gui;
  const GameState& game;
  const Diagnostics& diagnostics;  // the session's errors and ends, and the notices showing
  Orders& orders;
  Asks& ask;
  const SpriteSheet& sheet;
  const FrameInput& input;   // window size in points and the last frame's duration
  double frame_clock = 0.0;  // seconds since the loop started: the clock of toasts
  // Set while the connection is lost: the banner shows it, and asks for a reconnect or to leave.
  const ConnectionLoss* loss = nullptr;
  // Where the running reconnect has got to; none while none runs.
  std::optional<ConnectStep> reconnecting = std::nullopt;
  // The recording being played, when the screen shows a replay.
  const ReplayView* replay = nullptr;
  uint32_t frames_per_second = 0;  // as the HUD shows it

  // Points at the bottom of the window the replay bar takes while a recording plays.
  float bottom_bar_height() const { return replay ? kReplayBarHeight : 0.0f; }
};

}  // namespace qm::ui
