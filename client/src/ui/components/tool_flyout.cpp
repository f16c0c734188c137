// The window beside the toolbar with the open section: zones, orders, the build list or the plant list.
#include "ui/components/tool_flyout.hpp"

#include <imgui.h>

#include "ui/components/order_sections.hpp"
#include "ui/components/placement_lists.hpp"
#include "ui/style.hpp"

namespace qm::ui::tool_flyout {

void draw(PanelContext& context) {
  // Read once: a section may close the flyout from inside (a placement starting), and the window
  // must still end with the section it began with.
  const OpenPanel open = context.game.panels().layout.flyout;
  if (open == OpenPanel::None) return;

  ImGui::SetNextWindowPos(kOrigin);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
  const bool shown = begin_styled_window("tool_flyout", window_fill(), {8.0f, 8.0f}, 2.0f, kFlags);
  if (shown) {
    switch (open) {
      case OpenPanel::Zones: order_sections::draw_zones(context); break;
      case OpenPanel::Orders: order_sections::draw_orders(context); break;
      case OpenPanel::BuildList: placement_lists::draw_build_list(context); break;
      case OpenPanel::PlantList: placement_lists::draw_plant_list(context); break;
      case OpenPanel::None: break;
    }
  }
  ImGui::End();
}

}  // namespace qm::ui::tool_flyout
