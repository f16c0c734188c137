// The player-name rule, on Unicode properties from ICU.
#include "ui/text_fields.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qm::ui {

bool acceptable_player_name(std::string_view name) {
  if (name.size() < 2) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;  // not UTF-8
    if (c == '-' || c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
    const int8_t type = u_charType(c);
    if (type != U_DECIMAL_DIGIT_NUMBER && type != U_LETTER_NUMBER && type != U_OTHER_NUMBER) return false;
  }
  return true;
}

}  // namespace qm::ui
