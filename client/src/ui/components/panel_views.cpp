// Keeping the panels' views up to date.
#include "ui/components/panel_views.hpp"

namespace qm::ui {

void update_panel_views(PanelViews& views, const GameState& game, const SpriteSheet& sheet, TextureFactory* textures) {
  const WindowLayout& layout = game.panels().layout;
  if ((layout.overview || layout.map_view) && textures) update_overview(views.overview, game.world(), sheet, *textures);
}

}  // namespace qm::ui
