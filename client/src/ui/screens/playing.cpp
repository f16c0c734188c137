// The playing screen: the game's GUI over the map.
#include "ui/screens/playing.hpp"

#include "ui/components/game_chrome.hpp"
#include "ui/components/interior_editor.hpp"

namespace qm::ui::playing {

// Bundles the frame's inputs into one PanelContext and hands it to the game chrome, then to the
// interior editor. Null `orders` draws nothing; loss and reconnect step are filled in only while
// `app.loss` is set.
void draw(Gui& gui, AppState& app, const Network* orders, std::optional<ConnectStep> reconnecting,
          const FrameInput& input, double frame_clock, uint32_t frames_per_second) {
  if (!orders) return;
  PanelContext context{gui, app.game, *orders, app.atlas, input, frame_clock};
  if (app.loss) {
    context.loss = &*app.loss;
    context.reconnecting = reconnecting;
  }
  context.frames_per_second = frames_per_second;
  draw_game_chrome(context);
  interior_editor::draw(context);
}

}  // namespace qm::ui::playing
