// A record as qm-wire dump prints it: the message as decode prints it, a connection's marks with the
// cause and reason of its end, or the bytes in hex when they are not what the record's kind holds.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shared/json_codec.hpp"

namespace qm::json_codec {
namespace {

using recording::Kind;

TEST(RecordText, TheMessageOfItsDirectionOrTheMarkElseTheBytes) {
  const auto welcome = encode_server_message(msg::Welcome{"Ada"});
  const auto move = encode_client_message(msg::Move{"c1", -3, 200, "a1"});
  const std::vector<uint8_t> broken{0xc1, 0x00, 0xff};
  const auto text = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    Kind kind;
    int64_t micros;
    std::vector<uint8_t> bytes;
    std::string line;
  };
  const Case cases[] = {
      {Kind::In, 1'250'000, welcome, R"({"t":1.250000,"dir":"in","message":{"Welcome":{"player_id":"Ada"}}})"},
      {Kind::Out, 3, move,
       R"({"t":0.000003,"dir":"out","message":{"Move":{"area_id":"a1","entity_id":"c1","x":-3,"y":200}}})"},
      {Kind::Out, 0, encode_client_message(msg::CheckPlayer{}),
       R"({"t":0.000000,"dir":"out","message":"CheckPlayer"})"},
      // Each direction decodes as its own kind of message only.
      {Kind::Out, 0, welcome, R"({"t":0.000000,"dir":"out","bytes":"81a757656c636f6d6591a3416461"})"},
      {Kind::In, 0, move, R"({"t":0.000000,"dir":"in","bytes":"81a44d6f766594a26331fdccc8a26131"})"},
      {Kind::In, 2'000'000, broken, R"({"t":2.000000,"dir":"in","bytes":"c100ff"})"},
      {Kind::In, 0, {}, R"({"t":0.000000,"dir":"in","bytes":""})"},
      {Kind::Began, 1'250'000, {}, R"({"t":1.250000,"dir":"began"})"},
      {Kind::Began, 0, {0x01}, R"({"t":0.000000,"dir":"began","bytes":"01"})"},
      {Kind::Ended, 61'000'000, recording::ended_bytes("ClosedByServer", "the server closed the connection (1001)"),
       R"j({"t":61.000000,"dir":"ended","cause":"ClosedByServer","reason":"the server closed the connection (1001)"})j"},
      // The reason as a JSON string: quotes, backslashes and control characters escaped, the rest as is.
      {Kind::Ended, 0, recording::ended_bytes("Tls", "\"a\"\\b\nc\td\x01 Grüße"),
       R"({"t":0.000000,"dir":"ended","cause":"Tls","reason":"\"a\"\\b\nc\td\u0001 Grüße"})"},
      {Kind::Ended, 0, text("Left\n"), R"({"t":0.000000,"dir":"ended","cause":"Left","reason":""})"},
      {Kind::Ended, 0, text("Reset"), R"({"t":0.000000,"dir":"ended","bytes":"5265736574"})"},
      {Kind::Ended, 0, text("Reset\n\xff"), R"({"t":0.000000,"dir":"ended","bytes":"52657365740aff"})"},
  };
  for (const auto& c : cases) {
    const recording::Record record{c.kind, std::chrono::microseconds(c.micros), c.bytes};
    EXPECT_EQ(record_text(record), c.line);
  }
}

}  // namespace
}  // namespace qm::json_codec
