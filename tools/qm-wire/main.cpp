// qm-wire: decodes a raw server message to JSON, encodes a client message from JSON to hex, and
// prints a recorded session one record per line, the marks of its connections included.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "shared/json_codec.hpp"
#include "shared/recording.hpp"

namespace {

constexpr const char* kUsage =
    "usage: qm-wire decode   < server-message.bin   prints the message as one line of JSON\n"
    "       qm-wire encode   < client-message.json  prints the MessagePack bytes as hex\n"
    "       qm-wire dump     RECORDING              prints each recorded message and mark as one line of JSON\n";

std::string read_stdin() {
  std::freopen(nullptr, "rb", stdin);
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int decode() {
  const std::string input = read_stdin();
  const auto message = qm::decode_server_message({reinterpret_cast<const uint8_t*>(input.data()), input.size()});
  if (!message) {
    std::cerr << "decode failure\n";
    return 1;
  }
  std::cout << qm::json_codec::message_text(*message) << '\n';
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

// The whole records of the file; a file cut short (a client killed mid-write) is still printed up to
// its last whole record, and a note on standard error says where it stopped.
int dump(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "qm-wire: " << path << ": cannot be read\n";
    return 1;
  }
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto opened = qm::recording::Reader::open(file);
  if (const auto* reason = std::get_if<std::string>(&opened)) {
    std::cerr << "qm-wire: " << path << ": " << *reason << '\n';
    return 1;
  }
  auto& reader = std::get<qm::recording::Reader>(opened);
  while (const auto record = reader.next()) std::cout << qm::json_codec::record_text(*record) << '\n';
  switch (reader.ending()) {
    case qm::recording::Ending::Complete: break;
    case qm::recording::Ending::Cut:
      std::cerr << "qm-wire: " << path << ": cut in the middle of a record at byte " << reader.offset() << '\n';
      break;
    case qm::recording::Ending::Damaged:
      std::cerr << "qm-wire: " << path << ": damaged record at byte " << reader.offset() << '\n';
      break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc >= 2 ? argv[1] : "";
  if (argc == 2 && command == "decode") return decode();
  if (argc == 2 && command == "encode") return encode();
  if (argc == 3 && command == "dump") return dump(argv[2]);
  std::cerr << kUsage;
  return 2;
}
