// The flyout's zones and orders sections on a headless GUI: their rows, what each click arms, the
// replanting choice and the cancel buttons.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/panel_access.hpp"
#include "panel_harness.hpp"
#include "state/tools.hpp"
#include "tool_steps.hpp"
#include "ui/components/order_sections.hpp"

namespace qm {
namespace {

namespace sections = ui::order_sections;

// The sections live inside the flyout's window, which fits its content.
void in_flyout(ui::PanelContext& c, void (*section)(ui::PanelContext&)) {
  // The position applies only to the next Begin, so it must come first. AlwaysAutoResize fits the
  // window to content measured in an earlier frame, which is why some tests draw an extra frame
  // before they look.
  ImGui::SetNextWindowPos({154.0f, 38.0f});
  ImGui::Begin("flyout", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize);
  section(c);
  // ImGui wants End after every Begin, whatever Begin returned, so the section is drawn without
  // testing the result.
  ImGui::End();
}
void zones_window(ui::PanelContext& c) { in_flyout(c, sections::draw_zones); }
void orders_window(ui::PanelContext& c) { in_flyout(c, sections::draw_orders); }

// The expected rows are written out here and compared by index, so reordering a tool table fails
// this test just as a changed key, cell, type or hover text does.
TEST(OrderSectionRows, KeysCellsToolsAndHoverTexts) {
  struct Zone {
    const char* key;
    uint32_t cx, cy;
    ZoneType type;
    const char* hover;
  };
  const Zone zones[] = {
      {"fly:zone:harvest", 1, 30, ZoneType::Harvest, "Harvest zone"},
      {"fly:zone:haul", 2, 30, ZoneType::Haul, "Haul zone"},
      {"fly:zone:stockpile", 0, 30, ZoneType::Stockpile, "Stockpile zone"},
      {"fly:zone:forestry", 2, 31, ZoneType::Forestry, "Forestry zone (chop + haul; optional replant)"},
  };
  // This must be an ASSERT: the loop indexes kZoneTools by the size of the expected table, and a
  // shorter table would be read past its end.
  ASSERT_EQ(kZoneTools.size(), std::size(zones));
  for (size_t i = 0; i < std::size(zones); ++i) {
    const ZoneTool& b = kZoneTools[i];
    EXPECT_EQ(b.mark, zones[i].key);
    EXPECT_EQ(std::pair(b.cell_x, b.cell_y), std::pair(zones[i].cx, zones[i].cy)) << b.mark;
    EXPECT_EQ(b.type, zones[i].type) << b.mark;
    EXPECT_EQ(b.hover, zones[i].hover);
  }
  struct Order {
    const char* key;
    uint32_t cx, cy;
    DesignationKind kind;
    const char* hover;
  };
  // The chop order uses cell (2, 31), the same as the forestry zone above, so a cell does not
  // identify a button; the key does.
  const Order orders[] = {
      {"fly:order:harvest", 3, 31, DesignationKind::Harvest, "Drag rectangle to designate plants"},
      {"fly:order:haul", 1, 31, DesignationKind::Haul, "Drag rectangle to designate ground haulables"},
      {"fly:order:chop", 2, 31, DesignationKind::Chop, "Drag rectangle to mark trees to chop"},
      {"fly:order:mine", 4, 31, DesignationKind::Mine, "Drag rectangle to mark rocks to mine"},
  };
  ASSERT_EQ(kDesignationTools.size(), std::size(orders));
  for (size_t i = 0; i < std::size(orders); ++i) {
    const DesignationTool& b = kDesignationTools[i];
    EXPECT_EQ(b.mark, orders[i].key);
    EXPECT_EQ(std::pair(b.cell_x, b.cell_y), std::pair(orders[i].cx, orders[i].cy)) << b.mark;
    EXPECT_EQ(b.kind, orders[i].kind);
    EXPECT_EQ(b.hover, orders[i].hover);
  }
  EXPECT_EQ(sections::kReplantLabel, "Replant trees");
  EXPECT_EQ(sections::kReplantHover, "Auto-sow tree seeds on empty tiles inside this zone");
  EXPECT_EQ(sections::kZoneCancelHover, "Cancel zone placement (Z / Esc)");
  EXPECT_EQ(sections::kOrderCancelHover, "Cancel bulk designate");
}

TEST(OrderSectionRows, AButtonIsSelectedWhileItsToolIsArmedOrDragging) {
  // The mode and zone_type are the state of the tools; zone and kind name the buttons asked about,
  // and the last two fields say whether each should be selected.
  struct Case {
    InputMode mode;
    ZoneType zone_type;
    ZoneType zone;
    DesignationKind kind;
    bool zone_selected, order_selected;
  };
  // A zone button needs both a zone mode and its own type: with Haul armed, Forestry is not
  // selected, and in Normal mode Stockpile is not selected although it is the current type. An
  // order button compares the kind held in the bulk mode itself, so dragging with Chop leaves Mine
  // unselected.
  const Case cases[] = {
      {mode::ZoneArmed{}, ZoneType::Haul, ZoneType::Haul, DesignationKind::Haul, true, false},
      {mode::ZoneDrag{{1, 2}, {1, 2}}, ZoneType::Haul, ZoneType::Haul, DesignationKind::Haul, true, false},
      {mode::ZoneArmed{}, ZoneType::Haul, ZoneType::Forestry, DesignationKind::Haul, false, false},
      {mode::Normal{}, ZoneType::Stockpile, ZoneType::Stockpile, DesignationKind::Chop, false,
       false},  // the default type
      {mode::BulkDesignate{DesignationKind::Chop}, ZoneType::Stockpile, ZoneType::Stockpile, DesignationKind::Chop,
       false, true},
      {mode::BulkDrag{DesignationKind::Chop, {0, 0}, {0, 0}}, ZoneType::Stockpile, ZoneType::Stockpile,
       DesignationKind::Chop, false, true},
      {mode::BulkDrag{DesignationKind::Chop, {0, 0}, {0, 0}}, ZoneType::Stockpile, ZoneType::Stockpile,
       DesignationKind::Mine, false, false},
      {mode::PlaceBuilding{"hut", std::nullopt}, ZoneType::Haul, ZoneType::Haul, DesignationKind::Haul, false, false},
  };
  for (const Case& c : cases) {
    // A new state for each case keeps the mode and zone type of the previous row out of this one.
    GameState game;
    test::reach(game.tools(), c.mode);
    // The type is set after the mode, so the case's own type is the one in force whatever reaching
    // the mode left behind.
    test::set_zone_type(game.tools(), c.zone_type);
    EXPECT_EQ(sections::zone_button_selected(game, c.zone), c.zone_selected) << c.mode.index();
    // On failure this prints the position of the mode in the InputMode variant, which tells the
    // rows apart.
    EXPECT_EQ(sections::order_button_selected(game, c.kind), c.order_selected)
        << c.mode.index() << display_name(c.kind);
  }
}

struct Zones : test::PanelHarness {
  std::function<void()> draw = drawing(zones_window);
  Zones() { gui.frame(draw); }  // a new window shows from its second frame
};

TEST_F(Zones, EachButtonArmsItsZoneToolAndASecondClickDisarmsIt) {
  for (const ZoneTool& b : kZoneTools) {
    SCOPED_TRACE(std::string(b.mark));
    // Without the reset, the zone type and layout left by the previous button would carry over
    // into this one.
    game = GameState{};
    // Overlays are switched off first so that the check after the click proves that arming a zone
    // tool turns them on.
    PanelAccess::of(game).layout.zone_overlays = false;
    gui.click(std::string(b.mark), draw);
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::ZoneArmed{}));
    EXPECT_EQ(game.interaction().tools.zone_type(), b.type);
    EXPECT_TRUE(game.panels().layout.zone_overlays);
    gui.click(std::string(b.mark), draw);
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  }
  // Arming and disarming stay within the client: nothing is sent to the server.
  EXPECT_TRUE(sent().empty());
}

