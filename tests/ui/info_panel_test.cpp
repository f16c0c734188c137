// The entity info panel: its texts as pure functions, and the window on a headless GUI.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../client/fixtures.hpp"
#include "app/panel_access.hpp"
#include "panel_harness.hpp"
#include "sync/mirror_access.hpp"
#include "ui/components/entity_summary.hpp"
#include "ui/components/info_panel.hpp"
#include "ui/components/work_controls.hpp"
#include "ui/widgets/destroying_button.hpp"

namespace qm {
namespace {

using namespace ui::info_panel;

// Extreme values shared by the tests of text bounds and the test that fills one entity with them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// An entity with an id and nothing else. Tests add only the components they are about, so a line
// or button that appears can be traced to one of them.
SerializedEntity bare(std::string id = "e1") {
  SerializedEntity e;
  e.id = std::move(id);
  return e;
}

// Sets the one Buildable field that the percentages depend on: progress is measured against
// work_required.
Buildable needing_work(double work_required) {
  Buildable b;
  b.work_required = work_required;
  return b;
}

AreaStep segment(std::string area, std::vector<std::pair<int32_t, int32_t>> steps) {
  return {std::move(area), std::move(steps)};
}

// ---- texts ------------------------------------------------------------------------------------------

using Texts = std::vector<std::string> (*)(const SerializedEntity&, uint64_t);
// These wrappers give every section the same signature, so a table row can name the section it
// checks. Only details and debug use the tick, because only they show times relative to the world
// clock.
std::vector<std::string> info(const SerializedEntity& e, uint64_t) { return info_section(e).lines; }
std::vector<std::string> status(const SerializedEntity& e, uint64_t) { return status_section(e).lines; }
std::vector<std::string> pawn(const SerializedEntity& e, uint64_t) { return pawn_section(e).lines; }
std::vector<std::string> location(const SerializedEntity& e, uint64_t) { return location_section(e).lines; }
std::vector<std::string> carrying(const SerializedEntity& e, uint64_t) { return carrying_section(e).lines; }
std::vector<std::string> details(const SerializedEntity& e, uint64_t tick) { return details_section(e, tick).lines; }
std::vector<std::string> movement(const SerializedEntity& e, uint64_t) { return movement_section(e).lines; }
std::vector<std::string> debug(const SerializedEntity& e, uint64_t tick) { return debug_lines(e, tick); }

// One row: the texts function is run on the entity at world_tick and must return exactly the
// expected lines, in that order. The what string names the row when it fails.
struct TextCase {
  const char* what;
  SerializedEntity entity;
  uint64_t world_tick;
  Texts texts;
  std::vector<std::string> expected;
};

// Builds the rows in code because many of them share an entity and differ only in the section or
// the tick.
std::vector<TextCase> text_cases() {
  std::vector<TextCase> cases;
  // Takes the entity by value, so each row keeps its own copy and the same local can be passed
  // again for the next section.
  auto add = [&](const char* what, SerializedEntity e, uint64_t tick, Texts texts, std::vector<std::string> expected) {
    cases.push_back({what, std::move(e), tick, texts, std::move(expected)});
  };

  SerializedEntity nothing = bare("lone");
  // An absent component gives no line at all, not an empty or zero one. Debug is the exception, as
  // it leads with the id.
  for (Texts t : {info, status, pawn, location, carrying, details, movement}) add("nothing", nothing, 0, t, {});
  add("nothing", nothing, 0, debug, {"ID: lone"});

  // One colonist with many components feeds several sections, which shows that each section picks
  // out only its own lines.
  SerializedEntity colonist = bare();
  colonist.name = Name{"Ada Quill", "Ada", "Quill"};
  colonist.entity_type = EntityType{"Colonist"};
  colonist.owner_id = "p1";
  colonist.pawn = Pawn{41.5, "Hauling logs"};
  colonist.suspended_work_order = SuspendedWorkOrder{7, "no path"};
  colonist.hostile = true;
  colonist.blocking = true;
  colonist.combat_disposition = CombatDisposition::Timid;
  colonist.position = Position{-3, 4, "map_home_map_2"};
  colonist.inventory = Inventory{{"i1", "i2"}, 5};
  add("info", colonist, 0, info, {"Ada Quill", "Type: Colonist", "Owner: p1", "Activity: Hauling logs"});
  add("status", colonist, 0, status, {"Paused: no path", "Hostile", "Blocking", "Disposition: Timid"});
  // Energy is rounded to a whole number, so 41.5 reads 42.
  add("pawn", colonist, 0, pawn, {"Energy: 42"});
  // Both "map_" parts are dropped from the area id, which turns "map_home_map_2" into "home_2".
  add("location", colonist, 0, location, {"Pos: (-3, 4) [home_2]"});
  add("carrying items", colonist, 0, carrying, {"Inventory: 2 / 5 (slots in Debug)"});
  // The inventory lists two item ids but there is no inventory_slots, so Debug can give a count
  // and not the contents.
  add("items and no slots", colonist, 0, debug,
      {"ID: e1", "Inventory items: 2 / capacity 5", "  2 item(s) (no slot breakdown)"});

  // Here the components are present but hold their quiet values. A false flag or an empty activity
  // must read the same as an absent one, while an empty inventory still gets its line.
  SerializedEntity calm = bare();
  calm.pawn = Pawn{0.0, ""};
  calm.hostile = false;
  calm.blocking = false;
  calm.inventory = Inventory{{}, 3};
  // The portal line shows the label alone; the target area and its coordinates stay out of it.
  calm.teleporter = Teleporter{"map_b", 1, 2, "North gate"};
  add("no activity", calm, 0, info, {});
  add("flags off", calm, 0, status, {});
  add("empty inventory", calm, 0, carrying, {"Inventory: 0 / 3 (empty)"});
  add("teleporter", calm, 0, location, {"Portal: North gate"});

  // Every Details line, in order; the Building line may pass 100.
  SerializedEntity all = bare();
  all.entity_type = EntityType{"Workbench"};
  all.edible = Edible{12.6};
  // At tick 1000 this leaves 5199 ticks. Divided by 200 that is 25 whole hours, shown as 1d 1h;
  // the odd 199 ticks are dropped.
  all.perishable = Perishable{1000 + 25 * 200 + 199};
  all.sleepable = Sleepable{1.0};
  all.leisure_item = LeisureItem{0.456};
  all.harvestable = Harvestable{true, 30};
  all.choppable = Choppable{40};
  all.mineable = Mineable{50};
  all.designated = Designated{DesignationKind::Chop, "p1"};
  // 150 of 100 work gives 150%, since the Details line does not stop at 100 as progress_line does.
  all.under_construction = UnderConstruction{150.0, {}};
  all.buildable = needing_work(100.0);
  // 1 of the 3 in plantable gives 33%. The line takes its label from the entity type, as does the
  // Building line.
  all.being_planted = BeingPlanted{1.0, {}};
  all.plantable = Plantable{{}, 3.0};
  // The 2 is shown as the queue count, and a pickup radius of 0 means any stockpile.
  all.workshop = Workshop{"Sawmill", 2, 0};
  all.zone = Zone{ZoneType::Stockpile, 3, 4, false};
  // 5 of 10 gives 50%. The stage is stored from zero and shown from one, so 1 of 3 reads 2/3.
  all.growable = Growable{5.0, 10.0, 1, 3};
  add("every detail", all, 1000, details,
      {"Edible: 13 nutrition", "Spoils in 1d 1h", "Sleepable", "Leisure: quality 0.46", "Harvestable: ready (30w)",
       "Choppable (40 work)", "Mineable (50 work)", "Designated: Chop", "Building: Workbench (150%)",
       "Planting: Workbench (33%)", "Workshop: Sawmill (2q, pickup any stockpile)", "Zone: Stockpile 3x4",
       "Growth: 50% (stage 2/3)"});

  // Names fall back; percentages stay within 0..u32 max; nothing required is 0%; stages do not wrap.
  SerializedEntity odd = bare();
  // The Building line uses the first name, "Hut", and not the full one.
  odd.name = Name{"Hut of Bo", "Hut", ""};
  odd.harvestable = Harvestable{false, 0};
  // 1e300 over 1 is far beyond a 32-bit number, so the percentage is held at 4294967295 before it
  // is converted.
  odd.under_construction = UnderConstruction{1e300, {}};
  odd.buildable = needing_work(1.0);
  odd.workshop = Workshop{"Kiln", kU32Max, 7};
  // NaN growth counts as 0%. Adding one to the largest 32-bit stage must happen in a wider type:
  // the label reads 4294967296, where 32-bit arithmetic would wrap to 0.
  odd.growable = Growable{kNaN, 10.0, kU32Max, kU32Max};
  add("fallbacks and bounds", odd, 0, details,
      {"Harvestable: not ready (0w)", "Building: Hut (4294967295%)", "Workshop: Kiln (4294967295q, pickup r=7)",
       "Growth: 0% (stage 4294967296/4294967295)"});
  // With neither name nor type the labels fall back to "Building" and "Plant". The three
  // percentages reach 0 in different ways: negative work, nothing required, and infinity over
  // infinity, which is NaN.
  SerializedEntity nameless_site = bare();
  nameless_site.under_construction = UnderConstruction{-5.0, {}};
  nameless_site.buildable = needing_work(10.0);
  nameless_site.being_planted = BeingPlanted{5.0, {}};
  nameless_site.plantable = Plantable{{}, 0.0};
  nameless_site.growable = Growable{kInf, kInf, 0, 1};
  add("nameless sites", nameless_site, 0, details,
      {"Building: Building (0%)", "Planting: Plant (0%)", "Growth: 0% (stage 1/1)"});

  // 200 ticks an hour; once expired the time left is 0.
  SerializedEntity berries = bare();
  // Expiry at 1199 sits on the edge of an hour: 199 ticks are left at tick 1000 and 200 at tick
  // 999. At tick 5000 it has passed, and a plain unsigned subtraction would wrap to a huge time
  // instead of "<1h".
  berries.perishable = Perishable{1199};
  add("under an hour", berries, 1000, details, {"Spoils in <1h"});
  add("an hour", berries, 999, details, {"Spoils in 1h"});
  add("expired", berries, 5000, details, {"Spoils in <1h"});
  add("expired, debug", berries, 5000, debug, {"ID: e1", "Perishable: expires_at_tick=1199 (world_tick=5000)"});

  SerializedEntity bag = bare();
  bag.inventory = Inventory{{"a", "b", "c"}, 10};
  // The maximum stack decides whether a count is shown: Log holds at most 1 and shows none, while
  // Stone shows 1 / 5. Berry has 9600 ticks left, which is 48 hours and reads 2d with no hours
  // part. Stone expired long ago and reads <1h beside its raw tick.
  bag.inventory_slots = std::vector<InventorySlotSnapshot>{
      {"a", EntityType{"Log"}, 1, 1, std::nullopt},
      {"b", EntityType{"Berry"}, 3, 10, 1000 + 48 * 200},
      {"c", EntityType{"Stone"}, 1, 5, 10},
  };
  bag.item_stack = ItemStack{3, 10};
  add("slots", bag, 1000, debug,
      {"ID: e1", "Inventory items: 3 / capacity 10", "  \u2022 Log",
       "  \u2022 Berry (3 / 10) [2d to spoil] [expires_tick=10600]",
       "  \u2022 Stone (1 / 5) [<1h to spoil] [expires_tick=10]", "Stack: count=3 max=10"});

  // A walk goes on across segments, skipping empty ones; indices past the lists leave nothing.
  auto walker = [](uint64_t seg, uint64_t step) {
    // The path has two tiles, then an empty segment, then one tile. The indices point at the next
    // tile to walk, not the last one reached.
    SerializedEntity e = bare("w");
    e.move_path =
        MovePath{{segment("map_a", {{1, 2}, {3, 4}}), segment("map_b", {}), segment("map_map_c", {{5, 6}})}, seg, step};
    return e;
  };
  // Tile (3, 4) and the one in the third segment remain, so the count is 2 across segments.
  add("mid segment", walker(0, 1), 0, movement, {"Path: 2 step(s)", "Next tile: (3, 4) [a]"});
  add("segment used up", walker(0, 2), 0, movement, {"Path: 1 step(s)", "Next tile: (5, 6) [c]"});
  // A step index beyond its segment acts like a used-up segment: the walk goes on at the next one
  // that has tiles. An index this large also shows that adding to it does not wrap.
  add("step past the end", walker(0, kU64Max), 0, movement, {"Path: 1 step(s)", "Next tile: (5, 6) [c]"});
  // With nothing left, the "Next tile" line is absent and only the zero count remains.
  add("segments exhausted", walker(2, 1), 0, movement, {"Path: 0 step(s)"});
  add("segment past the end", walker(kU64Max, 0), 0, movement, {"Path: 0 step(s)"});
  // Debug adds the segment count and the raw indices. Index 1 is the empty segment, yet the next
  // tile is already found in the third.
  add("path, debug", walker(1, 0), 0, debug,
      {"ID: w", "Path: 1 step(s), 3 segment(s), seg_idx=1, step_idx=0", "Next tile: (5, 6) [c]"});
  return cases;
}

TEST(InfoPanelTexts, EverySectionLine) {
  for (const TextCase& c : text_cases()) {
    EXPECT_EQ(c.texts(c.entity, c.world_tick), c.expected) << c.what;
  }
}

// Only pawn and position are set, so the summary holds two headings. The sections without lines
// must leave no bare heading behind, and an entity with only an id gives an empty summary.
TEST(InfoPanelTexts, SectionsBecomeAHeadingAndLinesAndEmptyOnesVanish) {
  SerializedEntity e = bare();
  e.pawn = Pawn{3.0, ""};
  e.position = Position{1, 2, "map_x"};
  const std::vector<SummaryEntry> expected{Heading{"Pawn"}, Line{"Energy: 3"}, Heading{"Location"},
                                           Line{"Pos: (1, 2) [x]"}};
  EXPECT_EQ(condition_summary(e, 0), expected);
  EXPECT_TRUE(info_summary(bare()).empty());
  EXPECT_TRUE(condition_summary(bare(), 0).empty());
}

TEST(InfoPanelTexts, TitleFallsBackFromFirstNameToTypeToSelection) {
  SerializedEntity e = bare();
  EXPECT_EQ(window_title(e), "Selection");
  // Each step adds a better source and keeps the earlier one, so the test shows which wins and not
  // only that each works.
  e.entity_type = EntityType{"Tree"};
  EXPECT_EQ(window_title(e), "Tree");
  e.name = Name{"Ada Quill", "Ada", "Quill"};
  EXPECT_EQ(window_title(e), "Ada");
}

// The bars keep their own order, whatever order the components were set in, and an absent need
// such as tiredness has no bar. Hunger is 30 / 120 = 0.25 and mood is measured against 100. A
// maximum of 0 gives an empty bar instead of a division by zero, though its text still shows 5 /
// 0.
TEST(InfoPanelTexts, NeedsBars) {
  SerializedEntity e = bare();
  e.vitality = Vitality{5.0, 0.0};
  e.mood = Mood{50.0};
  e.hunger = Hunger{30.0, 120.0};
  const std::vector<NeedsBar> expected{
      {"Hunger", 0.25f, "30 / 120"}, {"Mood", 0.5f, "50 / 100"}, {"Vitality", 0.0f, "5 / 0"}};
  EXPECT_EQ(needs_bars(e), expected);
}

// A NaN amount done counts as 0%, but a required amount of 0 or NaN gives no line at all, as there
// is nothing to measure against. Materials with a count of 0 are left out of the needs list.
TEST(InfoPanelTexts, ProgressBlocksStopAtAHundredAndListOnlyMissingMaterials) {
  EXPECT_EQ(progress_line("Build progress:", 150.0, 100.0), "Build progress: 100%");
  EXPECT_EQ(progress_line("Plant progress:", 1.0, 3.0), "Plant progress: 33%");
  EXPECT_EQ(progress_line("Crafting:", kNaN, 3.0), "Crafting: 0%");
  EXPECT_EQ(progress_line("Crafting:", 1.0, 0.0), std::nullopt);
  EXPECT_EQ(progress_line("Crafting:", 1.0, kNaN), std::nullopt);

  EXPECT_EQ(needs_lines({{EntityType{"Log"}, 4}, {EntityType{"Stone"}, 0}, {EntityType{"Rope"}, kU32Max}}),
            (std::vector<std::string>{"  4x Log", "  4294967295x Rope"}));
  EXPECT_TRUE(needs_lines({{EntityType{"Log"}, 0}}).empty());
  EXPECT_EQ(pickup_line(0), "Pickup: any stockpile");
  EXPECT_EQ(pickup_line(3), "Pickup radius: 3");
}

// Only the front of the queue matters for the inputs. With "plank" there, Log has 1 of 2 and Nail,
// absent from the delivered list, reads 0/5. The queue label shows recipe ids, not their names.
TEST(InfoPanelTexts, QueueAndInputsOfItsFirstRecipe) {
  const std::vector<RecipeInfo> recipes{
      {"plank", "Plank", {{EntityType{"Log"}, 2}, {EntityType{"Nail"}, 5}}, {{EntityType{"Plank"}, 1}}, 10.0}};
  WorkshopState state;
  EXPECT_EQ(queue_label(state), std::nullopt);
  EXPECT_EQ(inputs_delivered_lines(state, recipes), std::nullopt);

  state.queue = {"plank", "chair"};
  state.craft_inputs_delivered = {{EntityType{"Log"}, 1}};
  EXPECT_EQ(queue_label(state), "Queue:\nplank\nchair");
  EXPECT_EQ(inputs_delivered_lines(state, recipes), (std::vector<std::string>{"  Log: 1/2", "  Nail: 0/5"}));
  // "chair" is not among the known recipes, so its inputs cannot be listed and the result is
  // nullopt, the same as for an empty queue.
  state.queue = {"chair"};
  EXPECT_EQ(inputs_delivered_lines(state, recipes), std::nullopt);
}

// Checks which controls an entity offers, given its components, its owner and whether there are
// recipes. Flags not named in an expected value keep their default of false.
TEST(InfoPanelTexts, ActionFlags) {
  SerializedEntity colonist = bare();
  colonist.owner_id = "me";
  colonist.work_preferences = WorkPreferences{};
  colonist.suspended_work_order = SuspendedWorkOrder{};
  SerializedEntity workshop = bare();
  workshop.owner_id = "me";
  workshop.workshop = Workshop{};
  workshop.workshop_state = WorkshopState{};
  workshop.zone = Zone{};
  workshop.under_construction = UnderConstruction{};
  workshop.being_planted = BeingPlanted{};
  workshop.portal_link = PortalLink{};
  SerializedEntity tree = bare();
  tree.choppable = Choppable{10};

  // Takes a copy and changes only the owner, so a pair of rows differs in nothing but ownership.
  const auto own = [](SerializedEntity e, std::optional<std::string> owner) {
    e.owner_id = std::move(owner);
    return e;
  };
  struct Case {
    const char* what;
    SerializedEntity e;
    bool recipes;
    ActionFlags expected;
  };
  // Crafting and the portal are offered whoever owns the entity, and crafting also needs recipes.
  // Leisure is open for the player's own entities and for those of nobody. The other flags seen
  // here need the player to be the owner.
  const Case cases[] = {
      {"own colonist", colonist, false, {.work_tab = true, .leisure = true, .resume_work = true}},
      {"their colonist", own(colonist, "them"), false, {}},
      {"own workshop",
       workshop,
       true,
       {.pickup_radius = true,
        .remove_zone = true,
        .leisure = true,
        .construction = true,
        .planting = true,
        .crafting = true,
        .portal = true}},
      {"own workshop, no recipes",
       workshop,
       false,
       {.pickup_radius = true,
        .remove_zone = true,
        .leisure = true,
        .construction = true,
        .planting = true,
        .portal = true}},
      {"their workshop", own(workshop, "them"), true, {.crafting = true, .portal = true}},
      {"tree of nobody", tree, false, {.leisure = true}},
  };
  for (const Case& c : cases) EXPECT_EQ(action_flags(c.e, "me", c.recipes), c.expected) << c.what;
}

// ---- the window -------------------------------------------------------------------------------------

struct InfoPanel : test::PanelHarness {
  std::function<void()> draw = drawing(ui::info_panel::draw);
  InfoPanel() {
    mirror(game).my_player_id = "me";
    mirror(game).active_area_id = "map_home";
    mirror(game).areas["map_home"] = test::area_with({});
  }
  // Selects `e`, with the lists the server sent for it as the test set them: a selection's lists
  // arrive after it.
  void put(SerializedEntity e) {
    // The recipes are saved before the selection changes and put back after it, so a test can set
    // them once and call put() as often as it likes.
    auto recipes = game.world().recipes;
    (void)game.select_entity(e.id, std::nullopt);
    mirror(game).recipes = std::move(recipes);
    // An entity without a position is placed in the active area, so tests that do not care about
    // location need not set one.
    if (!e.position) e.position = Position{1, 1, "map_home"};
    mirror(game).areas["map_home"].entities.put(e.id, std::move(e));
  }
  // ImGui hashes only the part from "###" on, so the window is found whatever title stands before
  // it. The result is null until the window has first been drawn.
  static ImGuiWindow* window() { return ImGui::FindWindowByName("###info_panel"); }
  // Every glyph the last frame drew inside the panel's window, spaces left out.
  std::string window_text() {
    // drawn_text reads by item rectangle, so the window's present rectangle is entered as an item
    // of its own. It is overwritten on every call because the window may have moved or changed
    // size. Expected strings must be written without spaces.
    ImGuiWindow* w = window();
    if (!w) return {};
    ui::item_log()->rects.insert_or_assign("test.window",
                                           ui::ItemRect{w->Pos, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}});
    return gui.drawn_text("test.window");
  }
};

// Two different cases draw nothing: no selection at all, and a selected id with no entity behind
// it.
TEST_F(InfoPanel, NothingWithoutASelectionThatExists) {
  gui.frame(draw);
  (void)game.select_entity("ghost", std::nullopt);
  gui.frame(draw);
  EXPECT_FALSE(gui.has("info.tab.Info"));
  EXPECT_TRUE(sent().empty());
}

TEST_F(InfoPanel, PlacedAtTheTopRightTitledSelectionWithoutNameOrType) {
  put(bare());
  gui.frame(draw);
  gui.frame(draw);
  // The text starts with the title and then the tabs. There is no Work tab between Info and Debug,
  // because this entity has no work preferences.
  EXPECT_EQ(window_text().rfind("SelectionInfoDebug", 0), 0u) << window_text();
  ImGuiWindow* w = window();
  ASSERT_NE(w, nullptr);
  // The left edge is at 970 and the width is 220, so the panel ends at 1190, ten short of 1200.
  EXPECT_EQ(w->Pos.x, 1200.0f - 230.0f);
  EXPECT_EQ(w->Pos.y, 40.0f);
  EXPECT_EQ(w->Size.x, 220.0f);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);

