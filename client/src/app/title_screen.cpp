// The title screen's step.
#include <string>
#include <utility>
#include <variant>

#include "app/screens.hpp"
#include "net/ws_url.hpp"
#include "ui/screens/title.hpp"

namespace qm {

void title_step(ScreenFrame& f) {
  AppContext& app = f.app;
  ui::begin_full_window("##title", true);
  ui::title::draw(f.gui, app);
  ui::end_full_window();
  if (!app.connect_requested) return;
  // Cleared before the address is checked, so one press makes one attempt: a bad address sets the
  // status line once, and the form then waits for the player to ask again.
  app.connect_requested = false;
  auto url = server_url_from_input(app.server_address);
  if (const auto* error = std::get_if<ServerAddressError>(&url)) {
    app.status_line = std::string(message_of(*error));
    return;
  }
  f.transition = transition::Connect{std::move(std::get<std::string>(url)), app.player_name};
}

}  // namespace qm
