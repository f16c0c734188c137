// The chrome's windows around the map: their texts as pure functions, and clicks on a headless GUI.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../client/fixtures.hpp"
#include "app/panel_access.hpp"
#include "panel_harness.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"
#include "ui/components/faction_goals_panel.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/components/hud.hpp"
#include "ui/components/population.hpp"
#include "ui/components/rename_dialog.hpp"
#include "ui/components/stockpile.hpp"
#include "ui/components/toast.hpp"
#include "ui/components/tool_hint.hpp"
#include "ui/pointer_over_gui.hpp"

namespace qm {
namespace {

SerializedEntity named_pawn(std::string id, std::string area, std::string owner, std::optional<std::string> name,
                            std::optional<std::string> type = std::nullopt) {
  SerializedEntity e = test::pawn(std::move(id), std::move(area), 0, 0, std::move(owner));
  if (name) e.name = Name{*name, *name, ""};
  if (type) e.entity_type = EntityType{*type};
  return e;
}

TEST(PopulationRows, NamedThenTypedThenCutIdsSortedByNameThenId) {
  GameState game;
  mirror(game).my_player_id = "me";
  mirror(game).active_area_id = "home";
  SerializedEntity stray = named_pawn("stray", "home", "me", "Al");
  stray.pawn.reset();  // no pawn: not listed
  mirror(game).areas["home"] =
      test::area_with({named_pawn("c", "home", "me", "Bo"), named_pawn("b", "home", "me", "Bo"),
                       named_pawn("Ωmega-12345", "home", "me", std::nullopt),
                       named_pawn("t", "home", "me", std::nullopt, "Colonist"), stray});
  mirror(game).areas["far"] = test::area_with({named_pawn("away", "far", "me", "Zed")});
  mirror(game).my_colonist_ids = {"away", "b", "c", "missing", "stray", "t", "Ωmega-12345"};

  const auto rows = ui::population::rows(game);
  std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> got;
  for (const auto& r : rows) got.emplace_back(r.id, r.display_name, r.other_area);
  const decltype(got) expected{{"b", "Bo", std::nullopt},
                               {"c", "Bo", std::nullopt},
                               {"t", "Colonist", std::nullopt},
                               {"away", "Zed", "far"},
                               {"Ωmega-12345", "Ωmega-12\u2026", std::nullopt}};
  EXPECT_EQ(got, expected);
}

SerializedEntity stockpile_zone(std::string id, std::string area, int32_t x, int32_t y, uint32_t w, uint32_t h,
                                std::string owner) {
  SerializedEntity e = test::entity(std::move(id), std::move(area), x, y);
  e.zone = Zone{ZoneType::Stockpile, w, h, false};
  e.owner_id = std::move(owner);
  return e;
}

SerializedEntity stack(std::string id, std::string area, int32_t x, int32_t y, std::string type, uint32_t count) {
  SerializedEntity e = test::entity(std::move(id), std::move(area), x, y);
  e.item_stack = ItemStack{count, 50};
  e.entity_type = EntityType{std::move(type)};
  return e;
}

TEST(StockpileTotals, OwnStockpileTilesOfEveryAreaOrOfTheFilterOnly) {
  GameState game;
  mirror(game).my_player_id = "me";
  mirror(game).areas["a"] = test::area_with({
      stockpile_zone("z1", "a", 0, 0, 2, 2, "me"),
      stockpile_zone("z2", "a", 1, 1, 2, 2, "me"),  // overlaps z1: (1, 1) is counted once
      stockpile_zone("theirs", "a", 10, 10, 1, 1, "them"), stack("log1", "a", 1, 1, "Log", 5),
      stack("log2", "a", 2, 2, "Log", 4294967295u), stack("stone", "a", 3, 3, "Stone", 7),  // beside the zones
      stack("theirs1", "a", 10, 10, "Log", 9),  // on someone else's stockpile
  });
  SerializedEntity berry = stack("berry", "b", 5, 5, "Berry", 3);
  berry.render = Render{1, 2, 1, 1, 0};
  mirror(game).areas["b"] = test::area_with({
      // A zone of 4 billion tiles costs what any zone costs.
      stockpile_zone("huge", "b", -2000000000, -2000000000, 4000000000u, 4000000000u, "me"),
      berry,
  });

  const auto all = count_stockpile_totals(game, std::nullopt);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at("Log").count, uint64_t{5} + 4294967295u);
  EXPECT_EQ(all.at("Berry").count, 3u);
  EXPECT_EQ(all.at("Berry").sprite, (Render{1, 2, 1, 1, 0}));
  EXPECT_FALSE(all.at("Log").sprite);

