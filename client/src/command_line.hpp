// The client's command line: what the player asked for, or why it cannot be read.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qm {

enum class Request { play, help, version };

// Reads the arguments after the program name. The client takes no arguments but --help and --version
// (the first of those wins); anything else is the one-line text saying what was not understood.
std::variant<Request, std::string> parse_command_line(std::span<const std::string_view> arguments);

// What --help and --version print.
std::string help_text();
std::string version_text();

}  // namespace qm
