// Assets compiled into the client.
#pragma once

#include <span>

namespace qm::embedded {

// The sprite sheet as PNG: the window icon, and what the client draws from when it finds no gfx.png.
std::span<const unsigned char> gfx_png();
std::span<const unsigned char> dejavu_sans_ttf();
std::span<const unsigned char> dejavu_sans_mono_ttf();

}  // namespace qm::embedded
