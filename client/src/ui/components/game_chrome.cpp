// The chrome's panels in drawing order.
#include "ui/components/game_chrome.hpp"

#include <array>

#include "ui/components/areas_window.hpp"
#include "ui/components/connection_banner.hpp"
#include "ui/components/faction_goals_panel.hpp"
#include "ui/components/hud.hpp"
#include "ui/components/info_panel.hpp"
#include "ui/components/population.hpp"
#include "ui/components/rename_dialog.hpp"
#include "ui/components/stockpile.hpp"
#include "ui/components/toast.hpp"
#include "ui/components/tool_flyout.hpp"
#include "ui/components/toolbar.hpp"

namespace qm::ui {
namespace {

using DrawPanel = void (*)(PanelContext&);

// The order is the stacking order: the HUD bar, the toolbar and its flyout, Population, Stockpile,
// the rename dialog, the areas window, faction goals, the entity info panel, the toast, and on top the
// banner of a lost connection.
// clang-format off
constexpr std::array kPanels{
    hud::draw,
    toolbar::draw,
    tool_flyout::draw,
    population::draw,
    stockpile::draw,
    rename_dialog::draw,
    areas_window::draw,
    faction_goals_panel::draw,
    info_panel::draw,
    toast::draw,
    connection_banner::draw,
};
// clang-format on

}  // namespace

void draw_game_chrome(PanelContext& context) {
  for (const DrawPanel draw : kPanels) draw(context);
}

}  // namespace qm::ui
