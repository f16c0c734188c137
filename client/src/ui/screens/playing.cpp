// The playing screen: the game's GUI over the map.
#include "ui/screens/playing.hpp"

#include "ui/components/game_chrome.hpp"
#include "ui/components/interior_editor.hpp"
#include "ui/pointer_over_gui.hpp"

namespace qm::ui::playing {

void draw(Gui& gui, AppState& app, const Network* orders, std::optional<ConnectStep> reconnecting,
          const FrameInput& input, double frame_clock) {
  if (orders) {
    PanelContext context{gui, app.game, *orders, app.atlas, input, frame_clock};
    if (app.loss) {
      context.loss = &*app.loss;
      context.reconnecting = reconnecting;
    }
    draw_game_chrome(context);
    interior_editor::draw(context);
  }
  // Input reads this next frame, before the next pass has laid anything out.
  app.game.pointer_over_gui = pointer_over_gui();
  app.game.typing_in_gui = typing_in_gui();
}

}  // namespace qm::ui::playing
