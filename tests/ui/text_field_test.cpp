// Typed text past its byte limit, as each kind of limited field shows and stores it; characters the
// fields cannot hold, refused as typed and kept as given.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../client/fixtures.hpp"
#include "../support/utf8.hpp"
#include "app/app_context.hpp"
#include "panel_harness.hpp"
#include "state/state.hpp"
#include "support.hpp"
#include "sync/mirror_access.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/screens/embark.hpp"
#include "ui/screens/title.hpp"
#include "ui/text_fields.hpp"

namespace qm {
namespace {

// The first bytes of `text` that fit `limit` without splitting a character.
std::string cut(std::string text, size_t limit) {
  cut_to_bytes(text, limit);
  return text;
}

// One screen holding a limited field: how to draw it and where the field's value is stored.
struct FieldUnderTest {
  const char* name;  // the marked field
  size_t limit;
  std::function<void()> draw;
  std::function<std::string&()> stored;
};

struct Screens {
  test::HeadlessGui gui;
  AppContext app;
  EmbarkState embark{"Brumeveil", {{{"Ash", "Beaucart", 0}, {"Sage", "Joliot", 34}, {"Rowan", "", 5}}}};
  bool requested = false;

  Screens() {
    app.atlas = test::patterned_sheet(gui.textures);
    app.title_splash = roll_title_splash(app.rng);
  }
  void title() {
    ui::begin_full_window("##title", true);
    ui::title::draw(gui.gui, app);
    ui::end_full_window();
  }
  void embark_form() {
    ui::begin_full_window("##embark", true);
    ui::embark::draw(gui.gui, embark, app.atlas, app.rng, requested);
    ui::end_full_window();
  }
  std::vector<FieldUnderTest> fields() {
    return {
        {"##player_name", ui::kPlayerNameLimit, [this] { title(); },
         [this]() -> std::string& { return app.player_name; }},
        {"island", ui::kIslandNameLimit, [this] { embark_form(); },
         [this]() -> std::string& { return embark.island_name; }},
        {"colonist1:first", ui::kColonistNameLimit, [this] { embark_form(); },
         [this]() -> std::string& { return embark.colonists[1].first_name; }},
        {"colonist2:last", ui::kColonistNameLimit, [this] { embark_form(); },
         [this]() -> std::string& { return embark.colonists[2].last_name; }},
    };
  }
};

TEST(LimitedTextFields, ShowWhatTheyStoreWhenTypedPastTheLimit) {
  Screens s;
  ImGuiIO& io = ImGui::GetIO();
  const auto a = [](size_t n) { return std::string(n, 'a'); };
  for (const FieldUnderTest& f : s.fields()) {
    const size_t n = f.limit;
    const std::pair<std::string, std::string> cases[] = {
        {a(n + 5), a(n)},
        {a(n - 1) + "é" + "b", a(n - 1)},  // é would end one byte past the limit
        {a(n - 2) + "é", a(n - 2) + "é"},  // é ends on the limit
        {a(n - 2) + "—", a(n - 2)},        // the dash's three bytes would end one past it
        {"Zoë-" + a(n), "Zoë-" + a(n - 5)},
    };
    for (const auto& [typed, shown] : cases) {
      SCOPED_TRACE(std::string(f.name) + " typed " + typed);
      f.stored().clear();
      s.gui.type(f.name, typed, f.draw);
      EXPECT_EQ(s.gui.drawn_text(f.name), shown);
      EXPECT_EQ(f.stored(), shown);
      // More keys in a later frame, the field still focused, make it no longer.
      io.AddInputCharactersUTF8("zz");
      s.gui.frame(f.draw);
      s.gui.frame(f.draw);
      EXPECT_EQ(s.gui.drawn_text(f.name), cut(shown + "zz", n));
      EXPECT_EQ(f.stored(), cut(shown + "zz", n));
      // A click beside the form leaves the field, so the next case starts from the stored value.
      io.MousePos = {2.0f, 2.0f};
      io.MouseDown[0] = true;
      s.gui.frame(f.draw);
      io.MouseDown[0] = false;
      s.gui.frame(f.draw);
    }
  }
}

TEST(LimitedTextFields, UndoCannotMakeAFieldShowOtherThanItStores) {
  Screens s;
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Z] = 'Z';
  const auto undo_thrice = [&](const FieldUnderTest& f) {
    for (int i = 0; i < 3; ++i) {
      io.KeyCtrl = io.KeysDown['Z'] = true;
      s.gui.frame(f.draw);
      io.KeyCtrl = io.KeysDown['Z'] = false;
      s.gui.frame(f.draw);
      EXPECT_EQ(s.gui.drawn_text(f.name), f.stored()) << "undo " << i + 1;
    }
  };
  const std::vector<FieldUnderTest> fields = s.fields();