  const auto only_b = count_stockpile_totals(game, std::string("b"));
  ASSERT_EQ(only_b.size(), 1u);
  EXPECT_TRUE(only_b.contains("Berry"));

  PanelAccess::of(game).layout.stockpile_area = "b";
  EXPECT_EQ(ui::stockpile::filter_label(game), "b");
  mirror(game).areas["b"].map_display_name = "Berry Isle";
  EXPECT_EQ(ui::stockpile::filter_label(game), "Berry Isle");
}

// The kept totals are what a fresh count gives after every kind of change they depend on.
TEST(StockpileTotals, KeptTotalsFollowEveryChangeOfTheMirrorThePlayerAndTheFilter) {
  GameState game;
  mirror(game).my_player_id = "me";
  mirror(game).areas["a"] =
      test::area_with({stockpile_zone("z1", "a", 0, 0, 4, 4, "me"), stack("log1", "a", 1, 1, "Log", 5)});
  mirror(game).areas["b"] =
      test::area_with({stockpile_zone("z2", "b", 0, 0, 2, 2, "me"), stack("stone", "b", 0, 0, "Stone", 2)});
  StockpileTotalsCache cache;
  std::optional<std::string> filter;
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"a count", [&] { (void)mirror(game).areas["a"].entities.put("log1", stack("log1", "a", 1, 1, "Log", 9)); }},
      {"an item moved off",
       [&] {
         mirror(game).areas["a"].entities.set_position("log1", Position{9, 9, "a"});
       }},
      {"an item taken out", [&] { (void)mirror(game).areas["b"].entities.extract("stone"); }},
      {"an item put on",
       [&] { (void)mirror(game).areas["b"].entities.put("berry", stack("berry", "b", 1, 1, "Berry", 3)); }},
      {"the filter", [&] { filter = "b"; }},
      {"the filter off", [&] { filter.reset(); }},
      {"an area replaced", [&] { mirror(game).areas["a"] = test::area_with({stack("x", "a", 0, 0, "Log", 1)}); }},
      {"an area added",
       [&] {
         mirror(game).areas["c"] =
             test::area_with({stockpile_zone("z3", "c", 0, 0, 1, 1, "me"), stack("y", "c", 0, 0, "Ore", 4)});
       }},
      {"an area gone", [&] { mirror(game).areas.erase("b"); }},
      {"the player", [&] { mirror(game).my_player_id = "someone else"; }},
  };
  for (const auto& [what, change] : changes) {
    change();
    const StockpileTotals fresh = count_stockpile_totals(game, filter);
    const StockpileTotalsCache::Rows expected(fresh.begin(), fresh.end());
    const auto& kept = cache.totals(game, filter);
    ASSERT_EQ(kept.size(), expected.size()) << what;
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].first, expected[i].first) << what;
      EXPECT_EQ(kept[i].second.count, expected[i].second.count) << what;
    }
  }
}

TEST(RenameDialog, OnlyATrimmedNonBlankNameApplies) {
  EXPECT_EQ(ui::rename_dialog::applicable_name("  New Haven \t"), "New Haven");
  EXPECT_EQ(ui::rename_dialog::applicable_name(" \u3000 "), "");
}

struct Chrome : test::PanelHarness {
  std::function<void()> draw = drawing(ui::draw_game_chrome);
  Chrome() {
    mirror(game).my_player_id = "me";
    mirror(game).active_area_id = "home";
    mirror(game).areas["home"] = test::area_with({});
    mirror(game).areas["home"].map_owner_id = "me";
    mirror(game).areas["home"].map_display_name = "Old";
  }
  void press_enter() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = 13;
    io.KeysDown[13] = true;
    gui.frame(draw);
    io.KeysDown[13] = false;
    gui.frame(draw);
  }
};

