// The player-name rule, on Unicode properties from ICU; typed text on its way to the fields; the text
// field that keeps to a limit and gives back every character it was given.
//
// ImGui, as Debian builds it, holds a character in 16 bits: what lies beyond U+FFFF, and bytes that are
// not UTF-8, it reads as U+FFFD, and a field writes its text back as it holds it as soon as it has the
// keyboard, edited or not. So typed characters it cannot hold are refused before they reach it, with
// a word under the field, and such characters in a text given to a field (a name from the server) are
// kept out of its reach: they stand in the field as noncharacters, and come back as they were.
#include "ui/text_fields.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "ui/gui.hpp"
#include "ui/per_context.hpp"

namespace qm::ui {
namespace {

// The noncharacters U+FDD0..U+FDEF: Unicode keeps them for a program's own use, they are never
// typeable here, and no font draws them, so a stand-in shows as the box.
constexpr unsigned kFirstStandIn = 0xFDD0;
constexpr size_t kStandIns = 32;

bool is_stand_in(unsigned c) { return c >= kFirstStandIn && c < kFirstStandIn + kStandIns; }

// One character as ImGui reads UTF-8: its code point (U+FFFD for what it cannot hold) and its bytes.
struct Unit {
  unsigned int c = 0;
  std::string_view bytes;
};

Unit unit_at(std::string_view text, size_t at) {
  // ImGui's decoder takes no byte at a NUL, which ends its strings.
  if (text[at] == '\0') return {0, text.substr(at, 1)};
  unsigned int c = 0;
  const int taken = ImTextCharFromUtf8(&c, text.data() + at, text.data() + text.size());
  return {c, text.substr(at, static_cast<size_t>(std::max(taken, 1)))};
}

// Whether a field gives `unit` back as it took it.
bool held_exactly(const Unit& unit) {
  if (unit.c == 0) return false;
  char encoded[5];
  ImTextCharToUtf8(encoded, unit.c);
  return unit.bytes == encoded;
}

// Whether a field may take `unit` as typed: held exactly, and neither private use, which the toolkit
// drops without a word, nor a noncharacter, which the stand-ins are.
bool typeable(const Unit& unit) {
  const unsigned c = unit.c;
  return held_exactly(unit) && !(c >= 0xE000 && c <= 0xF8FF) && !(c >= 0xFDD0 && c <= 0xFDEF) && c < 0xFFFE;
}

// A text as a field edits it: each character the field cannot hold is a stand-in for its bytes.
struct Encoded {
  std::string text;
  std::vector<std::string> originals;  // what stand-in k stands for
  bool editable = true;  // false when the text holds a stand-in itself, or more kinds than there are
};

bool needs_stand_ins(std::string_view value) {
  for (size_t at = 0; at < value.size();) {
    if (const auto byte = static_cast<unsigned char>(value[at]); byte != 0 && byte < 0x80) {
      ++at;
      continue;
    }
    const Unit unit = unit_at(value, at);
    if (!held_exactly(unit) || is_stand_in(unit.c)) return true;
    at += unit.bytes.size();
  }
  return false;
}

Encoded encode(std::string_view value) {
  Encoded out;
  out.text.reserve(value.size());
  for (size_t at = 0; at < value.size();) {
    const Unit unit = unit_at(value, at);
    at += unit.bytes.size();
    if (held_exactly(unit)) {
      if (is_stand_in(unit.c)) out.editable = false;
      out.text += unit.bytes;
      continue;
    }
    auto found = std::find(out.originals.begin(), out.originals.end(), unit.bytes);
    if (found == out.originals.end()) {
      if (out.originals.size() == kStandIns) {
        out.editable = false;
        continue;
      }
      found = out.originals.emplace(out.originals.end(), unit.bytes);
    }
    char stand_in[5];
    ImTextCharToUtf8(stand_in, kFirstStandIn + static_cast<unsigned>(found - out.originals.begin()));
    out.text += stand_in;
  }
  return out;
}

std::string decode(const Encoded& encoded) {
  const std::string_view text = encoded.text;
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Unit unit = unit_at(text, at);
    at += unit.bytes.size();
    const size_t k = unit.c - kFirstStandIn;
    out += is_stand_in(unit.c) && k < encoded.originals.size() ? std::string_view(encoded.originals[k]) : unit.bytes;
  }
  return out;
}

// A character refused while a field had the keyboard, said under that field until its next edit.
struct Refusal {
  ImGuiID field = 0;
  std::string message;
  int frame = 0;      // the last frame the field showed it (or the one it was refused in)
  bool shown = false;  // the field has drawn since: an edit from now on is the next one
};

// A field given a text with stand-ins, while it has the keyboard: the toolkit edits this copy.
struct Editing {
  ImGuiID field = 0;
  Encoded encoded;
};

struct Typing {
  std::optional<Refusal> refusal;
  std::optional<Editing> editing;
  const char* (*clipboard)(void*) = nullptr;  // the platform's, behind guarded_clipboard
};

void refuse(std::string_view character) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // Without a field that has the keyboard, the character went nowhere anyway.
  if (g.ActiveId == 0 || g.ActiveId != g.InputTextState.ID) return;
  PerContext<Typing>::get().refusal = Refusal{g.ActiveId, refusal_text(character), g.FrameCount, false};
}

// A paste goes whole or not at all: a paste missing some of its characters would be changed in silence.
const char* guarded_clipboard(void* user_data) {
  const Typing& typing = PerContext<Typing>::get();
  const char* text = typing.clipboard != nullptr ? typing.clipboard(user_data) : nullptr;
  if (text == nullptr) return text;
  const std::string_view pasted(text);
  for (size_t at = 0; at < pasted.size();) {
    const Unit unit = unit_at(pasted, at);
    if (!typeable(unit)) {
      refuse(unit.bytes);
      return "";
    }
    at += unit.bytes.size();
  }
  return text;
}