  // A paste cut to the limit: the records of the paste would delete more than is left.
  const FieldUnderTest& name = fields[0];
  name.stored().clear();
  s.gui.type(name.name, std::string(300, 'b'), name.draw);
  undo_thrice(name);
  EXPECT_EQ(name.stored(), std::string(20, 'b'));

  // Typed, left, re-rolled by the die, focused again: the typing's records would replay on the roll.
  const FieldUnderTest& island = fields[1];
  island.stored().clear();
  s.gui.type(island.name, "Abcdefghijklmnopqrstuvwxyz", island.draw);
  s.gui.click("island:randomize", island.draw);
  const std::string rolled = island.stored();
  s.gui.type(island.name, "", island.draw);
  undo_thrice(island);
  EXPECT_EQ(island.stored(), rolled);
}

// A click beside every form, which leaves whatever field has the keyboard.
void click_beside(test::HeadlessGui& gui, const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = {2.0f, 2.0f};
  io.MouseDown[0] = true;
  gui.frame(draw);
  io.MouseDown[0] = false;
  gui.frame(draw);
}

// What a field says beneath it after refusing `character`, as the item log finds it.
std::string refusal(std::string_view character) { return "text:" + ui::refusal_text(character); }

TEST(TypedCharacters, OneTheFieldsCannotHoldIsRefusedAndSaidBeneathTheFieldUntilTheNextEdit) {
  Screens s;
  // Beyond U+FFFF the toolkit would store U+FFFD; private use it drops without a word; noncharacters
  // are what the fields stand in with.
  const std::pair<const char*, std::string> refused[] = {
      {"beyond U+FFFF", "😀"}, {"beyond U+FFFF", "𝔊"}, {"private use", "\uE000"}, {"noncharacter", "\uFDD0"}};
  for (const FieldUnderTest& f : s.fields()) {
    for (const auto& [what, character] : refused) {
      SCOPED_TRACE(std::string(f.name) + ", " + what);
      f.stored().clear();
      s.gui.type(f.name, "Zoë" + character, f.draw);
      EXPECT_EQ(f.stored(), "Zoë");
      EXPECT_EQ(s.gui.drawn_text(f.name), "Zoë");
      ASSERT_TRUE(s.gui.has(refusal(character)));
      EXPECT_GE(s.gui.rect(refusal(character)).min.y, s.gui.rect(f.name).max.y) << "beneath the field";
      EXPECT_LT(s.gui.rect(refusal(character)).min.y, s.gui.rect(f.name).max.y + ImGui::GetFrameHeight());
      // Still said while nothing is typed, and gone with the next edit, which goes in.
      s.gui.frame(f.draw);
      EXPECT_TRUE(s.gui.has(refusal(character)));
      ui::add_typed_text("x");
      s.gui.frame(f.draw);
      s.gui.frame(f.draw);
      EXPECT_FALSE(s.gui.has(refusal(character)));
      EXPECT_EQ(f.stored(), "Zoëx");
      EXPECT_EQ(s.gui.drawn_text(f.name), "Zoëx");
      click_beside(s.gui, f.draw);
    }
  }
}

TEST(TypedCharacters, TheRefusalShowsWhatWasRefusedAsTheBoxAndKeepsTheRestOfTheTyping) {
  Screens s;
  const FieldUnderTest f = s.fields()[0];
  s.gui.type(f.name, "Zo😀ë", f.draw);
  EXPECT_EQ(f.stored(), "Zoë");
  EXPECT_EQ(s.gui.drawn_text(refusal("😀")), "\u25A1cannotbetypedhere");
  // The name that is left is a name: Connect stays, the player is told why the rest did not go in.
  EXPECT_TRUE(s.gui.has("Connect"));
}

TEST(TypedCharacters, AFieldLeftAndClosedForgetsItsRefusal) {
  Screens s;
  const FieldUnderTest f = s.fields()[0];
  s.gui.type(f.name, "😀", f.draw);
  ASSERT_TRUE(s.gui.has(refusal("😀")));
  s.gui.frame([] {});  // the form is gone for a frame
  s.gui.frame(f.draw);
  s.gui.frame(f.draw);
  EXPECT_FALSE(s.gui.has(refusal("😀")));
}

TEST(TypedCharacters, APasteHoldingOneTheFieldsCannotHoldIsRefusedWhole) {
  Screens s;
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_V] = 'V';
  const FieldUnderTest f = s.fields()[1];
  const auto paste = [&] {
    io.KeyCtrl = io.KeysDown['V'] = true;
    s.gui.frame(f.draw);
    io.KeyCtrl = io.KeysDown['V'] = false;
    s.gui.frame(f.draw);
    s.gui.frame(f.draw);
  };
  f.stored() = "Isle";
  s.gui.click(f.name, f.draw);
  ImGui::SetClipboardText("of Zoë😀 and Ada");
  paste();
  EXPECT_EQ(f.stored(), "Isle");
  EXPECT_EQ(s.gui.drawn_text(f.name), "Isle");
  EXPECT_TRUE(s.gui.has(refusal("😀")));