TEST_F(Chrome, RenameSendsTheTrimmedNameOnApplyOrEnterAndNothingOnCancel) {
  PanelAccess::of(game).rename_dialog = RenameDialog{"home", "  New Haven  "};
  gui.frame(draw);  // a new window takes a frame to find its size
  gui.click("rename.apply", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::RenameOwnedMap{"home", "New Haven"}}));
  EXPECT_FALSE(game.panels().rename_dialog);
  EXPECT_EQ(game.world().areas.at("home").map_display_name, "Old");  // the server's update brings the name

  PanelAccess::of(game).rename_dialog = RenameDialog{"home", "Tide"};
  gui.frame(draw);
  gui.frame(draw);
  press_enter();
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::RenameOwnedMap{"home", "Tide"}}));

  PanelAccess::of(game).rename_dialog = RenameDialog{"home", "   "};
  gui.click("rename.apply", draw);  // disabled
  gui.frame(draw);
  press_enter();
  EXPECT_TRUE(game.panels().rename_dialog);
  gui.click("rename.cancel", draw);
  EXPECT_FALSE(game.panels().rename_dialog);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Chrome, RenameFieldHoldsThirtyCharactersNotBytes) {
  PanelAccess::of(game).rename_dialog = RenameDialog{"home", ""};
  gui.frame(draw);
  gui.frame(draw);
  std::string typed;
  for (int i = 0; i < 35; ++i) typed += "\u00e9";  // two bytes each
  ImGui::GetIO().AddInputCharactersUTF8(typed.c_str());
  gui.frame(draw);
  gui.frame(draw);
  ASSERT_TRUE(game.panels().rename_dialog);
  EXPECT_EQ(game.panels().rename_dialog->name, typed.substr(0, 60));
}

TEST_F(Chrome, RenameDialogClosesWhenOwnershipOrTheAreaChanges) {
  PanelAccess::of(game).rename_dialog = RenameDialog{"home", "x"};
  gui.frame(draw);
  EXPECT_TRUE(game.panels().rename_dialog);
  mirror(game).areas["home"].map_owner_id = "them";
  gui.frame(draw);
  EXPECT_FALSE(game.panels().rename_dialog);

  mirror(game).areas["home"].map_owner_id = "me";
  PanelAccess::of(game).rename_dialog = RenameDialog{"home", "x"};
  mirror(game).active_area_id = "elsewhere";
  gui.frame(draw);
  EXPECT_FALSE(game.panels().rename_dialog);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Chrome, FollowingAColonistSwitchesLocallyOrAsksForItsAreaOnce) {
  mirror(game).areas["far"] = test::area_with({named_pawn("ann", "far", "me", "Ann")});
  mirror(game).areas["home"].entities.put("bea", named_pawn("bea", "gone", "me", "Bea"));
  SerializedEntity cy = named_pawn("cy", "home", "me", "Cy");
  cy.position = Position{7, 9, "home"};
  mirror(game).areas["home"].entities.put("cy", std::move(cy));
  mirror(game).my_colonist_ids = {"ann", "bea", "cy"};
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_FALSE(gui.has("population.follow:cy"));  // in the active area: nothing to follow

  gui.click("population.follow:bea", draw);
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("bea"));
  EXPECT_EQ(game.interaction().selection.expected(), std::optional<std::string>("bea"));
  EXPECT_EQ(game.world().active_area_id, "home");  // the view changes when the server sends the area
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GoToArea{"gone"}}));

  (void)game.select_clicked(TileCoord{1, 1}, game.selected_id());
  // A building being placed belongs to the map it was picked on.
  test::reach(game.tools(), mode::PlaceBuilding{"hut", std::nullopt});
  gui.click("population.follow:ann", draw);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  EXPECT_EQ(game.world().active_area_id, "far");
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("ann"));
  EXPECT_FALSE(game.interaction().selection.last_click_tile());
  EXPECT_TRUE(sent().empty());

  // A name in the area in view also brings its colonist into view: the camera centres on the tile.
  mirror(game).active_area_id = "home";
  gui.click("population.row:cy", draw);
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("cy"));
  EXPECT_EQ(game.interaction().camera.centre_of("home"), (std::pair{7.5f, 9.5f}));
  EXPECT_EQ(game.interaction().camera.centre_of("far"), (std::pair{0.0f, 0.0f}));  // untouched
}

