// Rules for what players type: byte limits and the player-name rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text.hpp"

namespace qm::ui {

// Byte limits of typed texts (UTF-8).
inline constexpr size_t kPlayerNameLimit = 20;
inline constexpr size_t kColonistNameLimit = 20;
inline constexpr size_t kIslandNameLimit = 30;

// At least two bytes, and every character a letter (Alphabetic), a number (Nd, Nl, No), '-' or '_'.
bool acceptable_player_name(std::string_view name);

}  // namespace qm::ui
