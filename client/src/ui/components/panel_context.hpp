// What every panel of the playing screen draws with and acts through.
#pragma once

#include <optional>
#include "base/frame_input.hpp"

#include "base/texture.hpp"
#include "net/network.hpp"
#include "state/connection_loss.hpp"
#include "state/game_state.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/gui.hpp"

namespace qm::ui {

// Panels read the game state, write only their own fields in it, and act on the world only through
// `network`. A click in a list is remembered and acted on once the list is drawn, so the rows after it
// in the same frame still read what they were drawn from (a selection or the area in view changing
// under them, a list the action replaces).
// What a panel waiting for a list from the server says while the connection is lost.
inline constexpr const char* kNotLoaded = "Not loaded: the connection is lost";

struct PanelContext {
  Gui& gui;
  GameState& game;
  const Network& network;
  const SpriteSheet& sheet;
  const FrameInput& input;   // window size in points and the last frame's duration
  double frame_clock = 0.0;  // seconds since the loop started: the clock of toasts
  // Set while the connection is lost: the banner shows it and writes only its buttons' requests.
  ConnectionLoss* loss = nullptr;
  // Where the running reconnect has got to; none while none runs.
  std::optional<ConnectStep> reconnecting = std::nullopt;
  uint32_t frames_per_second = 0;  // as the HUD shows it

  // Points at the bottom of the window the replay bar takes while a recording plays.
  float bottom_bar_height() const { return network.replay() ? kReplayBarHeight : 0.0f; }
};

}  // namespace qm::ui
