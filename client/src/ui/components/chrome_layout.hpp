// Where the playing screen's windows stand, derived from the two bars they sit beside: moving a bar
// moves every window placed by it.
#pragma once

#include <imgui.h>

namespace qm::ui {

inline constexpr float kHudHeight = 34.0f;      // the HUD bar across the top
inline constexpr float kToolbarWidth = 150.0f;  // the toolbar down the left edge, under the HUD bar

// `right` points right of the toolbar and `down` points below the HUD bar.
inline ImVec2 beside_toolbar(float right, float down) { return {kToolbarWidth + right, kHudHeight + down}; }

// `down` points below the HUD bar.
constexpr float below_hud(float down) { return kHudHeight + down; }

}  // namespace qm::ui
