// The application context the frame loop owns for the whole process, and its screen state machine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "network.hpp"
#include "random.hpp"
#include "state/connection_loss.hpp"
#include "state/embark.hpp"
#include "state/game_state.hpp"
#include "texture.hpp"

namespace qm {

enum class Screen : uint8_t { Title = 0, Connecting = 1, Embark = 2, Playing = 3 };

namespace transition {
struct Connect {
  std::string url;
  std::string player_name;
  bool operator==(const Connect&) const = default;
};
struct ToEmbark {
  bool operator==(const ToEmbark&) const = default;
};
struct ToPlaying {
  bool operator==(const ToPlaying&) const = default;
};
struct ToTitle {
  bool operator==(const ToTitle&) const = default;
};
struct ToConnecting {
  std::string message;
  bool operator==(const ToConnecting&) const = default;
};
}  // namespace transition

using ScreenTransition = std::variant<transition::Connect, transition::ToEmbark, transition::ToPlaying,
                                      transition::ToTitle, transition::ToConnecting>;

struct AppContext {
  GameState game;
  std::string server_address = "127.0.0.1";
  std::string player_name;
  std::string status_line;
  std::array<Cell, 6> title_splash{};
  std::optional<EmbarkState> embark;
  SpriteSheet atlas;
  // The connection in use: the live one, or, while the playing screen has lost its own, the one
  // reconnecting (and in a replay, the recording throughout).
  std::optional<Network> network;
  std::optional<ConnectionLoss> loss;  // the playing screen's connection has ended
  bool connect_requested = false;
  bool embark_requested = false;
  Pcg32 rng;

  // Leaving the connecting or embark screen: the connection and any embark form go, the game state
  // and the status line stay (the title screen shows the last error).
  void drop_connection();
  // Leaving the game: as above, and the game and the status line start afresh for the next one.
  void leave_game();
  // Where orders go: the live connection, or, while the connection is lost, the ended one, which
  // refuses them. None before any connection.
  const Network* order_network() const;
};

}  // namespace qm