  // Moved by the player, it stays there when the next entity is shown.
  ImGui::SetWindowPos("###info_panel", {100.0f, 300.0f});
  SerializedEntity tree = bare("tree");
  tree.entity_type = EntityType{"Tree"};
  put(std::move(tree));
  gui.frame(draw);
  // The title has changed from "Selection" to "Tree". ImGui keeps a window's position by its id,
  // so the position survives only if the id does not depend on the title.
  EXPECT_EQ(window_text().rfind("TreeInfoDebug", 0), 0u) << window_text();
  EXPECT_EQ(window()->Pos.x, 100.0f);
  EXPECT_EQ(window()->Pos.y, 300.0f);
}

// Each entity carries just enough for its button to show, so the loop checks both that the button
// is there and that it sends exactly the listed message.
TEST_F(InfoPanel, EachButtonSendsOneMessageWithTheEntityId) {
  mirror(game).recipes = std::vector<RecipeInfo>{{"plank", "Saw planks", {}, {}, 5.0}, {"chair", "Chair", {}, {}, 5.0}};

  SerializedEntity zone = bare("zone");
  zone.owner_id = "me";
  zone.zone = Zone{ZoneType::Haul, 2, 2, false};
  SerializedEntity bench = bare("bench");
  bench.owner_id = "me";
  bench.leisure_item = LeisureItem{0.5};
  // Without an owner the tree can still be tagged for leisure. The bench already has a leisure
  // item, so its button is the opposite one.
  SerializedEntity tree = bare("tree");  // nobody's
  tree.choppable = Choppable{10};
  SerializedEntity worker = bare("worker");
  worker.owner_id = "me";
  worker.suspended_work_order = SuspendedWorkOrder{1, "blocked"};
  SerializedEntity site = bare("site");
  site.owner_id = "me";
  site.under_construction = UnderConstruction{1.0, {{EntityType{"Log"}, 2}}};
  site.buildable = needing_work(4.0);
  SerializedEntity sapling = bare("sapling");
  sapling.owner_id = "me";
  sapling.being_planted = BeingPlanted{0.0, {}};
  SerializedEntity mill = bare("mill");
  // The mill has no owner, since queueing a recipe does not depend on one.
  mill.workshop = Workshop{"Sawmill", 0, 0};
  mill.workshop_state = WorkshopState{};

  const std::tuple<SerializedEntity, const char*, ClientMessage> cases[] = {
      {zone, "info.remove_zone", msg::RemoveZone{"zone"}},
      {bench, "info.untag_leisure", msg::UntagLeisure{"bench"}},
      {tree, "info.tag_leisure", msg::TagLeisure{"tree", std::nullopt}},
      {worker, "info.resume_work", msg::ResumeSuspendedWork{"worker"}},
      {site, "info.cancel_construction", msg::CancelConstruction{"site"}},
      {sapling, "info.cancel_planting", msg::CancelPlanting{"sapling"}},
      {mill, "info.recipe:chair", msg::QueueRecipe{"mill", "chair"}},
  };
  for (const auto& [entity, button, message] : cases) {
    put(entity);
    gui.frame(draw);  // the window takes a frame to fit what it shows
    // Starts after the frame above, so the captured log holds only what the click itself writes.
    test::StderrCapture err;
    gui.click(button, draw);
    // sent() hands over the messages gathered since it was last called, so a stray message from an
    // earlier round would make this comparison fail.
    EXPECT_EQ(sent(), std::vector<ClientMessage>{message}) << button;
    const std::string log = err.text();
    if (std::holds_alternative<msg::QueueRecipe>(message)) {
      EXPECT_EQ(log, "[ui] Queue recipe: chair\n");
    }
  }
}

