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

std::string one_line(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
  return text;
}

std::string fitted(const std::string& text, float max_width) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (ImGui::CalcTextSize(begin, end, false).x <= max_width) return text;
  constexpr std::string_view kEllipsis = "...";
  const float ellipsis = ImGui::CalcTextSize(kEllipsis.data(), kEllipsis.data() + kEllipsis.size()).x;
  const char* cut = begin;
  ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), std::max(0.0f, max_width - ellipsis), 0.0f, begin, end, &cut);
  return std::string(begin, cut).append(kEllipsis);
}

bool text_button(const std::string& text, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float room = ImGui::GetContentRegionAvail().x;
  if (width <= 0.0f)
    width = std::min(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 2.0f * style.FramePadding.x, room);
  width = std::max(width, 1.0f);
  const bool clicked = ImGui::Button("###text", {width, 0.0f});
  const std::string shown = fitted(text, width - 2.0f * style.FramePadding.x);
  const ImVec2 at = ImGui::GetItemRectMin();
  // The text colour carries the disabled fade, as the button's own label would.
  ImGui::GetWindowDrawList()->AddText({at.x + style.FramePadding.x, at.y + style.FramePadding.y},
                                      ImGui::GetColorU32(ImGuiCol_Text), shown.data(), shown.data() + shown.size());
  if (shown.size() != text.size() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 20.0f);
    label(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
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
