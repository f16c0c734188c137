// The status line under the HUD bar.
#include "ui/components/toast.hpp"

#include <imgui.h>

#include "ui/components/hud.hpp"
#include "ui/gui.hpp"

namespace qm::ui::toast {

bool showing(const GameState& game, double now) {
  return !game.toast.empty() && game.toast_until && now < *game.toast_until;
}

void draw(PanelContext& context) {
  if (!showing(context.game, context.frame_clock)) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos({viewport->Pos.x + viewport->Size.x / 2.0f, viewport->Pos.y + hud::kHeight + 8.0f},
                          ImGuiCond_Always, {0.5f, 0.0f});
  ImGui::SetNextWindowBgAlpha(0.85f);
  // Only a notice: it takes no clicks, so the map or panel under it keeps them.
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("##toast", nullptr, kFlags)) {
    ImGui::TextUnformatted(context.game.toast.c_str());
    mark_item("toast");
  }
  ImGui::End();
}

}  // namespace qm::ui::toast
