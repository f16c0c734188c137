// What players type: byte limits, the player-name rule, typed text on its way to the fields, and the
// single-line field that keeps to a limit.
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

// Typed text on its way to the GUI, as the window system's text events bring it: every character a
// field can hold goes to the GUI's input; one it cannot (beyond U+FFFF, private use, noncharacters,
// bytes that are not UTF-8) is refused, and the field that has the keyboard says so beneath it
// (refusal_text) until its next edit. A paste holding such a character is refused whole, the same way.
void add_typed_text(std::string_view utf8);

// What a field says beneath it after refusing `character`.
std::string refusal_text(std::string_view character);

// A single-line text field (width as set for the next item) editing `value`, which never holds more
// than `limit` bytes: while the field has focus the toolkit edits its own copy, so an edit that goes
// past the limit (typed or pasted) is cut there, in the frame of the edit, on a character boundary.
// The field thus shows exactly what is stored and sent. A limited field has no undo. Characters of
// `value` the toolkit cannot hold (a name from the server) show as boxes and come back exactly as they
// were, however the rest is edited; a text the field cannot edit that way (one holding noncharacters
// U+FDD0..U+FDEF, or more than 32 kinds of such characters) is shown read-only, and the field says so
// while it has the keyboard. True when `value` changed.
bool text_field(const char* id, std::string& value, size_t limit = kNoLimit, LimitUnit unit = LimitUnit::Bytes);

}  // namespace qm::ui
