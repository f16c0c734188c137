// The faction goals window: its texts as pure functions, and clicks on a headless GUI.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/panel_access.hpp"
#include "panel_harness.hpp"
#include "sync/mirror_access.hpp"
#include "ui/components/faction_goals_panel.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm {
namespace {

namespace goals = ui::faction_goals_panel;

// What drawn_text reads of `text`: no spaces, which draw nothing, and no underscores, which sit on
// the bottom edge of the line where it does not look.
std::string seen(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '_') out += c;
  return out;
}

// "map_" is cut out wherever it stands, not just at the front: "a_map_b_map_" leaves "a_b_". The
// match is exact, so "MAP_x" and a bare "map" stay whole.
TEST(FactionGoalTexts, EveryMapPrefixGoesFromRowsAndRemovesButNotFromAdds) {
  struct Case {
    std::string area, shown;
  };
  const Case cases[] = {
      {"map_abc", "abc"},   {"", ""},       {"map_map_x", "x"}, {"a_map_b_map_", "a_b_"},
      {"mamap_p_", "map_"},  // what the removal leaves is not searched again
      {"MAP_x", "MAP_x"},   {"map", "map"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::short_area_id(c.area), c.shown) << c.area;
    EXPECT_EQ(goals::row_label({"LogReserve", c.area}), "LogReserve @ " + c.shown) << c.area;
    EXPECT_EQ(goals::removed_notice({"LogReserve", c.area}), "Requested remove LogReserve on " + c.shown + ".")
        << c.area;
    // The add notice keeps the id as it is: for "map_abc" it ends in "on map_abc." where the
    // remove notice ends in "on abc."
    EXPECT_EQ(goals::added_notice("LogReserve", c.area), "Requested LogReserve on " + c.area + ".") << c.area;
  }
}

TEST(FactionGoalTexts, TemplateIndexClampsToTheLast) {
  // Four templates make 3 the last index. SIZE_MAX would catch a clamp that adds one before
  // comparing, because the sum wraps round to 0.
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {3, 3}, {4, 3}, {99, 3}, {SIZE_MAX, 3}};
  for (const auto& [index, clamped] : cases) EXPECT_EQ(goals::clamped_template(index), clamped) << index;
}

// Starts with the window open, the debug tools on and map_home as the active area. A test that
// needs other state sets it before calling open(), so that the first frame already sees it.
struct FactionGoalsPanel : test::PanelHarness {
  std::function<void()> draw = drawing(goals::draw);
  FactionGoalsPanel() {
    PanelAccess::of(game).layout.debug_tools = true;
    PanelAccess::of(game).layout.goals = true;
    mirror(game).active_area_id = "map_home";
  }
  // Draws the window until it has its size, and drops the request its opening sends.
  void open() {
    gui.frame(draw);
    gui.frame(draw);
    // sent() hands over what has gone out since it was last asked, so the checks after open()
    // start from an empty list. A failed ASSERT returns from open() but not from the test that
    // called it.
    ASSERT_EQ(sent(), (std::vector<ClientMessage>{msg::GetMyFactionGoals{}}));
  }
};

TEST_F(FactionGoalsPanel, AsksOnceAnOpeningWhetherOrNotTheDebugToolsShowIt) {
  for (const bool debug : {true, false}) {
    SCOPED_TRACE(debug);
    PanelAccess::of(game).layout.debug_tools = debug;
    // A frame with the window closed has to come between, or the second round would find it still
    // open from the first and there would be no new opening to ask for.
    PanelAccess::of(game).layout.goals = false;
    gui.frame(draw);
    PanelAccess::of(game).layout.goals = true;
    // Asking per frame instead of per opening would leave about thirty messages in the list.
    for (int i = 0; i < 30; ++i) gui.frame(draw);
    EXPECT_EQ(gui.has("goals.refresh"), debug);
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GetMyFactionGoals{}}));
  }
  // The tools coming back on show the window that stayed open, without asking again.
  PanelAccess::of(game).layout.debug_tools = true;
  gui.frame(draw);
  EXPECT_TRUE(gui.has("goals.refresh"));
  EXPECT_TRUE(sent().empty());
}

TEST_F(FactionGoalsPanel, RefreshAsksAgain) {
  open();
  gui.click("goals.refresh", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GetMyFactionGoals{}}));
  EXPECT_FALSE(gui.has("goals.status"));
}

