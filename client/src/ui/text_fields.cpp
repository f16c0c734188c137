// Rules for what players type.
#include "ui/text_fields.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qm::ui {
namespace {

// Calls `visit(code_point, start, end)` for each character; invalid bytes come as negative code points.
template <class Visit>
void each_code_point(std::string_view text, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (!visit(c, start, i)) return;
  }
}

}  // namespace

void cut_to_bytes(std::string& text, size_t limit) {
  if (text.size() <= limit) return;
  size_t keep = 0;
  each_code_point(text, [&](UChar32, int32_t, int32_t end) {
    if (static_cast<size_t>(end) > limit) return false;
    keep = static_cast<size_t>(end);
    return true;
  });
  text.resize(keep);
}

std::string_view trim_white_space(std::string_view text) {
  size_t first = text.size();
  size_t last = 0;
  each_code_point(text, [&](UChar32 c, int32_t start, int32_t end) {
    if (c < 0 || !u_isUWhiteSpace(c)) {
      if (first == text.size()) first = static_cast<size_t>(start);
      last = static_cast<size_t>(end);
    }
    return true;
  });
  return first >= last ? std::string_view{} : text.substr(first, last - first);
}

bool acceptable_player_name(std::string_view name) {
  if (name.size() < 2) return false;
  bool ok = true;
  each_code_point(name, [&](UChar32 c, int32_t, int32_t) {
    if (c < 0) {
      ok = false;
    } else if (c != '-' && c != '_' && !u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
      const int8_t type = u_charType(c);
      ok = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    }
    return ok;
  });
  return ok;
}

}  // namespace qm::ui
