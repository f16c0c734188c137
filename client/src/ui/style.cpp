// The one GUI style.
#include "ui/style.hpp"

#include <algorithm>

namespace qm::ui {

// Sets the GUI's look: apply_style fills in the shared style, begin_styled_window overrides it for
// one window. Premultiplied (64, 64, 64, 128) becomes about 0.5 per channel at alpha 0.5; zero
// alpha returns before the division, and a channel larger than its alpha is held at 1.
ImVec4 from_premultiplied(int r, int g, int b, int a) {
  if (a == 0) return {0, 0, 0, 0};
  const float alpha = static_cast<float>(a) / 255.0f;
  auto channel = [&](int c) { return std::min(1.0f, static_cast<float>(c) / 255.0f / alpha); };
  return {channel(r), channel(g), channel(b), alpha};
}

ImVec4 window_fill() { return from_premultiplied(44, 44, 44, 255); }

void apply_style(ImGuiStyle& style) {
  // Writes the colour table, so the game's own colours must follow it.
  ImGui::StyleColorsDark(&style);
  style.ItemSpacing = {8.0f, 6.0f};
  style.FramePadding = {8.0f, 4.0f};
  style.WindowRounding = 2.0f;
  style.WindowBorderSize = 1.0f;
  ImVec4* c = style.Colors;
  const ImVec4 selection = from_premultiplied(94, 94, 94, 255);
  c[ImGuiCol_Header] = selection;
  c[ImGuiCol_HeaderActive] = selection;
  c[ImGuiCol_TextSelectedBg] = selection;
  c[ImGuiCol_NavHighlight] = from_premultiplied(235, 235, 235, 255);
  c[ImGuiCol_WindowBg] = window_fill();
  c[ImGuiCol_PopupBg] = window_fill();
  c[ImGuiCol_ChildBg] = {0, 0, 0, 0};
}

bool begin_styled_window(const char* name, ImVec4 fill, ImVec2 padding, float rounding, ImGuiWindowFlags flags) {
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool shown = ImGui::Begin(name, nullptr, flags);
  // Popped whether or not the window shows, keeping the stacks balanced and the overrides away
  // from windows begun inside this one.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  return shown;
}

}  // namespace qm::ui
