// The status line under the HUD bar.
#include "ui/components/toast.hpp"

#include <imgui.h>

#include "ui/components/chrome_layout.hpp"
#include "ui/components/hud.hpp"
#include "ui/gui.hpp"

namespace qm::ui::toast {

void draw(PanelContext& context) {
  // The text depends on the frame clock; an empty one means no window at all.
  const std::string_view text = context.game.panels().toast.at(context.frame_clock);
  if (text.empty()) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The pivot {0.5, 0} centres the window on this point and hangs it from its top edge, 8 below
  // the HUD bar.
  ImGui::SetNextWindowPos({viewport->Pos.x + viewport->Size.x / 2.0f, viewport->Pos.y + hud::kHeight + 8.0f},
                          ImGuiCond_Always, {0.5f, 0.0f});
  if (ImGui::Begin("##toast", nullptr, kNoticeWindowFlags)) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    mark_item("toast");
  }
  ImGui::End();
}

}  // namespace qm::ui::toast
