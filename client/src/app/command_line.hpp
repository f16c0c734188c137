// The client's command line: what the player asked for, or why it cannot be read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qm {

enum class Request { play, help, version };

struct Options {
  Request request = Request::play;
  std::optional<std::string> record;       // --record FILE: the session from Connect on goes into FILE
  std::optional<std::string> replay;       // --replay FILE: FILE is played back instead of connecting
  double speed = 1.0;                      // --speed X: the replay's pace, recorded times divided by X
  double at = 0.0;                         // --at M:SS: where the replay starts, in seconds
  std::optional<std::string> frame_stats;  // --frame-stats FILE: a line of frame times each second
  std::optional<std::string> item_log;     // --item-log FILE: where the last frame's marked widgets lie
  std::optional<std::string> mirror_log;   // --mirror-log FILE: the mirror of the world, written at the end
  bool operator==(const Options&) const = default;
};

// Reads the arguments after the program name: --help and --version (the first of those wins),
// --record FILE, --replay FILE, --speed X, --at M:SS, --frame-stats FILE, and the test hooks
// --item-log FILE and --mirror-log FILE. Anything else, an option without its value, a speed that is
// not a number above 0, a time that is not m:ss, --speed or --at without --replay or --record with
// --replay, is the one-line text saying what was not understood.
std::variant<Options, std::string> parse_command_line(std::span<const std::string_view> arguments);

// What --help and --version print.
std::string help_text();
std::string version_text();

}  // namespace qm
