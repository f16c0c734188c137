// Whether the pointer is over the GUI.
#include "ui/pointer_over_gui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace qm::ui {

bool pointer_over_gui() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!ImGui::IsMousePosValid(&g.IO.MousePos)) return false;
  if (ImGui::GetTopMostPopupModal() != nullptr) return true;
  // Child windows lie inside their parents, which are checked anyway.
  for (const ImGuiWindow* window : g.Windows) {
    if (!window->Active || window->Hidden) continue;
    if (window->Flags & (ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_ChildWindow)) continue;
    // The toolkit opens an implicit "Debug" window every frame and shows it only once something is
    // drawn into it; until the pass ends it still counts as active.
    if (window->IsFallbackWindow && !window->WriteAccessed) continue;
    if (window->Rect().Contains(g.IO.MousePos)) return true;
  }
  return false;
}

bool typing_in_gui() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

}  // namespace qm::ui