TEST_F(Zones, AZoneButtonTakesOverFromTheBulkToolButNotFromPlacement) {
  // The click comes in the middle of a bulk drag, so the takeover is shown to work on a drag in
  // progress and not just on an armed tool.
  test::reach(game.tools(), mode::BulkDrag{DesignationKind::Chop, {1, 1}, {2, 2}});
  gui.click("fly:zone:haul", draw);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::ZoneArmed{}));

  test::reach(game.tools(), mode::PlaceBuilding{"hut", std::nullopt});
  gui.click("fly:zone:stockpile", draw);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::PlaceBuilding{"hut", std::nullopt}));
  // The refused click changes nothing at all: the type is still Haul from the first click, not the
  // Stockpile just clicked.
  EXPECT_EQ(game.interaction().tools.zone_type(), ZoneType::Haul);
}

TEST_F(Zones, ReplantingIsOfferedOnlyWhileTheForestryToolIsArmed) {
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("zones.heading"), "Zones");
  EXPECT_FALSE(gui.has("zones.replant"));
  EXPECT_FALSE(gui.has("zones.cancel"));

  gui.click("fly:zone:harvest", draw);
  // The click changes the mode after parts of a frame may already be drawn, so one more frame
  // shows the section as the new mode has it.
  gui.frame(draw);
  EXPECT_FALSE(gui.has("zones.replant"));
  EXPECT_TRUE(gui.has("zones.cancel"));

  // The harvest tool is still armed here. Clicking another type switches to it; only a click on
  // the armed type disarms.
  gui.click("fly:zone:forestry", draw);
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("zones.replant"), "Replanttrees");  // spaces draw nothing
  gui.click("zones.replant", draw);
  EXPECT_TRUE(game.interaction().tools.replant_trees());
  gui.click("zones.replant", draw);
  EXPECT_FALSE(game.interaction().tools.replant_trees());

  // The type is still Forestry from the click above, and the drag mode must keep the choice
  // visible just as the armed mode does.
  test::reach(game.tools(), mode::ZoneDrag{{3, 3}, {3, 3}});  // still offered while dragging
  gui.frame(draw);
  EXPECT_TRUE(gui.has("zones.replant"));
}

