// The player-name rule, on Unicode properties from ICU, and the text field that keeps to a byte limit.
#include "ui/text_fields.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qm::ui {
namespace {

struct Limit {
  size_t count;
  LimitUnit unit;

  void cut(std::string& text) const {
    if (unit == LimitUnit::Bytes) {
      cut_to_bytes(text, count);
    } else {
      cut_to_characters(text, count);
    }
  }
};

// Runs on every edit of a focused field, on the toolkit's own copy of the text.
int cut_edit_to_limit(ImGuiInputTextCallbackData* data) {
  const Limit& limit = *static_cast<const Limit*>(data->UserData);
  const auto length = static_cast<size_t>(data->BufTextLen);
  if (length <= limit.count) return 0;  // no more characters than bytes either
  std::string kept(data->Buf, length);
  limit.cut(kept);
  if (kept.size() < length) data->DeleteChars(static_cast<int>(kept.size()), static_cast<int>(length - kept.size()));
  return 0;
}

}  // namespace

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

bool text_field(const char* id, std::string& value, size_t limit_count, LimitUnit unit) {
  if (limit_count == kNoLimit) return ImGui::InputText(id, &value);
  Limit limit{limit_count, unit};
  // A value set from outside the field never reaches it longer than the limit either.
  limit.cut(value);
  // No undo: the toolkit's undo records would replay the edit before the cut against the shorter
  // text, and it keeps them across focus, so after a re-roll they replay against another text
  // altogether; either way the field would show something else than it stores, or worse.
  return ImGui::InputText(id, &value, ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_NoUndoRedo,
                          cut_edit_to_limit, &limit);
}

}  // namespace qm::ui
