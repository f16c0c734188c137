// Rules for what players type: byte limits, the player-name rule, trimming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::ui {

// Byte limits of typed texts (UTF-8).
inline constexpr size_t kPlayerNameLimit = 20;
inline constexpr size_t kColonistNameLimit = 20;
inline constexpr size_t kIslandNameLimit = 30;

// Cuts `text` to at most `limit` bytes, never inside a character, so it stays valid UTF-8.
void cut_to_bytes(std::string& text, size_t limit);

// Unicode white space (the White_Space property) removed from both ends.
std::string_view trim_white_space(std::string_view text);

// At least two bytes, and every character a letter (Alphabetic), a number (Nd, Nl, No), '-' or '_'.
bool acceptable_player_name(std::string_view name);

}  // namespace qm::ui
