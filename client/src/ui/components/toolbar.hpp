// The column of tool and display buttons along the left edge of the playing screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/texture.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::toolbar {

inline constexpr float kWidth = kToolbarWidth;
// The side of the sprites on the toolbar's and the flyout's buttons.
inline constexpr float kSpriteSize = 26.0f;

// The height of every bar_btn: the sprite plus the button's vertical padding, with or without the
// sprite, so that a sheet missing a sprite does not shift the column.
float bar_btn_height();

// A button known by `key`, as wide as the space left in the current window: the 1 x 1 sprite at
// (cx, cy) and the label beside it, or the label alone when the sheet lacks the sprite. `hover` shows
// as a tooltip. True when clicked with the primary button.
bool bar_btn(const SpriteSheet& sheet, std::string_view key, uint32_t cx, uint32_t cy, bool selected,
             std::string_view label, std::string_view hover);

// A square sprite button of kSpriteSize known by `key`, for the rows of tools in the flyout. True when
// clicked with the primary button.
bool tool_btn(const SpriteSheet& sheet, std::string_view key, uint32_t cx, uint32_t cy, bool selected,
              std::string_view hover);

void draw(PanelContext& context);

}  // namespace qm::ui::toolbar