// The crafting line comes with the work: below the recipe buttons, it moves none of them between the
// player's aim and click.
TEST_F(InfoPanel, RecipeButtonsStayPutWhenCraftingStarts) {
  mirror(game).recipes = std::vector<RecipeInfo>{{"a", "Saw planks", {}, {}, 5.0}, {"b", "Cut stone", {}, {}, 5.0}};
  SerializedEntity mill = bare("mill");
  mill.workshop = Workshop{"Sawmill", 0, 0};
  mill.workshop_state = WorkshopState{};
  put(mill);
  gui.frame(draw);
  gui.frame(draw);
  // These rectangles are taken while the queue is empty and serve as the reference for the layout
  // after work has begun.
  const ui::ItemRect first = gui.rect("info.recipe:a");
  const ui::ItemRect second = gui.rect("info.recipe:b");
  // One queued recipe with 0 of 5 work done is enough for the crafting line, which then reads 0%.
  mill.workshop_state = WorkshopState{{"a"}, 0.0, 5.0, {}};
  put(mill);
  gui.frame(draw);
  // Stops the test if the crafting line is missing, as unmoved buttons would then prove nothing.
  ASSERT_TRUE(gui.has("text:Crafting: 0%"));
  EXPECT_EQ(gui.rect("info.recipe:a").min.y, first.min.y);
  EXPECT_EQ(gui.rect("info.recipe:b").min.y, second.min.y);
  EXPECT_GT(gui.rect("text:Crafting: 0%").min.y, second.max.y);
}

