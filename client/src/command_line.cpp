// The client's command line.
#include "command_line.hpp"

namespace qm {

// Folds the arguments into one request, or into an error text at the first argument it does not
// understand, even when a valid option came before it: --help followed by a stray word is an
// error. No arguments at all means play.
std::variant<Request, std::string> parse_command_line(std::span<const std::string_view> arguments) {
  Request request = Request::play;
  for (const std::string_view argument : arguments) {
    Request asked;
    if (argument == "--help" || argument == "-h") {
      asked = Request::help;
    } else if (argument == "--version") {
      asked = Request::version;
    } else {
      const std::string_view what = argument.starts_with('-') ? "unknown option" : "unexpected argument";
      return std::string(what) + " '" + std::string(argument) + "' (quillmere --help lists the options)";
    }
    // play doubles as "nothing asked yet", so --version --help stays version.
    if (request == Request::play) request = asked;
  }
  return request;
}

std::string help_text() {
  return "usage: quillmere [--help | --version]\n"
         "\n"
         "Opens the Quillmere window on its title screen. Type a player name and press Connect: the\n"
         "address starts as 127.0.0.1, where quillmere-sandbox serves a world on this machine.\n"
         "\n"
         "  -h, --help  print the options and exit\n"
         "  --version   print the version and exit\n";
}

std::string version_text() { return "quillmere " QM_VERSION "\n"; }

}  // namespace qm