// Opened, the rename dialog's field takes the keyboard once: the player can still open a drop-down
// or click the map and use its keys.
TEST_F(Chrome, TheRenameFieldTakesTheKeyboardOnceAndDropDownsStayOpen) {
  mirror(game).areas["home"].map_display_name = "Home";
  PanelAccess::of(game).layout.debug_tools = true;
  for (const char* drop_down : {"stockpile.filter", "goals.template"}) {
    SCOPED_TRACE(drop_down);
    // One window at a time: both open beside the toolbar.
    PanelAccess::of(game).layout.stockpile = drop_down == std::string("stockpile.filter");
    PanelAccess::of(game).layout.goals = !game.panels().layout.stockpile;
    gui.frame(draw);
    PanelAccess::of(game).rename_dialog = RenameDialog{"home", "Home"};
    gui.frame(draw);
    gui.frame(draw);
    EXPECT_TRUE(ui::typing_in_gui());
    gui.click(drop_down, draw);
    for (int i = 0; i < 5; ++i) gui.frame(draw);
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_FALSE(ui::typing_in_gui());
    ImGui::GetIO().MousePos = {600.0f, 900.0f};  // a click on the map closes it
    ImGui::GetIO().MouseDown[0] = true;
    gui.frame(draw);
    ImGui::GetIO().MouseDown[0] = false;
    gui.frame(draw);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_FALSE(ui::typing_in_gui());
    EXPECT_TRUE(game.panels().rename_dialog);
    PanelAccess::of(game).rename_dialog.reset();
    gui.frame(draw);
  }
}

// Names come from the server and from players: ImGui's "##" and "###" in them are text like any other.
TEST_F(Chrome, EveryPanelShowsNamesHoldingIdMarkersWhole) {
  mirror(game).areas["dock"] = test::area_with({named_pawn("ann", "dock", "me", "Ann##B Cole")});
  mirror(game).areas["dock"].map_display_name = "Dock##2";
  mirror(game).my_colonist_ids = {"ann"};
  mirror(game).areas["home"].entities.put("t1", named_pawn("t1", "home", "them", "Tom###B"));
  PanelAccess::of(game).layout.stockpile_area = "dock";
  struct Case {
    bool population, stockpile, selected;
    const char* mark;
    const char* shown;  // spaces draw nothing
  };
  const Case cases[] = {
      {true, false, false, "population.row:ann", "Ann##BCole"},
      {false, true, false, "stockpile.filter", "Dock##2"},
      {false, false, true, "info.title", "Tom###B"},
  };
  for (const Case& c : cases) {
    PanelAccess::of(game).layout.population = c.population;
    PanelAccess::of(game).layout.stockpile = c.stockpile;
    (void)game.select_entity(c.selected ? std::optional<std::string>("t1") : std::nullopt, std::nullopt);
    gui.frame(draw);
    gui.frame(draw);
    EXPECT_EQ(gui.drawn_text(c.mark), c.shown) << c.mark;
  }

  (void)game.select_entity(std::nullopt, std::nullopt);
  PanelAccess::of(game).layout.stockpile = true;
  gui.click("stockpile.filter", draw);
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("stockpile.area:dock"), "Dock##2");
  PanelAccess::of(game).layout.stockpile = false;

  // One window whatever the title says: moved by the player, it stays where it was put.
  (void)game.select_entity("t1", std::nullopt);
  gui.frame(draw);
  ImGui::SetWindowPos("###info_panel", {500.0f, 300.0f});
  mirror(game).areas["home"].entities.put("t2", named_pawn("t2", "home", "them", "Una"));
  (void)game.select_entity("t2", std::nullopt);
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("info.title"), "Una");
  EXPECT_EQ(gui.rect("info.title").min.x, 500.0f);
  EXPECT_EQ(gui.rect("info.title").min.y, 300.0f);
}

