// The client's command line.
#include "app/command_line.hpp"

#include <charconv>
#include <cmath>

#include "shared/recording.hpp"

namespace qm {
namespace {

// A std::string rather than a char array, so that a plain literal can be joined to it with +, as
// the checks at the end of parse_command_line do.
const std::string kHint = " (quillmere --help lists the options)";

std::optional<double> speed_of(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be reached, or "10x" would pass as 10. from_chars also reads "inf" and "nan" as
  // numbers, which isfinite turns away; zero is refused because recorded times are divided by the
  // speed.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value <= 0.0)
    return std::nullopt;
  return value;
}

}  // namespace

// Walks the arguments once, from left to right, and returns at the first one it cannot read. The
// rules between options wait until the loop is done, so "--speed 2 --replay FILE" is as good as
// the other order. An option given twice keeps its last value.
std::variant<Options, std::string> parse_command_line(std::span<const std::string_view> arguments) {
  Options options;
  std::optional<Request> asked;
  // Options.speed and Options.at hold defaults that a player may also type, so the values cannot
  // tell whether the option was given: "--speed 1" without --replay must still be refused.
  bool speed_given = false;
  bool at_given = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      // Only the request is noted and reading goes on, so "--help --version" asks for help, while
      // "--help" followed by an unknown option is still an error.
      if (!asked) asked = Request::help;
    } else if (argument == "--version") {
      if (!asked) asked = Request::version;
    } else if (argument == "--record" || argument == "--replay" || argument == "--speed" || argument == "--at" ||
               argument == "--frame-stats" || argument == "--item-log" || argument == "--mirror-log") {
      // The bounds test comes first, since for the last argument there is no arguments[i + 1] to
      // look at. An empty value counts as a missing one.
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        const char* what = argument == "--speed" ? "a number" : argument == "--at" ? "a time (m:ss)" : "a file";
        return "option '" + std::string(argument) + "' needs " + what + kHint;
      }
      // Stepping i here consumes the value, so the loop does not meet it again as an argument of
      // its own. Whatever stands there is taken, even if it starts with a dash.
      const std::string_view value = arguments[++i];
      if (argument == "--record") {
        options.record = std::string(value);
      } else if (argument == "--replay") {
        options.replay = std::string(value);
      } else if (argument == "--frame-stats") {
        options.frame_stats = std::string(value);
      } else if (argument == "--item-log") {
        options.item_log = std::string(value);
      } else if (argument == "--mirror-log") {
        options.mirror_log = std::string(value);
      } else if (argument == "--at") {
        const auto at = recording::parse_minutes_seconds(value);
        if (!at) return "invalid time '" + std::string(value) + "': minutes and seconds, such as 12:05" + kHint;
        options.at = *at;
        at_given = true;
      } else if (const auto speed = speed_of(value)) {
        options.speed = *speed;
        speed_given = true;
      } else {
        // Reached just for --speed: the other options with a value have had their branches above,
        // so a new one needs its branch before speed_of is tried.
        return "invalid speed '" + std::string(value) + "': a number above 0, such as 10 or 0.5" + kHint;
      }
    } else {
      // An empty argument does not start with a dash, so it is reported as an unexpected argument.
      const std::string_view what = argument.starts_with('-') ? "unknown option" : "unexpected argument";
      return std::string(what) + " '" + std::string(argument) + "'" + kHint;
    }
  }
  // These three checks hold for --help and --version too: "--help --at 1:00" is refused for want
  // of --replay.
  if (options.record && options.replay) return "--record and --replay cannot be used together" + kHint;
  if (speed_given && !options.replay) return "--speed applies only to --replay" + kHint;
  if (at_given && !options.replay) return "--at applies only to --replay" + kHint;
  options.request = asked.value_or(Request::play);
  return options;
}

std::string help_text() {
  // The parser does not use this text, so an option added to parse_command_line has to be written
  // in here by hand.
  return "usage: quillmere [--record FILE | --replay FILE [--speed X] [--at M:SS]] [--frame-stats FILE]\n"
         "                 [--item-log FILE] [--mirror-log FILE] [--help | --version]\n"
         "\n"
         "Opens the Quillmere window on its title screen. Type a player name and press Connect: the\n"
         "address starts as 127.0.0.1, where quillmere-sandbox serves a world on this machine.\n"
         "\n"
         "  --record FILE  record the session from the moment Connect is pressed into FILE (every\n"
         "                 connection of the run, reconnects included), to attach to a bug report;\n"
         "                 K marks the moment something looked wrong\n"
         "  --replay FILE  play a recorded session back in the window, without any network; Space\n"
         "                 pauses and resumes, J and L step 5 s back and forward, comma and period\n"
         "                 jump to the previous and next marker, the bar at the bottom seeks;\n"
         "                 Escape leaves for the title screen\n"
         "  --speed X      replay X times as fast as recorded (default 1)\n"
         "  --at M:SS      start the replay at that time of the recording\n"
         "  --frame-stats FILE\n"
         "                 append a line to FILE each second: frames drawn, the median, 99th\n"
         "                 percentile and longest frame time, the time taken by server messages\n"
         "                 and by drawing\n"
         "  --item-log FILE\n"
         "                 for tests that drive the window: keep in FILE, as JSON, where each\n"
         "                 marked widget and text line of the last frame lies\n"
         "  --mirror-log FILE\n"
         "                 for tests that compare a session with its replay: write to FILE, as\n"
         "                 JSON, what the client mirrors of the world when it ends\n"
         "  -h, --help     print the options and exit\n"
         "  --version      print the version and exit\n";
}

// QM_VERSION has to be a macro that expands to a string literal, as the three pieces are joined at
// compile time.
std::string version_text() { return "quillmere " QM_VERSION "\n"; }

}  // namespace qm
