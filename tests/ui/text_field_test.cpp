// Typed text past its byte limit, as each kind of limited field shows and stores it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "state/state.hpp"
#include "support.hpp"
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

}  // namespace
}  // namespace qm
