// Names in every script, and hostile ones, from the wire to the labels the player reads: the HUD's
// area name and the Population list, read back glyph by glyph from the atlas.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../client/fixtures.hpp"
#include "loop_harness.hpp"
#include "shared/messages.hpp"

namespace qm {
namespace {

// What the client makes of `message` once it has been through the wire: none when it does not decode.
std::optional<ServerMessage> over_the_wire(const ServerMessage& message) {
  return decode_server_message(encode_server_message(message));
}

const std::string kBox = "\u25A1";  // drawn for what no font holds and what the GUI cannot hold

struct Sample {
  const char* what;
  std::string sent;
  std::string drawn;  // as HeadlessGui::drawn_text reads it: in drawing order, spaces left out
};

// Every one decodes: each is also a colonist's name in one snapshot.
const std::vector<Sample> kNames = {
    {"Greek", "Ελένη", "Ελένη"},
    {"Cyrillic", "Светлана Иванова", "СветланаИванова"},
    {"Greek and Japanese", "Ελένη 東京", "Ελένη東京"},
    {"Chinese", "李小龍", "李小龍"},
    {"Japanese kana", "さくら カタカナ", "さくらカタカナ"},
    {"Korean", "서울 김", "서울김"},
    // ImGui lays every text out left to right: the letters come in the order they were sent.
    {"Hebrew, right to left", "שלום", "שלום"},
    {"Arabic, right to left", "سلام", "سلام"},
    {"combining marks", "Zoe\u0308 A\u030A", "Zoe\u0308A\u030A"},
    {"beyond U+FFFF", "Zoë😀", "Zoë" + kBox},
    {"beyond U+FFFF only", "𝔊𝔯𝔢𝔱𝔞", kBox + kBox + kBox + kBox + kBox},
    {"a character no font has", "Zo\u0378", "Zo" + kBox},
    {"U+FFFD as sent", "Zo\uFFFD", "Zo" + kBox},
};

struct ForeignText : test::LoopHarness {
  // Frames until `mark` reads `expected`, a few at most: a character first drawn joins the atlas
  // between frames, later ones when the atlas's rebuild allowance has come back.
  std::string drawn_once_settled(const std::string& mark, const std::string& expected) {
    FrameInput window;
    window.window_width = window.window_height = 1200.0f;  // room for the whole list
    std::string drawn;
    for (int i = 0; i < 120; ++i) {
      frame(window);
      if (gui.has(mark) && (drawn = gui.drawn_text(mark)) == expected) break;
    }
    return drawn;
  }
};

TEST_F(ForeignText, AreaNamesShowInTheHudAsSent) {
  msg::AreaState isle = snapshot("isle");
  isle.map_display_name = "Brumeveil";
  play_in(isle);
  ASSERT_EQ(drawn_once_settled("hud.area", "Brumeveil"), "Brumeveil");

  std::string shown = "Brumeveil";
  for (const Sample& name : kNames) {
    SCOPED_TRACE(name.what);
    auto received = over_the_wire(msg::MapMetaUpdated{"isle", name.sent, std::nullopt});
    ASSERT_TRUE(received);
    ASSERT_TRUE(peers.back().deliver(std::move(*received)));
    EXPECT_EQ(drawn_once_settled("hud.area", name.drawn), name.drawn);
    shown = name.drawn;
  }

  // A name that is not UTF-8 does not decode: the HUD keeps the name it had, unharmed.
  for (const std::string bytes : {"Zo\xC3", "\xFF\xFE", "Zo\xED\xA0\x80", "Zo\xC0\xAF"}) {
    EXPECT_FALSE(over_the_wire(msg::MapMetaUpdated{"isle", bytes, std::nullopt}));
    frame();
    EXPECT_EQ(gui.drawn_text("hud.area"), shown);
  }
}

TEST_F(ForeignText, ColonistNamesShowInThePopulationListAsSent) {
  std::vector<SerializedEntity> colonists;
  for (size_t i = 0; i < kNames.size(); ++i) {
    SerializedEntity c = test::pawn("c" + std::to_string(i), "isle", static_cast<int32_t>(i), 1, "p-ada");
    c.name = Name{kNames[i].sent, kNames[i].sent, ""};
    colonists.push_back(std::move(c));
  }
  auto snapshot_received = over_the_wire(snapshot("isle", colonists));
  ASSERT_TRUE(snapshot_received);
  play_in(std::get<msg::AreaState>(std::move(*snapshot_received)));
  auto list_received = over_the_wire(msg::MyColonists{colonists});
  ASSERT_TRUE(list_received);
  ASSERT_TRUE(peers.back().deliver(std::move(*list_received)));

  for (size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i].what);
    const std::string row = "population.row:c" + std::to_string(i);
    EXPECT_EQ(drawn_once_settled(row, kNames[i].drawn), kNames[i].drawn);
  }
}

}  // namespace
}  // namespace qm
