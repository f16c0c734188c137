// The title screen and the connecting box on a headless GUI.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/app_context.hpp"
#include "state/state.hpp"
#include "support.hpp"
#include "ui/screens/embark.hpp"
#include "ui/screens/title.hpp"
#include "ui/text_fields.hpp"

namespace qm {
namespace {

// Checks the layout and input rules of the title screen by drawing it into a headless GUI and
// reading back the rectangles its widgets left there under their names. A test changes the app
// context, runs a frame through the fixture's draw callback and looks at what that frame recorded.
// The record follows the latest frame, so a widget that is no longer drawn is no longer found. The
// connecting box is tested the same way, and the last test uses the recorded rectangles of the
// title and embark screens to check the points that the end-to-end test clicks.
struct TitleScreen : ::testing::Test {
  test::HeadlessGui gui;
  AppContext app;
  std::function<void()> draw = [this] {
    ui::begin_full_window("##title", true);
    ui::title::draw(gui.gui, app);
    ui::end_full_window();
  };
  TitleScreen() {
    app.atlas = test::patterned_sheet(gui.textures);
    Pcg32 rng(1);
    app.title_splash = roll_title_splash(rng);
  }
};

TEST_F(TitleScreen, ColumnIsCentredInTheWindow) {
  gui.frame(draw);
  EXPECT_FLOAT_EQ(gui.rect("title").min.y, 330.0f);
  EXPECT_FLOAT_EQ((gui.rect("title").min.x + gui.rect("title").max.x) / 2.0f, 600.0f);
  // Six 48-point images with 8 points between them, centred in the 376-point column from 412 to 788.
  EXPECT_FLOAT_EQ(gui.rect("splash0").min.x, 436.0f);
  // Six images and five gaps take 6 * 48 + 5 * 8 = 328 points of the 376, which leaves 24 on
  // either side: 412 + 24 = 436 and 788 - 24 = 764.
  EXPECT_FLOAT_EQ(gui.rect("splash5").max.x, 764.0f);
  EXPECT_FLOAT_EQ(gui.rect("splash0").max.y - gui.rect("splash0").min.y, 48.0f);
  EXPECT_FLOAT_EQ(gui.rect("splash0").min.y - gui.rect("title").max.y, 24.0f);
  EXPECT_FLOAT_EQ(gui.rect("##server_address").min.x, 460.0f);
  EXPECT_FLOAT_EQ(gui.rect("##server_address").max.x, 740.0f);
}

// The line's row is kept while it is empty: an error that comes or goes moves nothing the player
// aims at.
TEST_F(TitleScreen, StatusLineSitsBetweenTheAddressAndTheNameLabelAndMovesNothing) {
  app.player_name = "Ada";
  gui.frame(draw);
  EXPECT_FALSE(gui.has("status"));
  // Both rectangles are copied before the status line appears, because the next frame records new
  // ones under the same names.
  const ui::ItemRect name_label = gui.rect("player_name_label");
  const ui::ItemRect connect = gui.rect("Connect");
  app.status_line = "invalid port";
  gui.frame(draw);
  ASSERT_TRUE(gui.has("status"));
  EXPECT_GT(gui.rect("status").min.y, gui.rect("##server_address").max.y);
  EXPECT_FLOAT_EQ(gui.rect("player_name_label").min.y - gui.rect("status").max.y, 4.0f);
  EXPECT_FLOAT_EQ(gui.rect("player_name_label").min.y, name_label.min.y);
  EXPECT_FLOAT_EQ(gui.rect("Connect").min.y, connect.min.y);
}

TEST_F(TitleScreen, ConnectShowsOnlyForAcceptableValues) {
  // The cases fix two rules. The address needs something besides white space, and " host " passes
  // with its outer spaces. The name needs at least two characters, counted as characters and not
  // bytes, made of letters or numbers of any script, "-" or "_"; a space, "." or "!" inside it
  // hides the button.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"127.0.0.1", "A", false}, {"127.0.0.1", "Ab", true}, {"127.0.0.1", "A b", false}, {"127.0.0.1", "Zoë-2_x", true},
      {"   ", "Ada", false},     {"", "Ada", false},        {" host ", "٣٤", true},  // Arabic-Indic digits are Nd
      {"host", "Ⅻx", true},                                                          // a Roman numeral is Nl
      {"host", "½a", true},                                                          // a vulgar fraction is No
      {"host", "a.b", false},    {"host", "ab!", false},    {"host", "日本", true},
  };
  for (const auto& [address, name, shown] : cases) {
    app.server_address = address;
    app.player_name = name;
    gui.frame(draw);
    EXPECT_EQ(gui.has("Connect"), shown) << address << " / " << name;
  }
}

TEST_F(TitleScreen, TypingFillsTheFieldsAndCutsTheNameToTwentyBytes) {
  // Starting from an empty address makes the expected value exactly the typed text.
  app.server_address.clear();
  gui.type("##server_address", "localhost:9000", draw);
  EXPECT_EQ(app.server_address, "localhost:9000");
  gui.type("##player_name", "Abcdefghijklmnopqrstuvwxy", draw);  // 25 letters, as if pasted
  EXPECT_EQ(app.player_name, "Abcdefghijklmnopqrst");
  // Typing alone must not ask for a connection. The cut name is still acceptable, so the button is
  // there for the click that follows.
  EXPECT_FALSE(app.connect_requested);
  gui.click("Connect", draw);
  EXPECT_TRUE(app.connect_requested);
}

TEST(TextFields, CutsNeverSplitACharacter) {
  // The limit counts UTF-8 bytes, and a character that would cross it is dropped whole. After 17
  // letters the four-byte tree would end at byte 21, so 17 bytes remain; after 18 letters the
  // two-byte é ends exactly at 20 and stays.
  const std::tuple<std::string, size_t, std::string> cases[] = {
      {"abc", 20, "abc"},
      {std::string(19, 'a') + "é", 20, std::string(19, 'a')},  // é would end at byte 21
      {std::string(18, 'a') + "é", 20, std::string(18, 'a') + "é"},
      {"ééééééééééééééééé", 30, "ééééééééééééééé"},
      {std::string(17, 'a') + "🌲", 20, std::string(17, 'a')},
  };
  // The tuple is unpacked by value, since cut_to_bytes changes its text in place and the table is
  // const.
  for (auto [text, limit, expected] : cases) {
    cut_to_bytes(text, limit);
    EXPECT_EQ(text, expected);
  }
  // U+3000 is the ideographic space, three bytes in UTF-8, so trimming must know more than ASCII
  // white space. The space between a and b stays.
  EXPECT_EQ(trim_white_space("\u3000 a b\t\n"), "a b");
  EXPECT_EQ(trim_white_space("   "), "");
}

TEST_F(TitleScreen, SplashCellsOutsideASmallSheetAreLeftOutWithoutAGap) {
  app.atlas = test::patterned_sheet(gui.textures, 16);  // cells (16, y) and beyond do not exist
  // The second and fourth cells, in columns 24 and 29, lie outside this sheet. The images keep the
  // number of their place in the list, so splash2 follows splash0 directly, 8 points on.
  app.title_splash = {Cell{4, 1}, Cell{24, 1}, Cell{7, 2}, Cell{29, 1}, Cell{10, 1}, Cell{1, 2}};
  gui.frame(draw);
  EXPECT_FALSE(gui.has("splash1"));
  EXPECT_FALSE(gui.has("splash3"));
  EXPECT_FLOAT_EQ(gui.rect("splash2").min.x, gui.rect("splash0").max.x + 8.0f);
}

TEST(ConnectingBox, CentredWithTheStatusLine) {
  test::HeadlessGui gui;
  AppContext app;
  app.status_line = "Connecting as 'Ada'...";
  gui.frame([&] {
    ui::begin_full_window("##connecting", true);
    ui::title::draw_connecting(gui.gui, app, {});
    ui::end_full_window();
  });
  EXPECT_FLOAT_EQ((gui.rect("status").min.x + gui.rect("status").max.x) / 2.0f, 600.0f);
  // The line must lie inside the band from 490 to 710, which is 110 points either way from the
  // window's middle at 600.
  EXPECT_GT(gui.rect("status").min.y, 490.0f);
  EXPECT_LT(gui.rect("status").max.y, 710.0f);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The end-to-end test clicks fixed points of the 1200 x 1200 window; each must lie on its widget.
TEST(EndToEndClickPoints, EachPointLiesOnItsWidget) {
  // A file that is absent or malformed makes parse throw, which fails the test before anything is
  // drawn.
  std::ifstream file(QM_SOURCE_DIR "/tests/e2e/click_points.json");
  const auto points = nlohmann::json::parse(file);
  // The first name is the key in the JSON file, the second the name under which the GUI records
  // the widget.
  const std::pair<const char*, const char*> widgets[] = {{"server_address", "##server_address"},
                                                         {"player_name", "##player_name"},
                                                         {"Connect", "Connect"},
                                                         {"island_name", "island"},
                                                         {"Embark!", "Embark!"}};
  test::HeadlessGui gui;
  AppContext app;
  app.atlas = test::patterned_sheet(gui.textures);
  app.title_splash = roll_title_splash(app.rng);
  app.player_name = "Ada";
  gui.frame([&] {
    ui::begin_full_window("##title", true);
    ui::title::draw(gui.gui, app);
    ui::end_full_window();
  });
  // The title screen's rectangles are kept here because drawing the embark screen replaces the
  // GUI's own record.
  ui::ItemLog title;
  for (const auto& [point, widget] : widgets)
    if (gui.has(widget)) title.rects[point] = gui.rect(widget);

  EmbarkState embark = roll_embark(app.rng);
  bool requested = false;
  gui.frame([&] {
    ui::begin_full_window("##embark", true);
    ui::embark::draw(gui.gui, embark, app.atlas, app.rng, requested);
    ui::end_full_window();
  });
  for (const auto& [point, widget] : widgets) {
    // A widget found on the title screen uses the saved rectangle; the others are looked up in the
    // embark frame, which was drawn last.
    const ui::ItemRect r = title.rects.contains(point) ? title.rects[point] : gui.rect(widget);
    const float x = points[point][0];
    const float y = points[point][1];
    // The comparisons are strict, so a point on the very edge of a widget fails too.
    EXPECT_TRUE(x > r.min.x && x < r.max.x && y > r.min.y && y < r.max.y)
        << point << " (" << x << ", " << y << ") lies outside (" << r.min.x << ", " << r.min.y << ") to (" << r.max.x
        << ", " << r.max.y << ")";
  }
}

}  // namespace
}  // namespace qm
