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
#include "ui/components/interior_editor.hpp"
#include "ui/components/map_view.hpp"
#include "ui/components/messages_window.hpp"
#include "ui/components/notices.hpp"
#include "ui/components/overview_window.hpp"
#include "ui/components/population.hpp"
#include "ui/components/rename_dialog.hpp"
#include "ui/components/replay_bar.hpp"
#include "ui/components/stockpile.hpp"
#include "ui/components/toast.hpp"
#include "ui/components/tool_flyout.hpp"
#include "ui/components/tool_hint.hpp"
#include "ui/components/toolbar.hpp"
#include "ui/widgets/destroying_button.hpp"

namespace qm::ui {
namespace {

// A panel of the list: the panel's draw, handed its own part of the panel state and of the views.
using DrawPanel = void (*)(PanelContext&, PanelState&, PanelViews&);

// A panel that owns nothing but what it draws.
template <void (*Draw)(PanelContext&)>
void plain(PanelContext& context, PanelState&, PanelViews&) {
  Draw(context);
}

void map_view_panel(PanelContext& c, PanelState& p, PanelViews& v) { map_view::draw(c, p.layout.map_view, v.overview); }
void stockpile_panel(PanelContext& c, PanelState& p, PanelViews& v) {
  stockpile::draw(c, p.layout.stockpile_area, v.stockpile_totals);
}
void overview_panel(PanelContext& c, PanelState&, PanelViews& v) { overview_window::draw(c, v.overview); }
void rename_panel(PanelContext& c, PanelState& p, PanelViews&) { rename_dialog::draw(c, p.rename_dialog); }
void goals_panel(PanelContext& c, PanelState& p, PanelViews&) { faction_goals_panel::draw(c, p.goals); }
void info(PanelContext& c, PanelState& p, PanelViews&) { info_panel::draw(c, p.info); }

// The drawing order: the map view under everything (it stands in for the map), the HUD bar, the
// replay bar, the toolbar and its flyout, Population, Stockpile, Map, the rename dialog, the areas
// window, faction goals, Messages, the entity info panel, the interior editor, the armed tool's hint,
// the toast, the server's notices, the banner of a lost connection. The side windows stack as the player opens and clicks them; the
// windows below stand above all of them.
// clang-format off
constexpr std::array<DrawPanel, 18> kPanels{
    map_view_panel,
    plain<hud::draw>,
    plain<replay_bar::draw>,
    plain<toolbar::draw>,
    plain<tool_flyout::draw>,
    plain<population::draw>,
    stockpile_panel,
    overview_panel,
    rename_panel,
    plain<areas_window::draw>,
    goals_panel,
    plain<messages_window::draw>,
    info,
    plain<interior_editor::draw>,
    plain<tool_hint::draw>,
    plain<toast::draw>,
    plain<notices::draw>,
    plain<connection_banner::draw>,
};
// clang-format on

// Above every side window, bottom first: the flyout (a list opened beside the toolbar stays usable
// when Stockpile or Population opens over its place), the rename dialog, the tool's hint, the toast,
// the notices, the banner.
constexpr std::array kAboveSideWindows{"tool_flyout", "Rename map", "##tool_hint", "##toast", "##notices",
                                       "##connection_banner"};

}  // namespace

void draw_game_chrome(PanelContext& context, PanelState& panels, PanelViews& views) {
  watch_clicks();
  for (const DrawPanel draw : kPanels) draw(context, panels, views);
  // ImGui stacks windows by focus: one that opens or is clicked comes to the front, so these are put
  // back above after every frame's windows. The order is the one the next frame's pointer meets too.
  for (const char* name : kAboveSideWindows) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window && window->Active) ImGui::BringWindowToDisplayFront(window);
  }
}

}  // namespace qm::ui
