// Applying what the server says to the game state, once a frame, on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/requests.hpp"
#include "state/state.hpp"

namespace qm {

// The screens that drain the incoming queue; each handles its own set of messages. Reconnecting is
// the playing screen logging in again after its connection was lost (AppContext::loss).
enum class Phase : uint8_t { Connecting = 0, Embark = 1, Playing = 2, Reconnecting = 3 };

enum class SnapshotMode : uint8_t { Connecting, Playing };

// Applies one message with `phase`'s handlers (a message the phase has none for is dropped); what it
// asks of the server is appended to `requests`, for the caller to send. Returns the screen transition
// the message yields, if any. `now` is the frame clock, in seconds.
std::optional<ScreenTransition> apply_message(AppState& app, Phase phase, ServerMessage& message, double now,
                                              Requests& requests);

// What applying `message` costs, in the unit of kEntitiesAppliedPerFrame: its entities or deltas, any
// other message one.
size_t work_of(const ServerMessage& message);

// Reports an error: while playing as a server error (log, pending save, goals window), otherwise in
// the status line of the connecting or embark screen.
void on_error(AppState& app, std::string message, bool server_error, double now);

// Replaces one area wholesale from a snapshot and makes it the active area. What it asks of the server
// (areas evicted from the cache, the colonists, a pending selection's recipes) is appended to `requests`.
void apply_area_snapshot(std::optional<ScreenTransition>& transition, AppState& app, msg::AreaState snapshot,
                         SnapshotMode mode, Requests& requests);

// Drops a cached area and where the player looked in it: the one way an area leaves the client's cache.
void evict_area(GameState& game, std::string_view area_id);

// Patches the entities of a cached area and drops a selection that was destroyed. The deltas' entities
// are moved out of `update`; what they replace is retired, to be freed over later frames.
void apply_state_update(GameState& game, msg::StateUpdate& update);

// How many areas the cache keeps while playing, the active one included.
inline constexpr size_t kMaxCachedAreas = 8;

// How many entities of replaced or evicted areas are freed per frame, beyond those the frame's deltas
// replaced: about a millisecond's work.
inline constexpr size_t kEntitiesFreedPerFrame = 2000;

// The drain's work per frame: the entities of snapshots and the deltas of updates it takes, any other
// message counting one. Applying and freeing this many Full deltas that another thread decoded takes
// about a tenth of a frame period, under half at worst, leaving the rest of the frame for drawing
// (twice the bound already let frames pass 2 periods under load). A frame may exceed it by one
// message, which always goes whole, so a larger message still gets applied.
inline constexpr size_t kEntitiesAppliedPerFrame = 4000;

}  // namespace qm
