// Applying what the server says to the game state, once a frame, on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state.hpp"

namespace qm {

// The screens that drain the incoming queue; each handles its own set of messages.
enum class Phase : uint8_t { Connecting = 0, Embark = 1, Playing = 2 };

enum class SnapshotMode : uint8_t { Connecting, Playing };

// Takes every queued message without waiting and applies them in arrival order with the phase's
// handlers. A message that yields a screen transition writes it into `transition` and ends the batch:
// the rest of this frame's messages are dropped. `now` is the frame clock, in seconds.
void poll_phase(std::optional<ScreenTransition>& transition, AppContext& app, Phase phase, double now);

// Reports an error: while playing as a server error (log, pending save, goals window), otherwise in
// the status line of the connecting or embark screen.
void on_error(AppContext& app, std::string message, bool server_error, double now);

// Replaces one area wholesale from a snapshot and makes it the active area.
void apply_area_snapshot(std::optional<ScreenTransition>& transition, AppContext& app, msg::AreaState snapshot,
                         SnapshotMode mode);

// Patches the entities of a cached area and drops a selection that was destroyed. The deltas' entities
// are moved out of `update`; what they replace is retired, to be freed over later frames.
void apply_state_update(GameState& game, msg::StateUpdate& update);

// How many areas the cache keeps while playing, the active one included.
inline constexpr size_t kMaxCachedAreas = 8;

// How many entities of replaced or evicted areas are freed per frame: about a millisecond's work.
inline constexpr size_t kEntitiesFreedPerFrame = 2000;

}  // namespace qm