void guard_clipboard(Typing& typing) {
  ImGuiIO& io = ImGui::GetIO();
  if (io.GetClipboardTextFn == guarded_clipboard) return;
  typing.clipboard = io.GetClipboardTextFn;
  io.GetClipboardTextFn = guarded_clipboard;
}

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

struct EditLimit {
  Limit limit;
  const std::vector<std::string>* originals;  // what the field's stand-ins stand for
};

// Runs on every edit of a focused field, on the toolkit's own copy of the text, which always holds
// whole characters: it keeps as many as fit, a stand-in counted as what it stands for.
int cut_edit_to_limit(ImGuiInputTextCallbackData* data) {
  const EditLimit& edit = *static_cast<const EditLimit*>(data->UserData);
  const std::string_view text(data->Buf, static_cast<size_t>(data->BufTextLen));
  if (edit.originals->empty() && text.size() <= edit.limit.count) return 0;  // no more characters than bytes
  size_t counted = 0;
  for (size_t at = 0; at < text.size();) {
    const Unit unit = unit_at(text, at);
    const size_t k = unit.c - kFirstStandIn;
    const std::string_view real =
        is_stand_in(unit.c) && k < edit.originals->size() ? std::string_view((*edit.originals)[k]) : unit.bytes;
    counted += edit.limit.unit == LimitUnit::Bytes ? real.size() : character_count(real);
    if (counted > edit.limit.count) {
      data->DeleteChars(static_cast<int>(at), static_cast<int>(text.size() - at));
      break;
    }
    at += unit.bytes.size();
  }
  return 0;
}

// A bubble just under the last item, over whatever lies there, for as long as it shows: it comes and
// goes with the typing, which must not move the form under the player's pointer, and lets clicks
// through to what it covers. The field stays the last item for the caller, who marks it and asks
// whether it was left.
void note_under_field(const std::string& text) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiLastItemData field = g.LastItemData;
  ImGui::SetNextWindowPos({field.Rect.Min.x, field.Rect.Max.y + 2.0f});
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(28, 28, 28, 250));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(230, 180, 80, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {6.0f, 3.0f});
  const bool shown = ImGui::Begin("##field_note", nullptr, kFlags);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  if (shown) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 180, 80, 255));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    mark_text(text);
  }
  ImGui::End();
  g.LastItemData = field;
}

void show_refusal(Typing& typing, ImGuiID field, bool changed) {
  if (!typing.refusal || typing.refusal->field != field) return;
  Refusal& refusal = *typing.refusal;
  const int frame = ImGui::GetFrameCount();
  // Gone with the next edit, and with the field, should the form have closed in between.
  if (frame - refusal.frame > 1 || (changed && refusal.shown)) {
    typing.refusal.reset();
    return;
  }
  refusal.frame = frame;
  refusal.shown = true;
  note_under_field(refusal.message);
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

std::string refusal_text(std::string_view character) { return fmt::format("{} cannot be typed here", character); }

void add_typed_text(std::string_view utf8) {
  std::string taken;
  for (size_t at = 0; at < utf8.size();) {
    const Unit unit = unit_at(utf8, at);
    at += unit.bytes.size();
    if (typeable(unit)) {
      taken += unit.bytes;
    } else {
      refuse(unit.bytes);
    }
  }
  if (!taken.empty()) ImGui::GetIO().AddInputCharactersUTF8(taken.c_str());
}

bool text_field(const char* id, std::string& value, size_t limit_count, LimitUnit unit) {
  Typing& typing = PerContext<Typing>::get();
  guard_clipboard(typing);
  const ImGuiID field = ImGui::GetID(id);
  const bool limited = limit_count != kNoLimit;
  const Limit limit{limit_count, unit};
  // A value set from outside the field never reaches it longer than the limit either.
  if (limited) limit.cut(value);
  // No undo: the toolkit's undo records would replay the edit before the cut against the shorter
  // text, and it keeps them across focus, so after a re-roll they replay against another text
  // altogether; either way the field would show something else than it stores, or worse.
  const ImGuiInputTextFlags flags =
      limited ? ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_NoUndoRedo : ImGuiInputTextFlags_None;
  const ImGuiInputTextCallback callback = limited ? cut_edit_to_limit : nullptr;

  if (typing.editing && typing.editing->field == field && ImGui::GetActiveID() != field) typing.editing.reset();
  std::optional<Encoded> fresh;
  Encoded* encoded = nullptr;
  if (typing.editing && typing.editing->field == field) {
    encoded = &typing.editing->encoded;
  } else if (needs_stand_ins(value)) {
    encoded = &fresh.emplace(encode(value));
  }

  bool changed = false;
  if (encoded == nullptr) {
    const std::vector<std::string> none;
    EditLimit edit{limit, &none};
    changed = ImGui::InputText(id, &value, flags, callback, &edit);
  } else if (!encoded->editable) {
    // Shown, never written back: the toolkit's copy would lose what it cannot hold.
    std::string shown = value;
    ImGui::InputText(id, &shown, ImGuiInputTextFlags_ReadOnly);
    if (ImGui::IsItemActive()) note_under_field("This text holds characters that cannot be edited here");
  } else {
    EditLimit edit{limit, &encoded->originals};
    changed = ImGui::InputText(id, &encoded->text, flags, callback, &edit);
    if (changed) value = decode(*encoded);
    if (!ImGui::IsItemActive()) {
      if (typing.editing && typing.editing->field == field) typing.editing.reset();
    } else if (fresh) {
      typing.editing = Editing{field, std::move(*fresh)};
    }
  }
  show_refusal(typing, field, changed);
  return changed;
}

}  // namespace qm::ui
