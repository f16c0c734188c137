// What players type: byte limits, the player-name rule, and the single-line field that keeps to a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace qm::ui {

// Byte limits of typed texts (UTF-8).
inline constexpr size_t kPlayerNameLimit = 20;
inline constexpr size_t kColonistNameLimit = 20;
inline constexpr size_t kIslandNameLimit = 30;
inline constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

// At least two bytes, and every character a letter (Alphabetic), a number (Nd, Nl, No), '-' or '_'.
bool acceptable_player_name(std::string_view name);

// What a field's limit counts: bytes of UTF-8, or characters.
enum class LimitUnit : uint8_t { Bytes, Characters };

// A single-line text field (width as set for the next item) editing `value`, which never holds more
// than `limit` bytes: while the field has focus the toolkit edits its own copy, so an edit that goes
// past the limit (typed or pasted) is cut there, in the frame of the edit, on a character boundary.
// The field thus shows exactly what is stored and sent. A limited field has no undo. True when
// `value` changed.
bool text_field(const char* id, std::string& value, size_t limit = kNoLimit, LimitUnit unit = LimitUnit::Bytes);

}  // namespace qm::ui
