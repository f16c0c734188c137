// A label followed by a progress bar with text on it.
#pragma once

#include <string_view>

namespace qm::ui {

// The label, then a bar filling the rest of the row to `fraction` (clamped to 0..1) showing `text`.
void labeled_progress_bar(std::string_view label, float fraction, std::string_view text);

}  // namespace qm::ui
