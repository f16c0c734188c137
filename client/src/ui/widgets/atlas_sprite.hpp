// Widgets that show sprites of the sheet.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string_view>

#include "base/texture.hpp"
#include "ui/gui.hpp"
#include "ui/spritesheet_atlas.hpp"

namespace qm::ui {

// Height of sprite images in lists and panels.
inline constexpr float kSpriteImageHeight = 24.0f;

// The region as an image 24 points high and 24 * w / h wide (a zero side counts as 1); nothing when
// the region shows nothing of the sheet. True when something was shown.
bool sprite_image(const SpriteSheet& sheet, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h);

// The sprite, then a text button showing `label` exactly, in one row. The id, not the label, tells
// the button from others in the same window. True when the button was clicked.
bool button_with_label(const SpriteSheet& sheet, std::string_view id, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h,
                       std::string_view label);

// An image button known by `id`, showing the 1 x 1 cell (cx, cy) at `size` points, in the selected
// style when `selected`, with a tooltip. Without the sprite it still reserves its square, reacts and
// shows the tooltip, so the layout does not shift. True when clicked.
bool toggleable_sprite_button(const SpriteSheet& sheet, std::string_view id, float size, uint32_t cx, uint32_t cy,
                              bool selected, std::string_view tooltip);

// A region of the sheet as an image of `size` points at the cursor.
void region_image(const SheetRegion& region, ImVec2 size);

}  // namespace qm::ui
