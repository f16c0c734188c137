// A recorded message as qm-wire dump prints it: the message as decode prints it, or its bytes in hex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/json_codec.hpp"

namespace qm::json_codec {
namespace {

using recording::Direction;

TEST(RecordText, TheMessageOfItsDirectionElseTheBytes) {
  const auto welcome = encode_server_message(msg::Welcome{"Ada"});
  const auto move = encode_client_message(msg::Move{"c1", -3, 200, "a1"});
  const std::vector<uint8_t> broken{0xc1, 0x00, 0xff};
  struct Case {
    Direction direction;
    int64_t micros;
    std::vector<uint8_t> bytes;
    std::string line;
  };
  const Case cases[] = {
      {Direction::In, 1'250'000, welcome, R"({"t":1.250000,"dir":"in","message":{"Welcome":{"player_id":"Ada"}}})"},
      {Direction::Out, 3, move,
       R"({"t":0.000003,"dir":"out","message":{"Move":{"area_id":"a1","entity_id":"c1","x":-3,"y":200}}})"},
      {Direction::Out, 0, encode_client_message(msg::CheckPlayer{}),
       R"({"t":0.000000,"dir":"out","message":"CheckPlayer"})"},
      // Each direction decodes as its own kind of message only.
      {Direction::Out, 0, welcome, R"({"t":0.000000,"dir":"out","bytes":"81a757656c636f6d6591a3416461"})"},
      {Direction::In, 0, move, R"({"t":0.000000,"dir":"in","bytes":"81a44d6f766594a26331fdccc8a26131"})"},
      {Direction::In, 2'000'000, broken, R"({"t":2.000000,"dir":"in","bytes":"c100ff"})"},
      {Direction::In, 0, {}, R"({"t":0.000000,"dir":"in","bytes":""})"},
  };
  for (const auto& c : cases) {
    const recording::Record record{c.direction, std::chrono::microseconds(c.micros), c.bytes};
    EXPECT_EQ(record_text(record), c.line);
  }
}

}  // namespace
}  // namespace qm::json_codec