TEST_F(Zones, CancelLeavesTheZoneToolAndForgetsReplanting) {
  // Mode, type and the replant tick are set directly, so the test starts from a forestry drag with
  // replanting on, and both must be gone after one click on Cancel.
  test::reach(game.tools(), mode::ZoneDrag{{3, 3}, {3, 3}});
  test::set_zone_type(game.tools(), ZoneType::Forestry);
  test::tick_replant(game.tools(), true);
  gui.frame(draw);
  gui.frame(draw);  // the window grows to new content a frame late
  EXPECT_EQ(gui.drawn_text("zones.cancel"), "Cancel");
  gui.click("zones.cancel", draw);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  EXPECT_FALSE(game.interaction().tools.replant_trees());
  gui.frame(draw);
  EXPECT_FALSE(gui.has("zones.cancel"));
}

// The base class is built before draw, and draw before the constructor's body runs, so the first
// frame can already use both.
struct Orders : test::PanelHarness {
  std::function<void()> draw = drawing(orders_window);
  Orders() { gui.frame(draw); }  // a new window shows from its second frame
};

TEST_F(Orders, EachButtonArmsItsKindAnotherSwitchesAndTheSameDisarms) {
  for (const DesignationTool& b : kDesignationTools) {
    SCOPED_TRACE(std::string(b.mark));
    // Starting each round from Normal shows that every button arms from nothing; the switch from
    // one kind to another is tested after the loop.
    test::reach(game.tools(), mode::Normal{});
    gui.click(std::string(b.mark), draw);
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::BulkDesignate{b.kind}));
  }
  gui.click("fly:order:chop", draw);  // Mine was armed last
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::BulkDesignate{DesignationKind::Chop}));
  // The same button as the click before: Chop is already armed, so this one disarms it instead of
  // switching.
  gui.click("fly:order:chop", draw);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));

  // Now the order button takes over from a zone tool with replanting ticked. The tick must go with
  // the zone tool, or it would still be set when a zone tool is armed next.
  test::reach(game.tools(), mode::ZoneArmed{});
  test::tick_replant(game.tools(), true);
  gui.click("fly:order:haul", draw);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::BulkDesignate{DesignationKind::Haul}));
  EXPECT_FALSE(game.interaction().tools.replant_trees());
  EXPECT_TRUE(sent().empty());
}

TEST_F(Orders, CancelShowsOnlyWhileTheBulkToolIsArmedAndLeavesIt) {
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("orders.heading"), "Orders");
  EXPECT_FALSE(gui.has("orders.cancel"));
  test::reach(game.tools(), mode::BulkDrag{DesignationKind::Mine, {2, 2}, {4, 4}});
  // No frame is drawn between the mode change and this click: click draws with the function it is
  // given, and so finds a button the last frame did not have.
  gui.click("orders.cancel", draw);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  gui.frame(draw);
  EXPECT_FALSE(gui.has("orders.cancel"));
}

}  // namespace
}  // namespace qm