TEST_F(FactionGoalsPanel, EachAddSendsAndTheNoticeShowsInTheFrameOfTheClick) {
  // Index 1 is LogReserve, so the add shows that the index is read and not replaced by the first
  // template.
  PanelAccess::of(game).goals.template_index = 1;
  open();
  gui.click("goals.add", draw);
  EXPECT_EQ(gui.drawn_text("goals.status"), seen("Requested LogReserve on map_home."));
  gui.click("goals.add", draw);
  const msg::AddFactionGoal add{"LogReserve", "map_home"};
  // A second add for the same template and area goes out too: the client does not filter repeats.
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{add, add}));
  EXPECT_TRUE(game.world().my_faction_goals.empty());  // the server's list brings the goal
}

TEST_F(FactionGoalsPanel, AddWithoutAnActiveAreaOnlyExplains) {
  mirror(game).active_area_id.clear();
  open();
  gui.click("goals.add", draw);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(game.panels().goals.note, goals::kNoAreaNotice);
  EXPECT_EQ(gui.drawn_text("goals.status"), seen(goals::kNoAreaNotice));
}

TEST_F(FactionGoalsPanel, RemoveSendsTheFullAreaAndTheNoticeNamesItShort) {
  // LogReserve stands on two areas, so its button has to be told apart by goal and area together.
  mirror(game).my_faction_goals = {
      {"FoodStockpile", "map_home"}, {"LogReserve", "map_home"}, {"LogReserve", "map_far"}};
  const std::vector<FactionGoal> before = mirror(game).my_faction_goals;
  open();
  gui.click("goals.remove:LogReserve@map_far", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::RemoveFactionGoal{"LogReserve", "map_far"}}));
  EXPECT_EQ(gui.drawn_text("goals.status"), seen("Requested remove LogReserve on far."));
  EXPECT_EQ(game.world().my_faction_goals, before);
}

// Two rows reading alike are still two buttons: a click on one sends one message.
TEST_F(FactionGoalsPanel, RepeatedGoalsDoNotShareAButton) {
  // ImGui hides what follows "##" in a label but counts it towards the widget's identity. "a##b"
  // could therefore read as "a", and the two equal goals would share one identity if it came from
  // their text alone.
  mirror(game).my_faction_goals = {{"a##b", "map_x"}, {"a##b", "map_x"}, {"a", "map_x"}};
  open();
  gui.click("goals.remove:a@map_x", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::RemoveFactionGoal{"a", "map_x"}}));
  gui.click("goals.remove:a##b@map_x", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::RemoveFactionGoal{"a##b", "map_x"}}));
}

TEST_F(FactionGoalsPanel, PickedTemplateIsTheOneAdded) {
  open();
  EXPECT_EQ(gui.drawn_text("goals.template"), "FoodStockpile");
  // The first click opens the list, the second picks its entry 2.
  gui.click("goals.template", draw);
  gui.click("goals.template:2", draw);
  EXPECT_EQ(game.panels().goals.template_index, 2u);
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("goals.template"), "WorkbenchInfrastructure");
  gui.click("goals.add", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::AddFactionGoal{"WorkbenchInfrastructure", "map_home"}}));
}

TEST_F(FactionGoalsPanel, AnIndexPastTheTemplatesShowsAndAddsTheLast) {
  PanelAccess::of(game).goals.template_index = 99;
  open();
  // Drawing writes the clamped index back: 99 has become 3 in the panel state before the click on
  // add.
  EXPECT_EQ(game.panels().goals.template_index, 3u);
  EXPECT_EQ(gui.drawn_text("goals.template"), "PlankReserve");
  gui.click("goals.add", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::AddFactionGoal{"PlankReserve", "map_home"}}));
}

TEST_F(FactionGoalsPanel, NoticeOutlivesClosingTheWindow) {
  open();
  gui.click("goals.add", draw);
  PanelAccess::of(game).layout.goals = false;
  gui.frame(draw);
  EXPECT_FALSE(gui.has("goals.status"));
  PanelAccess::of(game).layout.goals = true;
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("goals.status"), seen("Requested FoodStockpile on map_home."));
}

TEST_F(FactionGoalsPanel, ThousandsOfGoalsLayOutOnlyTheShownRows) {
  // Padding to four digits makes the ids run from g0000 to g4999 in list order, so g0000 is the
  // first row and in view without scrolling.
  for (int i = 0; i < 5000; ++i) mirror(game).my_faction_goals.push_back({fmt::format("g{:04}", i), "map_home"});
  open();
  int shown = 0;
  for (const FactionGoal& g : mirror(game).my_faction_goals)
    shown += gui.has(fmt::format("goals.remove:{}@map_home", g.def_id));
  // Without this lower bound a list that draws no rows would pass the next check.
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 40);
  // The controls under the list stay on the screen.
  EXPECT_LT(gui.rect("goals.add").max.y, 1200.0f);
  gui.click("goals.remove:g0000@map_home", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::RemoveFactionGoal{"g0000", "map_home"}}));
}

}  // namespace
}  // namespace qm