  ImGui::SetClipboardText(" of Ελένη");
  paste();
  EXPECT_FALSE(s.gui.has(refusal("😀")));
  EXPECT_EQ(f.stored(), "Isle of Ελένη");
}

struct RenameField : test::PanelHarness {
  std::function<void()> draw = drawing(ui::draw_game_chrome);
  RenameField() {
    mirror(game).my_player_id = "me";
    mirror(game).active_area_id = "home";
    mirror(game).areas["home"] = test::area_with({});
    mirror(game).areas["home"].map_owner_id = "me";
  }
  // Opens the dialog on the map's name as the server sent it; the field takes the keyboard.
  void open(const std::string& name) {
    mirror(game).areas["home"].map_display_name = name;
    ui::Asks ask{game, net.first, app_asks};
    ask.open_rename_dialog();
    gui.frame(draw);
    gui.frame(draw);
  }
  void press(ImGuiKey_ key, int code) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[key] = code;
    io.KeysDown[code] = true;
    gui.frame(draw);
    io.KeysDown[code] = false;
    gui.frame(draw);
  }
  std::vector<ClientMessage> applied() {
    gui.click("rename.apply", draw);
    return sent();
  }
};

// Names the server sent, holding what the toolkit cannot hold: they go back exactly as they came,
// whatever the player edited around them.
const std::pair<const char*, std::string> kUnholdable[] = {
    {"beyond U+FFFF", "Isle 😀 Tîde"},
    {"several beyond U+FFFF", "Z🌊oë🌊𝔊"},
    {"bytes that are not UTF-8", "Zo\xFF\xC3 Tide"},
    {"a NUL", std::string("Zo\0e", 4)},
};

