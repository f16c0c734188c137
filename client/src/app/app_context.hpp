// The application context the frame loop owns for the whole process: the screens' state and the
// connections.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/texture.hpp"
#include "net/network.hpp"
#include "state/app_state.hpp"

namespace qm {

// Opens the connection a Connect transition asks for; the real one is Network::connect.
using Connector = std::function<Network(std::string url, std::string player_name)>;

struct AppContext : AppState {
  // The connection in use: the live one, or, while the playing screen has lost its own, the one
  // reconnecting (and in a replay, the recording throughout).
  std::optional<Network> network;
  // While the playing screen's connection is lost, the ended connection, which orders go to and
  // which refuses each, saying so. None in a replay, where the recording goes on playing and its
  // orders go nowhere anyway.
  std::optional<Network> ended_network;
  // The address and player name of the last Connect: a reconnect, and a replay's seek, use them again.
  std::optional<transition::Connect> last_connect;
  // Where the pictures the client draws itself go (the overview's); none without a window.
  TextureFactory* textures = nullptr;

  // Leaving the connecting or embark screen: the connections and any embark form go, the game state
  // and the status line stay (the title screen shows the last error).
  void drop_connection();
  // Leaving the game: as above, and the game and the status line start afresh for the next one.
  void leave_game();
  // Where orders go: the live connection, or, while the connection is lost, the ended one, which
  // refuses them. None before any connection.
  Network* order_network();
};

}  // namespace qm
