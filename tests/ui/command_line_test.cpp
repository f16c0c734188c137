// The client's command line: what each argument list asks for, and the one-line refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace qm {
namespace {

TEST(CommandLine, AsksForPlayHelpOrVersionOrSaysWhatWasNotUnderstood) {
  using Result = std::variant<Options, std::string>;
  const std::string hint = " (quillmere --help lists the options)";
  const auto asking = [](Request request) {
    Options options;
    options.request = request;
    return options;
  };
  const auto recording = [](std::string file) {
    Options options;
    options.record = std::move(file);
    return options;
  };
  const auto replaying = [](std::string file, double speed) {
    Options options;
    options.replay = std::move(file);
    options.speed = speed;
    return options;
  };
  const auto counting_frames = [](Options options, std::string file) {
    options.frame_stats = std::move(file);
    return options;
  };
  Options hooked = replaying("b", 1.0);
  hooked.item_log = "items.json";
  hooked.mirror_log = "mirror.json";
  Options version_of_replay = replaying("bug.qmrec", 1.0);
  version_of_replay.request = Request::version;
  struct Case {
    std::vector<std::string_view> arguments;
    Result expected;
  };
  const Case cases[] = {
      {{}, asking(Request::play)},
      {{"--help"}, asking(Request::help)},
      {{"-h"}, asking(Request::help)},
      {{"--version"}, asking(Request::version)},
      {{"--version", "--help"}, asking(Request::version)},
      {{"--help", "--version"}, asking(Request::help)},
      {{"--fullscreen"}, "unknown option '--fullscreen'" + hint},
      {{"--help", "-x"}, "unknown option '-x'" + hint},
      {{"--HELP"}, "unknown option '--HELP'" + hint},
      {{"--help="}, "unknown option '--help='" + hint},
      {{"-"}, "unknown option '-'" + hint},
      {{"127.0.0.1"}, "unexpected argument '127.0.0.1'" + hint},
      {{""}, "unexpected argument ''" + hint},

      {{"--record", "bug.qmrec"}, recording("bug.qmrec")},
      {{"--record", "first", "--record", "-second"}, recording("-second")},
      {{"--replay", "bug.qmrec"}, replaying("bug.qmrec", 1.0)},
      {{"--speed", "10", "--replay", "bug.qmrec"}, replaying("bug.qmrec", 10.0)},
      {{"--replay", "bug.qmrec", "--speed", "0.25"}, replaying("bug.qmrec", 0.25)},
      {{"--replay", "bug.qmrec", "--version"}, version_of_replay},
      {{"--record"}, "option '--record' needs a file" + hint},
      {{"--replay", ""}, "option '--replay' needs a file" + hint},
      {{"--replay", "bug.qmrec", "--speed"}, "option '--speed' needs a number" + hint},
      {{"--replay", "f", "--speed", "0"}, "invalid speed '0': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "-2"}, "invalid speed '-2': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "10x"}, "invalid speed '10x': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "inf"}, "invalid speed 'inf': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "nan"}, "invalid speed 'nan': a number above 0, such as 10 or 0.5" + hint},
      {{"--speed", "2"}, "--speed applies only to --replay" + hint},
      {{"--frame-stats", "frames.txt"}, counting_frames(Options{}, "frames.txt")},
      {{"--replay", "b", "--frame-stats", "f"}, counting_frames(replaying("b", 1.0), "f")},
      {{"--frame-stats"}, "option '--frame-stats' needs a file" + hint},
      {{"--item-log", "items.json", "--replay", "b", "--mirror-log", "mirror.json"}, hooked},
      {{"--item-log"}, "option '--item-log' needs a file" + hint},
      {{"--mirror-log", ""}, "option '--mirror-log' needs a file" + hint},
      {{"--record", "a", "--replay", "b"}, "--record and --replay cannot be used together" + hint},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(parse_command_line(arguments), expected) << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace qm
