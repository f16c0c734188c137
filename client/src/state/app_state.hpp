// What the screens show and ask for, for the whole process, and the screens' state machine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/random.hpp"
#include "base/texture.hpp"
#include "state/connection_loss.hpp"
#include "state/diagnostics.hpp"
#include "state/embark.hpp"
#include "state/game_state.hpp"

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

// Everything of the application but its connections, which the frame loop holds (AppContext).
struct AppState {
  GameState game;
  std::string server_address = "127.0.0.1";
  std::string player_name;
  std::string status_line;
  std::array<Cell, 6> title_splash{};
  std::optional<EmbarkState> embark;
  SpriteSheet atlas;
  std::optional<ConnectionLoss> loss;  // the playing screen's connection has ended
  // The session's errors and ends, kept across reconnects and a return to the title screen.
  Diagnostics diagnostics;
  bool connect_requested = false;
  // The player broke off connecting or embarking: the title's status line keeps why an attempt
  // failed ("Error: ..."), but no longer says that something is under way.
  void attempt_left() {
    if (!status_line.starts_with(kErrorPrefix)) status_line.clear();
  }
  static constexpr std::string_view kErrorPrefix = "Error: ";
  bool embark_requested = false;
  Pcg32 rng;
};

}  // namespace qm
