// The pictures and counts panels draw from, derived from the mirror and kept between frames beside
// the panels that draw them: views of the game, never part of it.
#pragma once

#include "base/texture.hpp"
#include "state/game_state.hpp"
#include "ui/overview.hpp"
#include "ui/stockpile_totals.hpp"

namespace qm::ui {

struct PanelViews {
  Overview overview;                      // the Map window's and the map view's picture
  StockpileTotalsCache stockpile_totals;  // the Stockpile window's counts
};

// Before the frame's panels: the overview's picture brought up to date while the Map window or the map
// view shows it, from what the entity map says changed. Without a window system there is no texture
// to bring up to date.
void update_panel_views(PanelViews& views, const GameState& game, const SpriteSheet& sheet, TextureFactory* textures);

}  // namespace qm::ui
