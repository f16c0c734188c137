// Assets compiled into the client.
#pragma once

#include <span>

namespace qm::embedded {

// The sprite sheet as PNG; the client draws from the gfx.png file and uses this copy only for the icon.
std::span<const unsigned char> gfx_png();
std::span<const unsigned char> dejavu_sans_ttf();
std::span<const unsigned char> dejavu_sans_mono_ttf();

}  // namespace qm::embedded
