// The client's command line: what each argument list asks for, and the one-line refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.hpp"

namespace qm {
namespace {

TEST(CommandLine, AsksForPlayHelpOrVersionOrSaysWhatWasNotUnderstood) {
  using Result = std::variant<Options, std::string>;
  const std::string hint = " (quillmere --help lists the options)";
  const auto asking = [](Request request) { return Options{request, {}, {}, 1.0}; };
  const auto recording = [](std::string file) { return Options{Request::play, std::move(file), {}, 1.0}; };
  const auto replaying = [](std::string file, double speed) {
    return Options{Request::play, {}, std::move(file), speed};
  };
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
      {{"--replay", "bug.qmrec", "--version"}, Options{Request::version, {}, "bug.qmrec", 1.0}},
      {{"--record"}, "option '--record' needs a file" + hint},
      {{"--replay", ""}, "option '--replay' needs a file" + hint},
      {{"--replay", "bug.qmrec", "--speed"}, "option '--speed' needs a number" + hint},
      {{"--replay", "f", "--speed", "0"}, "invalid speed '0': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "-2"}, "invalid speed '-2': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "10x"}, "invalid speed '10x': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "inf"}, "invalid speed 'inf': a number above 0, such as 10 or 0.5" + hint},
      {{"--replay", "f", "--speed", "nan"}, "invalid speed 'nan': a number above 0, such as 10 or 0.5" + hint},
      {{"--speed", "2"}, "--speed applies only to --replay" + hint},
      {{"--record", "a", "--replay", "b"}, "--record and --replay cannot be used together" + hint},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(parse_command_line(arguments), expected) << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace qm
