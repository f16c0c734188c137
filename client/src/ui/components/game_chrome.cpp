// The chrome's panels in drawing order.
#include "ui/components/game_chrome.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include "ui/components/areas_window.hpp"
#include "ui/components/connection_banner.hpp"
#include "ui/components/faction_goals_panel.hpp"
#include "ui/components/hud.hpp"
#include "ui/components/info_panel.hpp"
#include "ui/components/map_view.hpp"
#include "ui/components/overview_window.hpp"
#include "ui/components/population.hpp"
#include "ui/components/rename_dialog.hpp"
#include "ui/components/replay_bar.hpp"
#include "ui/components/stockpile.hpp"
#include "ui/components/toast.hpp"
#include "ui/components/tool_flyout.hpp"
#include "ui/components/tool_hint.hpp"
#include "ui/components/toolbar.hpp"

namespace qm::ui {
namespace {

using DrawPanel = void (*)(PanelContext&);

// The drawing order: the map view under everything (it stands in for the map), the HUD bar, the
// replay bar, the toolbar and its flyout, Population, Stockpile, Map, the rename dialog, the areas
// window, faction goals, the entity info panel, the armed tool's hint, the toast, the banner of a lost
// connection. The side windows stack as the player opens and clicks them; the windows below stand
// above all of them.
// clang-format off
constexpr std::array kPanels{
    map_view::draw,
    hud::draw,
    replay_bar::draw,
    toolbar::draw,
    tool_flyout::draw,
    population::draw,
    stockpile::draw,
    overview_window::draw,
    rename_dialog::draw,
    areas_window::draw,
    faction_goals_panel::draw,
    info_panel::draw,
    tool_hint::draw,
    toast::draw,
    connection_banner::draw,
};
// clang-format on

// Above every side window, bottom first: the flyout (a list opened beside the toolbar stays usable
// when Stockpile or Population opens over its place), the rename dialog, the tool's hint, the toast,
// the banner.
constexpr std::array kAboveSideWindows{"tool_flyout", "Rename map", "##tool_hint", "##toast", "##connection_banner"};

}  // namespace

void draw_game_chrome(PanelContext& context) {
  for (const DrawPanel draw : kPanels) draw(context);
  // ImGui stacks windows by focus: one that opens or is clicked comes to the front, so these are put
  // back above after every frame's windows. The order is the one the next frame's pointer meets too.
  for (const char* name : kAboveSideWindows) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window && window->Active) ImGui::BringWindowToDisplayFront(window);
  }
}

}  // namespace qm::ui
