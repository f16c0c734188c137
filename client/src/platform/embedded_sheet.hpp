// The sprite sheet compiled into the client.
#pragma once

#include <span>

namespace qm::embedded {

// The sprite sheet as PNG: the window icon, and what the client draws from when it finds no gfx.png.
std::span<const unsigned char> gfx_png();

}  // namespace qm::embedded