// A Debug line longer than the panel is wide shows whole inside it, wrapped, as do the panel's own
// lines; none is cut at the window's edge.
TEST_F(InfoPanel, LongLinesShowWholeInsideTheWindow) {
  SerializedEntity pawn = bare("p");
  pawn.pawn = Pawn{1.0, ""};
  // The largest capacity and path indices give the longest numbers these lines can hold.
  pawn.inventory = Inventory{{}, 4294967295u};
  pawn.move_path = MovePath{{AreaStep{"map_home", {{1, 2}}}}, 18446744073709551615u, 18446744073709551615u};
  put(pawn);
  PanelAccess::of(game).info.tab = InfoTab::Debug;
  gui.frame(draw);
  gui.frame(draw);
  const std::string shown = window_text();
  for (const std::string& line : debug_lines(pawn, 0)) {
    // The window text comes without spaces, so they are removed here too. Line breaks from
    // wrapping then do not matter, but a glyph cut off at the edge does.
    std::string glyphs = line;
    std::erase(glyphs, ' ');
    EXPECT_NE(shown.find(glyphs), std::string::npos) << line << "\nshown: " << shown;
  }
  EXPECT_LT(gui.rect("text:Inventory items: 0 / capacity 4294967295").max.x, window()->Pos.x + window()->Size.x);
}