TEST_F(RenameField, NamesTheToolkitCannotHoldGoBackUnchangedWhenLeftAlone) {
  for (const auto& [what, name] : kUnholdable) {
    SCOPED_TRACE(what);
    open(name);
    EXPECT_EQ(game.panels().rename_dialog->name, name) << "having the keyboard changes nothing";
    EXPECT_EQ(applied(), (std::vector<ClientMessage>{msg::RenameOwnedMap{"home", name}}));
  }
}

TEST_F(RenameField, NamesTheToolkitCannotHoldKeepWhatItCannotHoldWhenEditedAround) {
  for (const auto& [what, name] : kUnholdable) {
    SCOPED_TRACE(what);
    open(name);
    press(ImGuiKey_End, 35);
    ui::add_typed_text("s");
    gui.frame(draw);
    press(ImGuiKey_Home, 36);
    press(ImGuiKey_Delete, 46);
    ui::add_typed_text("N");
    gui.frame(draw);
    EXPECT_EQ(game.panels().rename_dialog->name, "N" + name.substr(1) + "s");
    EXPECT_EQ(gui.drawn_text("rename.name").find('?'), std::string::npos);
    EXPECT_EQ(applied(), (std::vector<ClientMessage>{msg::RenameOwnedMap{"home", "N" + name.substr(1) + "s"}}));
  }
}

TEST_F(RenameField, AStandInCountsAsWhatItStandsForAgainstTheLimit) {
  // Thirty characters at most: the emoji is one, whatever the field holds in its place.
  open("😀" + std::string(28, 'a'));
  press(ImGuiKey_End, 35);
  ui::add_typed_text("xyz");
  gui.frame(draw);
  EXPECT_EQ(game.panels().rename_dialog->name, "😀" + std::string(28, 'a') + "x");
}

TEST(LimitedTextFields, AStandInCountsAsItsOwnBytesAgainstAByteLimit) {
  Screens s;
  // 4 + 25 bytes: one more byte fits the island's 30, and no more.
  s.embark.island_name = "😀" + std::string(25, 'a');
  s.gui.type("island", "", [&] { s.embark_form(); });
  ImGui::GetIO().KeyMap[ImGuiKey_End] = 35;
  ImGui::GetIO().KeysDown[35] = true;
  s.gui.frame([&] { s.embark_form(); });
  ImGui::GetIO().KeysDown[35] = false;
  ui::add_typed_text("xy");
  s.gui.frame([&] { s.embark_form(); });
  s.gui.frame([&] { s.embark_form(); });
  EXPECT_EQ(s.embark.island_name, "😀" + std::string(25, 'a') + "x");
}

constexpr std::string_view kNotEditable = "text:This text holds characters that cannot be edited here";

TEST_F(RenameField, ANameHoldingANoncharacterIsShownReadOnlyAndSaysSo) {
  // The field's stand-ins are noncharacters: one in the name itself could not be told from them.
  const std::string name = "Zo\uFDD0e";
  open(name);
  ui::add_typed_text("x");
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(game.panels().rename_dialog->name, name);
  EXPECT_TRUE(gui.has(std::string(kNotEditable)));
  EXPECT_EQ(applied(), (std::vector<ClientMessage>{msg::RenameOwnedMap{"home", name}}));
}

TEST(LimitedTextFields, AnUnlimitedTextOfMoreKindsThanStandInsIsShownReadOnlyAndSaysSo) {
  Screens s;
  std::string many_kinds;
  for (char32_t c = 0x1F600; c < 0x1F600 + 33; ++c) many_kinds += test::utf8(c);
  s.app.server_address = many_kinds;
  const auto draw = [&] { s.title(); };
  s.gui.type("##server_address", "x", draw);
  EXPECT_EQ(s.app.server_address, many_kinds);
  EXPECT_TRUE(s.gui.has(std::string(kNotEditable)));
  click_beside(s.gui, draw);
  EXPECT_FALSE(s.gui.has(std::string(kNotEditable))) << "said while the field has the keyboard";
  EXPECT_EQ(s.app.server_address, many_kinds);
}

}  // namespace
}  // namespace qm
