// UTF-8 text as players type it: trimming and cutting to a byte limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Unicode white space (the White_Space property) removed from both ends.
std::string_view trim_white_space(std::string_view text);

// Cuts `text` to at most `limit` bytes, never inside a character, so valid UTF-8 stays valid.
void cut_to_bytes(std::string& text, size_t limit);

// Cuts `text` to at most `limit` characters (code points; a byte that is no part of a well-formed
// character counts as one).
void cut_to_characters(std::string& text, size_t limit);

// The number of characters in `text`, counted as cut_to_characters counts them.
size_t character_count(std::string_view text);

}  // namespace qm
