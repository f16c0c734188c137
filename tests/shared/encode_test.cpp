// Client messages on the wire, byte for byte.
#include <gtest/gtest.h>

#include "mp.hpp"
#include "shared/interior_layout.hpp"
#include "shared/messages.hpp"

namespace qm {
namespace {

using test::to_hex;

// The comparison is of text, so expected vectors must be lowercase pairs with exactly one space
// between bytes, as to_hex prints them.
std::string encoded(const ClientMessage& m) { return to_hex(encode_client_message(m)); }

TEST(EncodeClientMessage, KnownByteVectors) {
  // A message with fields is a map of one entry, its name leading to an array of the fields in
  // declared order. For Move, 81 opens the map, a4 and four letters name it, 94 announces four
  // fields, then fd is -3 and cc c8 is 200, which needs a prefix byte because it exceeds 127. An
  // absent optional is still written, as c0, and an empty map as 80.
  const std::pair<ClientMessage, const char*> cases[] = {
      {msg::Ping{}, "a4 50 69 6e 67"},
      {msg::Connect{"ada"}, "81 a7 43 6f 6e 6e 65 63 74 91 a3 61 64 61"},
      {msg::Move{"e7", -3, 200, "a1"}, "81 a4 4d 6f 76 65 94 a2 65 37 fd cc c8 a2 61 31"},
      {msg::CreateZone{"a1", 4, -2, 3, 2, ZoneType::Stockpile, false},
       "81 aa 43 72 65 61 74 65 5a 6f 6e 65 97 a2 61 31 04 fe 03 02 a9 53 74 6f 63 6b 70 69 6c 65 c2"},
      {msg::TagLeisure{"e7", 0.5},
       "81 aa 54 61 67 4c 65 69 73 75 72 65 92 a2 65 37 cb 3f e0 00 00 00 00 00 00"},
      {msg::TagLeisure{"e7", std::nullopt}, "81 aa 54 61 67 4c 65 69 73 75 72 65 92 a2 65 37 c0"},
      {msg::SetWorkPreferences{"e", {}},
       "81 b2 53 65 74 57 6f 72 6b 50 72 65 66 65 72 65 6e 63 65 73 92 a1 65 80"},
      {msg::SetPortalOpen{"p", true}, "81 ad 53 65 74 50 6f 72 74 61 6c 4f 70 65 6e 92 a1 70 c3"},
      // The kind of a designation is plain text on the wire, not an enum.
      {msg::CreateDesignation{"t", "Chop"},
       "81 b1 43 72 65 61 74 65 44 65 73 69 67 6e 61 74 69 6f 6e 92 a1 74 a4 43 68 6f 70"},
  };
  for (const auto& [message, bytes] : cases) {
    EXPECT_EQ(encoded(message), bytes) << codec::alternative_name(message);
  }
}

TEST(EncodeClientMessage, VariantsWithoutFieldsAreTheirBareName) {
  const ClientMessage bare[] = {msg::Ping{},           msg::CheckPlayer{},          msg::GetBuildables{},
                                msg::GetPlantables{},  msg::GetMyColonists{},       msg::GetMyFactionGoals{},
                                msg::ListAvailablePortals{}, msg::GetDebugWorldMeta{}, msg::SaveGame{}};
  for (const auto& m : bare) {
    std::vector<uint8_t> expected;
    // The expected bytes come from the same Writer, so this pins the shape: one string with no map
    // or array around it. The Ping vector above pins the bytes themselves.
    wire::Writer(expected).str(codec::alternative_name(m));
    EXPECT_EQ(encode_client_message(m), expected);
  }
}

TEST(EncodeClientMessage, InitializeNewPlayerWritesEachColonistAsAnArrayOfFour) {
  // The third colonist holds the edge cases: string headers count UTF-8 bytes, so the single
  // letter É is a2 c3 89, an empty name is a0, and 200 takes two bytes.
  const msg::InitializeNewPlayer m{"Isle", {{"Ash", "Beaucart", 10, 1}, {"Sage", "Joliot", 14, 7}, {"É", "", 200, 0}}};
  const std::string expected =
      "81 b3 49 6e 69 74 69 61 6c 69 7a 65 4e 65 77 50 6c 61 79 65 72 92 a4 49 73 6c 65 93 "
      "94 a3 41 73 68 a8 42 65 61 75 63 61 72 74 0a 01 "
      "94 a4 53 61 67 65 a6 4a 6f 6c 69 6f 74 0e 07 "
      "94 a2 c3 89 a0 cc c8 00";
  EXPECT_EQ(encoded(m), expected);
}

TEST(EncodeClientMessage, ConstructionInteriorIsAnOptionalPositionalRecord) {
  // The missing interior still fills the fifth place as c0, so the array header is 95 with or
  // without it.
  msg::CreateConstruction without{"a", "hut", 1, 2, std::nullopt};
  EXPECT_EQ(encoded(without),
            "81 b2 43 72 65 61 74 65 43 6f 6e 73 74 72 75 63 74 69 6f 6e 95 a1 61 a3 68 75 74 01 02 c0");

  // For 2 by 2 the door is at 1, 1, the closing 01 01. The wall set below is row 0, column 1,
  // hence c2 c3 in the first row only.
  InteriorLayout layout = default_interior_layout(2, 2);
  layout.walls[0][1] = true;
  msg::CreateConstruction with{"a", "hut", 1, 2, layout};
  // Wall rows stay arrays of booleans, never a bin blob.
  EXPECT_EQ(encoded(with),
            "81 b2 43 72 65 61 74 65 43 6f 6e 73 74 72 75 63 74 69 6f 6e 95 a1 61 a3 68 75 74 01 02 "
            "93 92 92 c2 c3 92 c2 c2 01 01");
}

TEST(EncodeClientMessage, AcceptAndRejectCarryTheOwnPortalFirst) {
  // Both fields are strings, so swapping them would still give a well-formed message; only the
  // byte order shows it.
  EXPECT_EQ(encoded(msg::AcceptPortalLink{"mine", "theirs"}),
            "81 b0 41 63 63 65 70 74 50 6f 72 74 61 6c 4c 69 6e 6b 92 a4 6d 69 6e 65 a6 74 68 65 69 72 73");
}

TEST(EncodeClientMessage, LongTextsAndListsUseTheirLongerHeaders) {
  const std::string name(40, 'n');
  const auto bytes = encode_client_message(msg::Connect{name});
  // The string header sits at offset 10, after 81, the eight bytes of the name and 91. A one-byte
  // header holds lengths up to 31, so 40 becomes d9 28.
  EXPECT_EQ(to_hex({bytes.begin() + 10, bytes.begin() + 12}), "d9 28");

  std::map<std::string, uint32_t> prefs;
  // Sixteen entries is one more than a one-byte map header can count.
  for (int i = 0; i < 16; ++i) prefs["k" + std::to_string(100 + i)] = static_cast<uint32_t>(i * 1000);
  const auto p = encode_client_message(msg::SetWorkPreferences{"e", prefs});
  // 0x81, the name, 0x92, "e", then a map 16 header.
  EXPECT_EQ(to_hex({p.begin() + 23, p.begin() + 26}), "de 00 10");
}

}  // namespace
}  // namespace qm
