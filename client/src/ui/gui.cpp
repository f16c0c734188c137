// Layout helpers shared by every screen and panel.
#include "ui/gui.hpp"

#include <imgui_internal.h>

namespace qm::ui {
namespace {
ItemLog* g_item_log = nullptr;
}

void set_item_log(ItemLog* log) { g_item_log = log; }

void mark_rect(std::string_view name, ItemRect rect) {
  if (!g_item_log) return;
  // A window is hidden in the frame it first appears, while ImGui measures it: what it lays out then
  // is not on the screen, and a tool that clicked there would hit what lies beneath.
  if (ImGui::GetCurrentWindowRead()->Hidden) return;
  g_item_log->rects.insert_or_assign(std::string(name), rect);
}

void mark_item(std::string_view name) {
  if (g_item_log) mark_rect(name, ItemRect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
}

void mark_text(std::string_view text) {
  if (!g_item_log) return;
  std::string name = "text:";
  name += text;
  mark_item(name);
}

ItemLog* item_log() { return g_item_log; }

void Stack::space(float amount) {
  if (spacing_pending_) y_ -= ImGui::GetStyle().ItemSpacing.y;
  spacing_pending_ = false;
  y_ += amount;
}

void Stack::centre(float item_width) { ImGui::SetCursorScreenPos({left_ + (width_ - item_width) * 0.5f, y_}); }

void Stack::left() { ImGui::SetCursorScreenPos({left_, y_}); }

void Stack::after() {
  y_ = ImGui::GetItemRectMax().y + ImGui::GetStyle().ItemSpacing.y;
  spacing_pending_ = true;
}

void begin_full_window(const char* name, bool filled) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg,
                        filled ? ImGui::ColorConvertU32ToFloat4(IM_COL32(49, 49, 49, 255)) : ImVec4(0, 0, 0, 0));
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
}

void end_full_window() {
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

}  // namespace qm::ui