// A recipe's name is the server's text: "##" in it is not ImGui's id separator, and two recipes of
// one name are two buttons.
TEST_F(InfoPanel, RecipeButtonsShowTheServersNamesWhole) {
  // The two recipes differ only in id, so the click on "b" must queue "b". If the buttons took
  // their ImGui id from the name, they would clash.
  mirror(game).recipes = std::vector<RecipeInfo>{{"a", "Saw##planks", {}, {}, 5.0}, {"b", "Saw##planks", {}, {}, 5.0}};
  SerializedEntity mill = bare("mill");
  mill.workshop = Workshop{"Sawmill", 0, 0};
  mill.workshop_state = WorkshopState{};
  put(std::move(mill));
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("info.recipe:a"), "Saw##planks");
  gui.click("info.recipe:b", draw);
  const std::vector<ClientMessage> queued{msg::QueueRecipe{"mill", "b"}};
  EXPECT_EQ(sent(), queued);
}

// The Building line in Details is plain information and shows for everyone, uncapped at 150%. The
// progress block and its cancel button belong to the owner.
TEST_F(InfoPanel, AnotherPlayersSiteShowsItsDetailButNoProgressOrCancel) {
  SerializedEntity site = bare("site");
  site.owner_id = "them";
  site.entity_type = EntityType{"Hut"};
  site.under_construction = UnderConstruction{150.0, {}};
  site.buildable = needing_work(100.0);
  put(site);
  gui.frame(draw);
  gui.frame(draw);
  std::string text = window_text();
  EXPECT_NE(text.find("Building:Hut(150%)"), std::string::npos) << text;
  EXPECT_EQ(text.find("progress"), std::string::npos) << text;
  EXPECT_FALSE(gui.has("info.cancel_construction"));

  site.owner_id = "me";
  put(site);
  gui.frame(draw);
  gui.frame(draw);
  text = window_text();
  // The same 150 of 100 work reads 100% here, because progress_line is capped. The list of missing
  // materials is empty, so the block says that all are delivered.
  EXPECT_NE(text.find("Buildprogress:100%"), std::string::npos) << text;
  EXPECT_NE(text.find("Allmaterialsdelivered"), std::string::npos) << text;
  EXPECT_TRUE(gui.has("info.cancel_construction"));
}

