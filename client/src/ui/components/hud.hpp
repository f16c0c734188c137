// The HUD bar across the top of the playing screen: game clock, replay, area name, statistics, "Rename map".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/game_state.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::hud {

inline constexpr float kHeight = kHudHeight;

// "Y{} {} {} {:02}:00": year, season, day and hour of the world tick.
std::string clock_label(uint64_t world_tick);

// While a recording plays: "Replay {m:ss} / {m:ss}" (time played, length), "(paused)" after it when
// paused; "Replay ended" once every record has been played.
std::string replay_label(double seconds, double duration, bool paused, bool ended);

// The active area's display name, else its id with every "map_" removed.
std::string area_label(const GameState& game);

// "{} ent | {:.1}x | {:>3}fps", the rate shown at most as 999.
std::string statistics_label(size_t entity_count, float zoom, uint32_t frames_per_second);

// The HUD's frame rate, changed at most every 0.05 seconds so that it stays readable.
struct FrameRateMeter {
  float accumulator = 0.0f;  // seconds since the shown rate last changed
  uint32_t shown = 0;        // frames per second
};

// Adds the last frame's duration; once 0.05 seconds have gathered, shows that frame's rate.
void advance(FrameRateMeter& meter, double frame_seconds);

// True when the player owns the active map and so may rename it.
bool may_rename_active_map(const GameState& game);

void draw(PanelContext& context);

}  // namespace qm::ui::hud
