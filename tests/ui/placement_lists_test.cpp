// The build and plant lists in the tool flyout: labels, order, icons, clicks, long and hostile lists.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../client/fixtures.hpp"
#include "app/panel_access.hpp"
#include "input/handle_input.hpp"
#include "panel_harness.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/components/placement_lists.hpp"
#include "ui/components/tool_flyout.hpp"
#include "ui/widgets/atlas_sprite.hpp"

namespace qm {
namespace {

using ui::placement_lists::entry_label;
using ui::placement_lists::icon_region;
using ui::placement_lists::IconRegion;
using ui::placement_lists::list_order;
using ui::placement_lists::name_less;

// Checks the build and plant lists first as plain functions, with tables for labels, name order
// and icon regions, and then as rows drawn in the tool flyout. The drawn tests fill the mirror's
// list, open the flyout, draw some frames and read back what was marked on screen under "build:"
// or "plant:" and the entry's id. Clicks go through real mouse input, so the tests also see which
// window receives them and which placement mode the tools end in.
Requirements needs(std::vector<std::pair<std::string, uint32_t>> items) {
  Requirements out;
  for (auto& [type, count] : items) out.emplace_back(EntityType(type), count);
  return out;
}

// The smallest entry that draws a row with an icon: one cell of the sheet, at column 3 and row 4.
// Tests change single fields of it to make the odd cases.
BuildableInfo buildable(std::string id, std::string name, Requirements requirements = {}) {
  BuildableInfo info;
  info.id = std::move(id);
  info.name = std::move(name);
  info.requirements = std::move(requirements);
  info.width = info.height = 1;
  info.sprite_x = 3;
  info.sprite_y = 4;
  info.render_w = info.render_h = 1;
  return info;
}

// The same for a plant, with its icon at column 5 and row 6.
PlantableInfo plantable(std::string id, std::string name) {
  PlantableInfo info;
  info.id = std::move(id);
  info.name = std::move(name);
  info.width = info.height = 1;
  info.sprite_x = 5;
  info.sprite_y = 6;
  info.render_w = info.render_h = 1;
  return info;
}

// Takes out spaces and nothing else, so a line break that reached the drawn text would still be
// seen.
std::string without_spaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

TEST(PlacementListText, LabelsJoinTheRequirements) {
  struct Case {
    std::string name;
    Requirements requirements;
    std::string label;
  };
  // Brackets depend on the list being empty and not on the counts, so a need of zero logs is still
  // written. An empty name keeps the space before its bracket.
  const Case cases[] = {
      {"Wall", {}, "Wall"},  // no empty brackets for what needs nothing
      {"Wall", needs({{"Log", 2}}), "Wall (2xLog)"},
      {"Bed", needs({{"Plank", 4}, {"Cloth", 1}, {"Stone Block", 12}}), "Bed (4xPlank, 1xCloth, 12xStone Block)"},
      {"", needs({{"Log", 0}}), " (0xLog)"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_label(c.name, c.requirements), c.label);
}

TEST(PlacementListText, NamesCompareIgnoringCase) {
  struct Case {
    std::string a, b;
    bool less;
  };
  // Equal names are asked both ways round and neither may be less, as sorting requires. Letters
  // beyond ASCII lose their case as well, so the two spellings of "éclair" are equal, and both
  // come after "zoo".
  const Case cases[] = {
      {"bed", "Cabin", true},
      {"Cabin", "bed", false},
      {"Bed", "bed", false},
      {"bed", "Bed", false},
      {"Bed", "Bedroll", true},
      {"", "a", true},
      {"a", "", false},
      {"Zebra", "apple", false},
      {"Éclair", "éclair", false},
      {"éclair", "Éclair", false},
      {"zoo", "Éclair", true},
      // Bytes that are no UTF-8 still order consistently.
      {"\xff", "\xfe", false},
      {"a\xff", "b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " < " + c.b);
    EXPECT_EQ(name_less(c.a, c.b), c.less);
  }
}

TEST(PlacementListText, TheListOrderKeepsTheServersOrderForEqualNames) {
  const std::vector<BuildableInfo> list{buildable("1", "cabin"), buildable("2", "Bed"),   buildable("3", "apple"),
                                        buildable("4", "BED"),   buildable("5", "Cabin"), buildable("6", "bed")};
  // The result holds positions in the list, not entries: apple is at 2, the three beds at 1, 3 and
  // 5, and the two cabins at 0 and 4. Within each name the positions rise, which an unstable sort
  // would not promise.
  EXPECT_EQ(list_order(list), (std::vector<size_t>{2, 1, 3, 5, 0, 4}));
  EXPECT_TRUE(list_order(std::vector<PlantableInfo>{}).empty());
}

TEST(PlacementListText, IconsStayOnTheSheetAndSmall) {
  struct Case {
    const char* what;
    IconRegion asked;
    IconRegion shown;
  };
  // Sizes are cut to what is left of the sheet: 5 columns from column 30 of 32 leave 2. If either
  // side comes to nothing, both become 0. The width is also held to four times the height, so 32
  // by 1 becomes 4 by 1. At the far end of u32, x + w would wrap round, so the room left must be
  // found without that sum.
  const Case cases[] = {
      {"inside", {3, 4, 2, 3}, {3, 4, 2, 3}},
      {"zero wide", {3, 4, 0, 3}, {3, 4, 0, 0}},
      {"zero high", {3, 4, 2, 0}, {3, 4, 0, 0}},
      {"past the right edge", {30, 4, 5, 1}, {30, 4, 2, 1}},
      {"past the bottom", {0, 31, 1, 4}, {0, 31, 1, 1}},
      {"off the sheet", {1000, 4, 1, 1}, {1000, 4, 0, 0}},
      {"at the far end of u32", {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX}, {UINT32_MAX, UINT32_MAX, 0, 0}},
      {"a sliver", {0, 0, 32, 1}, {0, 0, 4, 1}},
      {"huge", {0, 0, UINT32_MAX, UINT32_MAX}, {0, 0, 32, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sheet is given as 32 columns by 32 rows, counted in cells.
    EXPECT_EQ(icon_region(c.asked.x, c.asked.y, c.asked.w, c.asked.h, 32, 32), c.shown);
  }
}

struct Lists : test::PanelHarness {
  // Kept as a member so that a test can put another drawing in its place, and frames and click_row
  // then use that one.
  std::function<void()> draw = drawing(&ui::tool_flyout::draw);

  // Several frames, because ImGui sizes and places windows from what it measured the frame before.
  void frames(int n = 3) {
    for (int i = 0; i < n; ++i) gui.frame(draw);
  }
  // Clicks near the right end of a row, where its button is whatever the icon's width.
  void click_row(const std::string& key) {
    ImGuiIO& io = ImGui::GetIO();
    // Draws first, so that the row's place belongs to the list and windows as they are now.
    frames();
    // A failed assertion leaves this helper only, so the calling test goes on to its own checks.
    ASSERT_TRUE(gui.has(key)) << key;
    const ui::ItemRect r = gui.rect(key);
    io.MousePos = {r.max.x - 3.0f, r.centre().y};
    // The pointer rests on the row for a frame before the press, and press and release get a frame
    // each, since ImGui reads one state of the mouse per frame.
    gui.frame(draw);
    io.MouseDown[0] = true;
    gui.frame(draw);
    io.MouseDown[0] = false;
    gui.frame(draw);
    // ImGui's own value for no mouse, so later frames find nothing hovered.
    io.MousePos = {-FLT_MAX, -FLT_MAX};
  }
  std::vector<std::string> rows_drawn(const std::string& prefix) const {
    std::vector<std::string> keys;
    // The marks are stored by name, so two rows with the same id appear here once.
    for (const auto& [name, rect] : ui::item_log()->rects)
      if (name.starts_with(prefix)) keys.push_back(name);
    return keys;
  }
  // The sheet's sprites drawn in the row marked `key` in the last frame.
  std::vector<test::SheetImage> sprites_in(const std::string& key) const {
    std::vector<test::SheetImage> found;
    for (const test::SheetImage& image : test::sheet_images(sheet))
      if (image.inside(gui.rect(key))) found.push_back(image);
    return found;
  }
  static const ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }
};

TEST_F(Lists, ShowLoadingUntilTheirListArrives) {
  // Neither list has been received yet, so both must say so and must not ask the server for
  // anything.
  for (const OpenPanel open : {OpenPanel::BuildList, OpenPanel::PlantList}) {
    PanelAccess::of(game).layout.flyout = open;
    frames();
    EXPECT_EQ(gui.drawn_text(open == OpenPanel::BuildList ? "Build" : "Plant"),
              open == OpenPanel::BuildList ? "Build" : "Plant");
    EXPECT_EQ(gui.drawn_text("Loading..."), "Loading...");
    EXPECT_TRUE(rows_drawn("build:").empty());
    EXPECT_TRUE(sent().empty());
  }
  // An empty list that has arrived is not the same as none: the optional now has a value, so the
  // loading text must go.
  mirror(game).buildables.emplace();
  PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
  frames();
  EXPECT_FALSE(gui.has("Loading..."));
}

TEST_F(Lists, RowsShowTheirLabelAndIconInListOrder) {
  // The small b matters: compared by bytes "bed" would come after "Cabin", so the order checked
  // below holds only if case is ignored.
  BuildableInfo bed = buildable("bed", "bed", needs({{"Plank", 2}}));
  bed.sprite_x = 6;
  bed.render_w = 2;
  mirror(game).buildables =
      std::vector{buildable("cabin", "Cabin", needs({{"Log", 10}, {"Stone", 2}})), bed, buildable("anvil", "Anvil")};
  PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
  frames();
  EXPECT_LT(gui.rect("build:anvil").min.y, gui.rect("build:bed").min.y);
  EXPECT_LT(gui.rect("build:bed").min.y, gui.rect("build:cabin").min.y);
  // The label is read back from what was drawn, and its spaces do not come with it.
  EXPECT_EQ(gui.drawn_text("build:cabin"), "Cabin(10xLog,2xStone)");
  EXPECT_EQ(gui.drawn_text("build:anvil"), "Anvil");  // no empty brackets when nothing is needed
  // The bed's icon is its two cells of the sheet, 24 points high and twice as wide.
  const std::vector<test::SheetImage> bed_icon = sprites_in("build:bed");
  ASSERT_EQ(bed_icon.size(), 1u);
  // The cells are 8 pixels wide, so column 6 and row 4 start at (48, 32), and two columns by one
  // row end at (64, 40).
  EXPECT_EQ(bed_icon[0].source, (std::array<float, 4>{48, 32, 64, 40}));
  EXPECT_EQ(bed_icon[0].max.x - bed_icon[0].min.x, 48.0f);
  EXPECT_EQ(bed_icon[0].max.y - bed_icon[0].min.y, 24.0f);
  EXPECT_EQ(bed_icon[0].min.x, gui.rect("build:bed").min.x);
  EXPECT_EQ(sprites_in("build:anvil").size(), 1u);
  EXPECT_GE(gui.rect("build_list").max.x - gui.rect("build_list").min.x, ui::placement_lists::kSectionMinWidth);

  // A new list may move an icon on the sheet: the row shows it where the list now says.
  bed.sprite_x = 9;
  mirror(game).buildables = std::vector{bed};
  frames();
  ASSERT_EQ(sprites_in("build:bed").size(), 1u);
  // Column 9 starts at pixel 72, and the two cells end at 88.
  EXPECT_EQ(sprites_in("build:bed")[0].source, (std::array<float, 4>{72, 32, 88, 40}));
}

TEST_F(Lists, AClickArmsThePlacementAndClosesTheFlyout) {
  mirror(game).buildables = std::vector{buildable("wall", "Stone Wall", needs({{"Stone", 1}}))};
  mirror(game).plantables = std::vector{plantable("carrot", "Carrot Patch")};
  struct Case {
    OpenPanel open;
    const char* key;
    InputMode armed;
    const char* log;
  };
  // The mode holds the entry's id while the log line shows its name, so the two are made different
  // here to tell a mix-up.
  const Case cases[] = {
      {OpenPanel::BuildList, "build:wall", mode::PlaceBuilding{"wall", std::nullopt},
       "[input] Build place mode: Stone Wall\n"},
      {OpenPanel::PlantList, "plant:carrot", mode::PlacePlant{"carrot", std::nullopt},
       "[input] Plant place mode: Carrot Patch\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Starts from the normal mode, so the armed one can only come from this click.
    test::reach(game.tools(), mode::Normal{});
    PanelAccess::of(game).layout.flyout = c.open;
    // Begins after the reset above, so the text compared below is what the click itself wrote.
    test::StderrCapture err;
    click_row(c.key);
    EXPECT_EQ(game.interaction().tools.mode(), c.armed);
    EXPECT_EQ(game.panels().layout.flyout, OpenPanel::None);
    EXPECT_EQ(err.text(), c.log);
    EXPECT_TRUE(sent().empty());

    // A right click on the map then cancels, still without a word to the server.
    FrameInput right = input;
    // The middle of the 1200-point window. The flyout has closed by now, so the click reaches the
    // map.
    right.mouse_x = right.mouse_y = 600.0f;
    right.press(MouseButton::Right);
    handle_input(game, net.first, right);
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(game.interaction().tools.mode()));
    EXPECT_TRUE(sent().empty());
  }
}

TEST_F(Lists, ALongListDrawsOnlyTheRowsInView) {
  std::vector<BuildableInfo> list;
  // Sent in reverse, so the rows in view are right only if the clipper walks the sorted order.
  for (int i = 9999; i >= 0; --i) list.push_back(buildable(fmt::format("b{:04}", i), fmt::format("Item {:04}", i)));
  mirror(game).buildables = std::move(list);
  PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
  frames();
  const std::vector<std::string> first = rows_drawn("build:");
  // Ten thousand entries, yet fewer than thirty rows are marked, so the cost of a frame does not
  // grow with what the server sends.
  EXPECT_LT(first.size(), 30u);
  EXPECT_TRUE(gui.has("build:b0000"));
  EXPECT_LE(gui.rect("build_list").max.y - gui.rect("build_list").min.y, ui::placement_lists::kListMaxHeight);
  EXPECT_LT(test::sheet_images(sheet).size(), 30u);

  // At the end of the scroll the last entry must be there and the first gone, which shows that the
  // rows follow the scroll position and are not simply the first few.
  gui.scroll_to_end(gui.rect("build_list").centre(), draw);
  frames();
  EXPECT_LT(rows_drawn("build:").size(), 30u);
  EXPECT_TRUE(gui.has("build:b9999"));
  EXPECT_FALSE(gui.has("build:b0000"));
}

TEST_F(Lists, HostileEntriesKeepTheListInShape) {
  BuildableInfo zero = buildable("zero", "Zero-sized icon");
  zero.render_w = 0;
  BuildableInfo off = buildable("off", "Off the sheet");
  off.sprite_x = 1000;
  BuildableInfo wide = buildable("wide", "Wide icon");
  // One row high and 1000 columns wide, so the icon is held to four cells instead of pushing the
  // label out of the row.
  wide.render_w = 1000;
  wide.sprite_x = 0;
  mirror(game).buildables = std::vector{buildable("empty", ""),
                                        buildable("long", "L" + std::string(999, 'o')),
                                        buildable("lines", "Two\nlines"),
                                        buildable("dup", "Duplicate one"),
                                        buildable("dup", "Duplicate two"),
                                        buildable("", "No id"),
                                        zero,
                                        off,
                                        wide};
  PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
  frames();
  const ui::ItemRect area = gui.rect("build_list");
  const ImGuiWindow* flyout = window("tool_flyout");
  ASSERT_NE(flyout, nullptr);
  // The 999 letter label must be cut to fit, not widen the flyout.
  EXPECT_LE(flyout->Size.x, ui::placement_lists::kListWidth + 40.0f);

  std::vector<float> tops;
  for (const char* key :
       {"build:empty", "build:long", "build:lines", "build:dup", "build:", "build:zero", "build:off", "build:wide"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(gui.has(key));
    // The half point allows for rounding.
    EXPECT_LE(gui.rect(key).max.x, area.max.x + 0.5f);
    tops.push_back(gui.rect(key).min.y);
  }
  // Equal rows: every gap is one row, except where the first "dup" row hides under the second's mark.
  std::sort(tops.begin(), tops.end());
  // The nine rows have eight different keys, so there are seven gaps: six of one row's height and
  // a single one of two, where the first "dup" row lies.
  std::vector<float> gaps;
  for (size_t i = 1; i < tops.size(); ++i) gaps.push_back(tops[i] - tops[i - 1]);
  const float pitch = *std::min_element(gaps.begin(), gaps.end());
  // Also holds for the rows without an icon, which must not shrink to the height of their text.
  EXPECT_GE(pitch, ui::kSpriteImageHeight);
  EXPECT_EQ(std::count(gaps.begin(), gaps.end(), pitch), static_cast<long>(gaps.size()) - 1);
  EXPECT_EQ(std::count(gaps.begin(), gaps.end(), 2.0f * pitch), 1);

  const std::string long_row = gui.drawn_text("build:long");
  // The label keeps its beginning and gives up its end to the dots.
  EXPECT_TRUE(long_row.starts_with("Loo")) << long_row;
  EXPECT_TRUE(long_row.ends_with("...")) << long_row;
  EXPECT_EQ(without_spaces(gui.drawn_text("build:empty")), "");
  EXPECT_EQ(without_spaces(gui.drawn_text("build:lines")), "Twolines");
  EXPECT_TRUE(sprites_in("build:zero").empty());
  EXPECT_TRUE(sprites_in("build:off").empty());
  const std::vector<test::SheetImage> wide_icon = sprites_in("build:wide");
  ASSERT_EQ(wide_icon.size(), 1u);
  // Four cells of 8 pixels from column 0, in row 4 of the sheet, which is pixels 32 to 40.
  EXPECT_EQ(wide_icon[0].source, (std::array<float, 4>{0, 32, 4 * 8, 40}));
  EXPECT_EQ(wide_icon[0].max.x - wide_icon[0].min.x, 4 * ui::kSpriteImageHeight);

  // Two rows share this id, and the click goes to the one marked last. The repeated id must not
  // keep it from working.
  click_row("build:dup");
  EXPECT_EQ(game.interaction().tools.mode(), (InputMode{mode::PlaceBuilding{"dup", std::nullopt}}));
}

// Opened after the build list, Stockpile and Population stand where the list is. The list stays in
// front: every entry can still be clicked, and the windows' fills hide what is behind them.
TEST_F(Lists, TheFlyoutStaysInFrontOfSideWindowsOpenedAfterIt) {
  // The whole chrome in place of the flyout alone, so the side windows are really drawn and can
  // compete for the click.
  draw = drawing(ui::draw_game_chrome);
  mirror(game).my_player_id = "me";
  mirror(game).active_area_id = "home";
  mirror(game).areas["home"] = test::area_with({});
  mirror(game).buildables = std::vector{buildable("bed", "Bed"), buildable("house", "House"), buildable("hut", "Hut"),
                                        buildable("portal", "Portal")};
  for (const std::string id : {"bed", "house", "hut", "portal"}) {
    // Closed again at the start of each round, so that they open after the flyout each time. A
    // window that newly appears in ImGui normally comes to the front, and that is the case to be
    // tried.
    PanelAccess::of(game).layout.stockpile = false;
    PanelAccess::of(game).layout.population = false;
    PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
    frames();
    PanelAccess::of(game).layout.stockpile = true;
    frames();
    PanelAccess::of(game).layout.population = true;
    // Draws its own frames before it clicks, and Population first appears in those.
    click_row("build:" + id);
    // Had a side window been in front, it would have taken the click and the tools would still be
    // in the normal mode.
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::PlaceBuilding{id, std::nullopt})) << id;
    test::reach(game.tools(), mode::Normal{});
  }

  // The last click closed the flyout, so it is opened once more to look at the three windows
  // together.
  PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
  frames();
  for (const char* name : {"tool_flyout", "Stockpile", "Population"}) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    // An inactive window would keep the shapes of an earlier frame, so it must have been drawn
    // just now for its first vertex to mean anything.
    ASSERT_TRUE(window && window->Active && !window->DrawList->VtxBuffer.empty()) << name;
    // The fill is the window's first shape.
    EXPECT_EQ(window->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT, 255u) << name;
  }
}

}  // namespace
}  // namespace qm
