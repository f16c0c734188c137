// The Messages window: the session's server errors, refused orders and connection ends, with their
// times, as the log has them.
#pragma once

#include <string>

#include "state/diagnostics.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::messages_window {

inline constexpr const char* kNothingYet = "Nothing has gone wrong in this session.";

// One row of the list: "12:03:45  [client] Server error: ...".
std::string row_text(const Diagnostic& diagnostic);

void draw(PanelContext& context);

}  // namespace qm::ui::messages_window
