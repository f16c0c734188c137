// The client's command line: what each argument list asks for, and the one-line refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.hpp"

namespace qm {
namespace {

TEST(CommandLine, AsksForPlayHelpOrVersionOrSaysWhatWasNotUnderstood) {
  using Result = std::variant<Request, std::string>;
  const std::string hint = " (quillmere --help lists the options)";
  struct Case {
    std::vector<std::string_view> arguments;
    Result expected;
  };
  const Case cases[] = {
      {{}, Request::play},
      {{"--help"}, Request::help},
      {{"-h"}, Request::help},
      {{"--version"}, Request::version},
      {{"--version", "--help"}, Request::version},
      {{"--help", "--version"}, Request::help},
      {{"--fullscreen"}, "unknown option '--fullscreen'" + hint},
      {{"--help", "-x"}, "unknown option '-x'" + hint},
      {{"--HELP"}, "unknown option '--HELP'" + hint},
      {{"--help="}, "unknown option '--help='" + hint},
      {{"-"}, "unknown option '-'" + hint},
      {{"127.0.0.1"}, "unexpected argument '127.0.0.1'" + hint},
      {{""}, "unexpected argument ''" + hint},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(parse_command_line(arguments), expected) << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace qm
