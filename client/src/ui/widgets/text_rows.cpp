#include "ui/widgets/text_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <climits>

#include "ui/gui.hpp"

namespace qm::ui {

void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + points); }

void label(std::string_view text) {
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  mark_text(text);
}

void weak_label(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  label(text);
  ImGui::PopStyleColor();
}

void wrapped_label(std::string_view text) {
  ImGui::PushTextWrapPos(0.0f);
  label(text);
  ImGui::PopTextWrapPos();
}

bool marked_button(const char* text, std::string_view mark) {
  const bool clicked = ImGui::Button(text);
  mark_item(mark);
  return clicked;
}

bool marked_small_button(const char* text, std::string_view mark) {
  const bool clicked = ImGui::SmallButton(text);
  mark_item(mark);
  return clicked;
}

int clipper_count(size_t n) { return static_cast<int>(std::min<size_t>(n, INT_MAX)); }

void clipped_lines(const std::vector<std::string>& lines) {
  ImGuiListClipper clipper;
  clipper.Begin(clipper_count(lines.size()), ImGui::GetTextLineHeightWithSpacing());
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) label(lines[static_cast<size_t>(i)]);
  }
}

}  // namespace qm::ui