// Every window open at once, with the names a colony has: no label that fits the narrowest side
// window's width is broken over lines beside the widgets it stands with.
TEST_F(Chrome, NoLabelBesideWidgetsBreaksOverLines) {
  SerializedEntity ann = named_pawn("ann", "home", "me", "Ann Cole");
  ann.work_preferences = WorkPreferences{{{"Harvest", 2}}};
  ann.skills = Skills{{{"Mine", 250}}};
  mirror(game).areas["home"] = test::area_with({ann});
  mirror(game).areas["home"].map_display_name = "Home";
  mirror(game).active_area_id = "home";
  mirror(game).my_colonist_ids = {"ann"};
  WindowLayout& layout = PanelAccess::of(game).layout;
  layout.population = layout.stockpile = layout.areas = layout.goals = true;
  (void)game.select_entity("ann", std::nullopt);
  for (const InfoTab tab : {InfoTab::Info, InfoTab::Work}) {
    PanelAccess::of(game).info.tab = tab;
    for (int i = 0; i < 3; ++i) gui.frame(draw);
    EXPECT_EQ(gui.labels_broken_within(180.0f), std::vector<std::string>{}) << static_cast<int>(tab);
  }
}

TEST_F(Chrome, GoalsAreAskedForOncePerOpening) {
  PanelAccess::of(game).layout.goals = true;
  gui.frame(draw);
  gui.frame(draw);
  PanelAccess::of(game).layout.goals = false;
  gui.frame(draw);
  PanelAccess::of(game).layout.goals = true;
  gui.frame(draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GetMyFactionGoals{}, msg::GetMyFactionGoals{}}));
}

// The save's confirmation shows under the HUD until its expiry, and the map under it keeps the pointer.
TEST_F(Chrome, ToastShowsUntilItsExpiry) {
  PanelAccess::of(game).toast.show("Save complete", 10.0);
  double now = 10.0;
  const std::function<void()> draw_at = [&] {
    frame_clock = now;
    with_context(ui::toast::draw);
  };
  for (const auto& [at, shown] :
       std::vector<std::pair<double, bool>>{{10.0, true}, {11.99, true}, {10.0 + kToastSeconds, false}}) {
    now = at;
    gui.frame(draw_at);  // an auto-sized window shows from its second frame
    gui.frame(draw_at);
    EXPECT_EQ(gui.has("toast"), shown) << at;
    if (shown) {
      EXPECT_EQ(gui.drawn_text("toast"), "Savecomplete");
      EXPECT_GE(gui.rect("toast").min.y, ui::hud::kHeight);
    }
  }
}

// While a tool is armed, the bottom of the map says what it does and how to leave it.
TEST_F(Chrome, AnArmedToolSaysWhatItDoesAtTheBottomOfTheMap) {
  mirror(game).buildables = std::vector<BuildableInfo>{{"hut", "Hut", {}, 1, 1}};
  const std::pair<InputMode, std::optional<std::string>> cases[] = {
      {mode::Normal{}, std::nullopt},
      {mode::BulkDesignate{DesignationKind::Chop}, "Chop: drag a rectangle, Esc to cancel"},
      {mode::BulkDrag{DesignationKind::Mine, {1, 1}, {2, 2}}, "Mine: drag a rectangle, Esc to cancel"},
      {mode::ZoneArmed{}, "Stockpile zone: drag a rectangle, Esc to cancel"},
      {mode::PlaceBuilding{"hut", std::nullopt}, "Build Hut: click or drag over tiles, Esc to cancel"},
      {mode::PlacePlant{"kale", std::nullopt}, "Plant kale: click or drag over tiles, Esc to cancel"},
      {mode::DebugGoblin{}, "Spawn a goblin: click a tile, Esc to cancel"},
  };
  for (const auto& [mode, hint] : cases) {
    test::reach(game.tools(), mode, ZoneType::Stockpile);
    EXPECT_EQ(ui::tool_hint::text(game), hint);
    gui.frame(draw);
    gui.frame(draw);
    if (!hint) continue;
    ASSERT_TRUE(gui.has("text:" + *hint)) << *hint;
    const ui::ItemRect line = gui.rect("text:" + *hint);
    EXPECT_GT(line.min.y, input.window_height - 60.0f) << *hint;
    EXPECT_LT(line.max.y, input.window_height) << *hint;
  }
}

}  // namespace
}  // namespace qm
