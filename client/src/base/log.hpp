// The client's diagnostics: one line each on standard error.
#pragma once

#include <cstdio>
#include <string_view>

namespace qm {

// Writes `text` and a newline to standard error, unbuffered, as one write.
inline void log_line(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace qm
