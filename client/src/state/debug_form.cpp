// How the client's log lines show values.
#include "state/debug_form.hpp"

#include <fmt/format.h>

namespace qm {

std::string debug_form(const std::optional<std::string>& id) {
  if (!id) return "None";
  std::string out = "Some(\"";
  // Unsigned, so the bytes of a UTF-8 letter read as 0x80 and up and pass through as they are; as
  // negative chars they would count as below 0x20.
  for (const unsigned char c : *id) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\")";
  return out;
}

}  // namespace qm