TEST_F(InfoPanel, WorkTabOnlyForOwnColonistsAndFallsBackToInfo) {
  SerializedEntity theirs = bare("theirs");
  theirs.owner_id = "them";
  theirs.work_preferences = WorkPreferences{};
  put(theirs);
  // Leaves the tab on Work, as if an own colonist had been shown before. Drawing an entity without
  // that tab must write Info back into the panel state, not merely draw Info.
  PanelAccess::of(game).info.tab = InfoTab::Work;
  gui.frame(draw);
  EXPECT_FALSE(gui.has("info.tab.Work"));
  EXPECT_EQ(game.panels().info.tab, InfoTab::Info);

  SerializedEntity mine = bare("mine");
  mine.owner_id = "me";
  mine.work_preferences = WorkPreferences{};
  put(mine);
  gui.click("info.tab.Work", draw);
  EXPECT_EQ(game.panels().info.tab, InfoTab::Work);
  gui.click("info.tab.Debug", draw);
  EXPECT_EQ(game.panels().info.tab, InfoTab::Debug);
  gui.frame(draw);
  EXPECT_NE(window_text().find("ID:mine"), std::string::npos);
  // Changing tabs is a local matter and sends nothing to the server.
  EXPECT_TRUE(sent().empty());
}

// "Resume work" goes once the server resumes the work, and the panel is laid out anew: a second click
// at the spot of the first cancels nothing, whatever has come to stand there.
TEST_F(InfoPanel, ASecondClickWhereResumeWorkWasCancelsNothing) {
  // Both calls must run in every frame of this test, clicks and plain frames alike, with
  // watch_clicks ahead of the panel.
  const std::function<void()> chrome = [this] {
    ui::watch_clicks();
    draw();
  };
  SerializedEntity house = bare("house");
  house.owner_id = "me";
  house.suspended_work_order = SuspendedWorkOrder{3, "no path"};
  // Gives the house a Cancel Construction button as well, which is the one that could move up when
  // "Resume work" goes.
  house.under_construction = UnderConstruction{1.0, {}};
  house.buildable = needing_work(4.0);
  put(house);
  gui.click("info.resume_work", chrome);
  EXPECT_EQ(sent(), std::vector<ClientMessage>{msg::ResumeSuspendedWork{"house"}});
  // The pointer stays where the click left it, so this is where a hurried second click would land.
  const ImVec2 spot = ImGui::GetIO().MousePos;
  house.suspended_work_order.reset();
  put(house);
  gui.frame(chrome);
  gui.frame(chrome);
  EXPECT_FALSE(gui.has("info.resume_work"));
  const ui::ItemRect cancel = gui.rect("info.cancel_construction");
  // The lower bounds are inclusive and the upper ones exclusive, so a pointer exactly on the right
  // or bottom edge counts as outside.
  EXPECT_FALSE(cancel.min.x <= spot.x && spot.x < cancel.max.x && cancel.min.y <= spot.y && spot.y < cancel.max.y)
      << "Cancel Construction came to stand under the pointer";
  // Presses and releases by hand, in separate frames, because gui.click aims at a named item and
  // this click has to land wherever the pointer already is.
  ImGui::GetIO().MouseDown[0] = true;
  gui.frame(chrome);
  ImGui::GetIO().MouseDown[0] = false;
  gui.frame(chrome);
  EXPECT_TRUE(sent().empty());
}

