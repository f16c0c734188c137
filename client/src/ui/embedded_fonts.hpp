// The fonts compiled into the client.
#pragma once

#include <span>

namespace qm::embedded {

std::span<const unsigned char> dejavu_sans_ttf();
std::span<const unsigned char> dejavu_sans_mono_ttf();

}  // namespace qm::embedded
