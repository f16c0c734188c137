// The window icon: cell (10, 1) of the sprite sheet, the first colonist, blown up to 16, 32 and 64
// pixels with hard edges.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/window.hpp"

namespace qm::platform {

// The icon images, 16, 32 and 64 pixels in that order, cut from a decoded sheet of width x height
// RGBA pixels. None when the sheet is too small to hold the cell (or `rgba` is shorter than
// width x height pixels). Pure: it writes nothing.
std::optional<std::vector<IconImage>> icon_images_from_rgba(std::span<const uint8_t> rgba, uint32_t width,
                                                            uint32_t height);

// Decodes a PNG sheet and cuts the icon from it. A sheet too small for the cell gets the one-line
// message on standard error; bytes that do not decode give no icon and no message.
std::vector<IconImage> window_icon_from_png(std::span<const unsigned char> png);

}  // namespace qm::platform