// Each work kind stands on one line, level with its own cells: a label beside widgets is never
// wrapped at its table column's edge, which once broke "Harvest" one letter to a line.
TEST_F(InfoPanel, WorkTabRowsReadAcrossOneLineEach) {
  SerializedEntity mine = bare("mine");
  mine.owner_id = "me";
  // Only Harvest has a preference and only Chop has experience, so the loop below also covers work
  // kinds with neither.
  mine.work_preferences = WorkPreferences{{{"Harvest", 3}}};
  mine.skills = Skills{{{"Chop", 2 * ui::work_controls::kXpPerSkillLevel}}};
  put(mine);
  PanelAccess::of(game).info.tab = InfoTab::Work;
  for (int i = 0; i < 3; ++i) gui.frame(draw);  // fixed-fit columns settle on what they held the frame before

  EXPECT_EQ(gui.labels_broken_within(window()->ContentRegionRect.GetWidth()), std::vector<std::string>{});
  for (const std::string_view kind : kWorkKinds) {
    const std::string name(kind);
    const ui::ItemRect label = gui.rect("recipe.skill:" + name);
    const ui::ItemRect first_cell = gui.rect(fmt::format("recipe.preference:{}:0", kind));
    // One and a half font heights leaves room for a single line but not for two, so a wrapped
    // label fails here.
    EXPECT_LT(label.max.y - label.min.y, ImGui::GetFontSize() * 1.5f) << kind;
    EXPECT_LT(label.max.x, first_cell.min.x) << kind;
    EXPECT_EQ(gui.drawn_text("recipe.skill:" + name), name);
    EXPECT_EQ(gui.drawn_text(fmt::format("recipe.preference:{}:0", kind)), "0");
  }
}

