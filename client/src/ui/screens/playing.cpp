// The playing screen: the world of the active area, with the game's GUI over it.
#include "ui/screens/playing.hpp"

#include "ui/components/game_chrome.hpp"
#include "ui/components/interior_editor.hpp"
#include "ui/pointer_over_gui.hpp"

namespace qm::ui::playing {

void draw(Gui& gui, AppContext& app, WorldRenderer& world, const FrameInput& input, Painter& painter,
          double frame_clock) {
  world.draw(painter, app.game, app.atlas, {input.window_width, input.window_height}, {input.mouse_x, input.mouse_y});
  if (const Network* orders = app.order_network()) {
    PanelContext context{gui, app.game, *orders, app.atlas, input, frame_clock};
    if (app.loss) {
      context.loss = &*app.loss;
      // A replay's next connection is the recording's: no try of ours runs.
      if (app.network && !app.network->replay()) context.reconnecting = app.network->step();
    }
    draw_game_chrome(context);
    interior_editor::draw(context);
  }
  // Input reads this next frame, before the next pass has laid anything out.
  app.game.pointer_over_gui = pointer_over_gui();
  app.game.typing_in_gui = typing_in_gui();
}

}  // namespace qm::ui::playing
