// The one GUI style and its fonts, set up once at start-up.
#pragma once

#include <imgui.h>

#include "ui/fonts.hpp"
#include "ui/gui.hpp"

namespace qm::ui {

// The toolkit's dark style with the game's spacing, padding, rounding and colours.
void apply_style(ImGuiStyle& style);

// A colour given premultiplied, as the straight-alpha colour the toolkit blends with.
ImVec4 from_premultiplied(int r, int g, int b, int a);

// The windows' fill: RGB (44, 44, 44), opaque, so a window in front hides the text of one behind.
ImVec4 window_fill();

// A borderless window filled with `fill`, with the padding and rounding given: the look of the bars
// and the flyout, pushed only for the window's own Begin. Returns what Begin returns; the caller ends
// the window either way.
bool begin_styled_window(const char* name, ImVec4 fill, ImVec2 padding, float rounding, ImGuiWindowFlags flags);

}  // namespace qm::ui
