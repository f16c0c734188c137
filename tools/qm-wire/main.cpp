// qm-wire: decodes a raw server message to JSON, or encodes a client message from JSON to hex.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "json_codec.hpp"

namespace {

constexpr const char* kUsage =
    "usage: qm-wire decode   < server-message.bin   prints the message as one line of JSON\n"
    "       qm-wire encode   < client-message.json  prints the MessagePack bytes as hex\n";

std::string read_stdin() {
  std::freopen(nullptr, "rb", stdin);
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int decode() {
  const std::string input = read_stdin();
  const auto message = qm::decode_server_message(
      {reinterpret_cast<const uint8_t*>(input.data()), input.size()});
  if (!message) {
    std::cerr << "decode failure\n";
    return 1;
  }
  std::cout << qm::json_codec::to_json(*message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
  return 0;
}

int encode() {
  const auto parsed = nlohmann::json::parse(read_stdin(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    std::cerr << "qm-wire: the input is not valid JSON\n";
    return 2;
  }
  qm::ClientMessage message;
  std::string error;
  if (!qm::json_codec::client_message_from_json(parsed, message, error)) {
    std::cerr << "qm-wire: not a client message: " << error << '\n';
    return 2;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : qm::encode_client_message(message)) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  std::cout << hex << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc == 2 ? argv[1] : "";
  if (command == "decode") return decode();
  if (command == "encode") return encode();
  std::cerr << kUsage;
  return 2;
}
