// The status line under the HUD bar.
#include "ui/components/toast.hpp"

#include <imgui.h>

#include "ui/components/hud.hpp"
#include "ui/gui.hpp"

namespace qm::ui::toast {

void draw(PanelContext& context) {
  const std::string_view text = context.game.panels.toast.at(context.frame_clock);
  if (text.empty()) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos({viewport->Pos.x + viewport->Size.x / 2.0f, viewport->Pos.y + hud::kHeight + 8.0f},
                          ImGuiCond_Always, {0.5f, 0.0f});
  // Only a notice: it takes no clicks, so the map or panel under it keeps them.
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("##toast", nullptr, kFlags)) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    mark_item("toast");
  }
  ImGui::End();
}

}  // namespace qm::ui::toast
