// The chrome's panels in drawing order.
#include "ui/components/game_chrome.hpp"

#include <array>

#include "ui/components/hud.hpp"

namespace qm::ui {
namespace {

using DrawPanel = void (*)(PanelContext&);

// The order is the stacking order: the HUD bar first, the entity info panel last.
constexpr std::array<DrawPanel, 1> kPanels{
    hud::draw,
};

}  // namespace

void draw_game_chrome(PanelContext& context) {
  for (const DrawPanel draw : kPanels) draw(context);
}

}  // namespace qm::ui