// The triangles of the window's drawing that show, after clipping, anywhere outside the window.
int visible_outside(const ImGuiWindow& w) {
  ImRect frame = w.Rect();
  // Allows one pixel on each side: for a window from 970 to 1190, anything between 969 and 1191
  // passes.
  frame.Expand(1.0f);
  const ImDrawList& list = *w.DrawList;
  int outside = 0;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const ImRect clip(cmd.ClipRect);
    for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
      // Starts inside out, so the first vertex added sets both corners.
      ImRect shown(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
      for (unsigned k = 0; k < 3; ++k) {
        // Indices are relative to the command, so both its vertex and its index offset must be
        // added to reach the right vertex.
        shown.Add(
            list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])]
                .pos);
      }
      // Clamps both corners into the clip rectangle. A box wholly outside it shrinks to zero width
      // or height and is skipped by the size check that follows.
      shown.ClipWithFull(clip);
      if (shown.GetWidth() > 0.0f && shown.GetHeight() > 0.0f && !frame.Contains(shown)) ++outside;
    }
  }
  return outside;
}

// Everything at once, at its extremes: no crash, and nothing drawn outside the window, on every tab.
TEST_F(InfoPanel, HostileEntityOnEveryTab) {
  const std::string long_text(300, 'W');
  SerializedEntity e = bare(long_text);
  e.owner_id = "me";
  // "%s%n" would be read as directives if the name were ever used as a format string, and "##"
  // would cut it short if it were used as a plain ImGui label.
  e.name = Name{long_text, long_text + "%s%n##", long_text};
  e.entity_type = EntityType{long_text};
  e.pawn = Pawn{kNaN, long_text};
  e.hunger = Hunger{kInf, 0.0};
  e.tiredness = Tiredness{-kInf, kNaN};
  e.mood = Mood{kNaN};
  // The quotient of these two overflows to infinity, although both are finite.
  e.vitality = Vitality{1e308, 1e-308};
  e.edible = Edible{kInf};
  e.perishable = Perishable{kU64Max};
  e.leisure_item = LeisureItem{kNaN};
  e.harvestable = Harvestable{true, kU32Max};
  // Ten thousand items and as many slots put far more lines into Debug than the window has room
  // for.
  e.inventory = Inventory{std::vector<std::string>(10000, "i"), kU32Max};
  e.inventory_slots = std::vector<InventorySlotSnapshot>(
      10000, InventorySlotSnapshot{"i", EntityType{long_text}, kU32Max, kU32Max, kU64Max});
  e.under_construction = UnderConstruction{kInf, Requirements(1000, {EntityType{long_text}, kU32Max})};
  e.buildable = needing_work(kNaN);
  e.being_planted = BeingPlanted{kNaN, Requirements(1000, {EntityType{long_text}, 1})};
  e.plantable = Plantable{{}, kInf};
  e.workshop = Workshop{long_text, kU32Max, kU32Max};
  e.workshop_state = WorkshopState{std::vector<std::string>(1000, "r0"), kInf, kNaN, {}};
  e.zone = Zone{ZoneType::Forestry, kU32Max, kU32Max, true};
  e.growable = Growable{kInf, kNaN, kU32Max, 0};
  e.work_preferences = WorkPreferences{{{long_text, kU32Max}}};
  e.skills = Skills{{{"Chop", kU32Max}}};
  // The second area id is nothing but the prefix, so stripping it leaves an empty name. Both
  // indices lie past the end of their lists.
  e.move_path = MovePath{{segment(long_text, {}), segment("map_", {{INT32_MIN, INT32_MAX}})}, kU64Max, kU64Max};
  e.suspended_work_order = SuspendedWorkOrder{kU64Max, long_text};
  // A bare number cast to the enum, so the text for the disposition has to cope with whatever
  // value arrives.
  e.combat_disposition = static_cast<CombatDisposition>(200);
  e.portal_link = PortalLink{true};
  e.teleporter = Teleporter{long_text, 0, 0, long_text};
  put(std::move(e));
  // All thousand recipes share the id "r0", which is also at the front of the queue. The lookup
  // therefore finds a match, and the first recipe carries a thousand inputs.
  std::vector<RecipeInfo> recipes(1000, RecipeInfo{"r0", long_text, {}, {}, kNaN});
  recipes[0].inputs.assign(1000, RecipeItemLine{EntityType{long_text}, kU32Max, kU32Max, kU32Max, kU32Max, 0});
  mirror(game).recipes = std::move(recipes);
  // Equals the expiry tick set above, so the time left is 0 at the very top of the range.
  mirror(game).world_tick = kU64Max;

  // The entity belongs to the player and has work preferences, so the Work tab exists and no tab
  // falls back to Info; the last check in the loop relies on this.
  for (const InfoTab tab : {InfoTab::Info, InfoTab::Work, InfoTab::Debug}) {
    PanelAccess::of(game).info.tab = tab;
    // The second frame lets the window settle on the size of the new tab's content before it is
    // measured.
    gui.frame(draw);
    gui.frame(draw);
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    // Content of any length must leave the width at 220 and keep the bottom edge within 1200.
    EXPECT_EQ(w->Size.x, 220.0f);
    EXPECT_LE(w->Pos.y + w->Size.y, 1200.0f);
    EXPECT_EQ(visible_outside(*w), 0) << static_cast<int>(tab);
    EXPECT_EQ(game.panels().info.tab, tab);
  }
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace qm
