// How the client's log lines show values.
#pragma once

#include <optional>
#include <string>

namespace qm {

// "Some(\"id\")" or "None", the way the client's log lines show an optional id.
std::string debug_form(const std::optional<std::string>& id);

}  // namespace qm
