// Where the playing screen's windows stand, derived from the two bars they sit beside: moving a bar
// moves every window placed by it.
#pragma once

#include <imgui.h>

#include "ui/widgets/text_rows.hpp"

namespace qm::ui {

inline constexpr float kHudHeight = 34.0f;      // the HUD bar across the top
inline constexpr float kToolbarWidth = 150.0f;  // the toolbar down the left edge, under the HUD bar
inline constexpr float kReplayBarHeight = 58.0f;  // the replay bar along the bottom, while a recording plays

// `right` points right of the toolbar and `down` points below the HUD bar.
inline ImVec2 beside_toolbar(float right, float down) { return {kToolbarWidth + right, kHudHeight + down}; }

// `down` points below the HUD bar.
constexpr float below_hud(float down) { return kHudHeight + down; }

// The side windows: neither collapsed nor resized by the player, and not remembered between runs.
inline constexpr ImGuiWindowFlags kSideWindowFlags =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings;

// A notice over the map (the toast, the armed tool's hint): sized to its line, and taking no clicks
// or focus, so the map or panel under it keeps them.
inline constexpr ImGuiWindowFlags kNoticeWindowFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;

// The next side window: `width` wide and as tall as its contents up to `max_height` (never under 120
// points), past which it scrolls; placed at `first` when it first shows, where the player may move it.
inline void place_side_window(ImVec2 first, float width, float max_height) {
  ImGui::SetNextWindowPos(first, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({width, 0.0f});
  ImGui::SetNextWindowSizeConstraints({width, 0.0f}, {width, max_height > 120.0f ? max_height : 120.0f});
}

// While it lives, text in the current window wraps at the window's edge: a side window has a fixed
// width and shows every line whole rather than cutting it there. The edge is the window's, never a
// table column's: a column that fits its content would shrink to a wrapped label's narrowest break,
// standing the label one letter to a line beside its cells.
class WrapAtEdge {
 public:
  WrapAtEdge() { ImGui::PushTextWrapPos(window_wrap_edge()); }
  ~WrapAtEdge() { ImGui::PopTextWrapPos(); }
  WrapAtEdge(const WrapAtEdge&) = delete;
  WrapAtEdge& operator=(const WrapAtEdge&) = delete;
};

}  // namespace qm::ui
