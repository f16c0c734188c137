// The armed tool: arming, disarming, leaving, the drag's preview, the tools' tables, and what showing
// another area does to them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "app/panel_access.hpp"
#include "fixtures.hpp"
#include "state/state.hpp"
#include "state/tools.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"

namespace qm {
namespace {

// Pressing a zone type acts as a toggle against the type already held: a new one arms or rearms,
// the same one returns to Normal, and a building placement or the debug goblin ignores the press.
// Each row runs on its own GameState, so no row depends on the one before.
TEST(ZoneTool, ArmsRearmsAndDisarms) {
  struct Case {
    const char* name;
    InputMode before;
    ZoneType before_type;
    ZoneType pressed;
    InputMode after;
    ZoneType after_type;
  };
  // A press during a drag ends the drag: with Harvest held and Haul pressed, the rectangle is
  // dropped and the mode is ZoneArmed with Haul. Disarming leaves the type in place, so Harvest
  // pressed on Harvest gives Normal with zone_type still Harvest. Where the press is ignored the
  // type must not move either: Haul stays although Harvest was pressed.
  const Case cases[] = {
      {"arm from normal", mode::Normal{}, ZoneType::Stockpile, ZoneType::Harvest, mode::ZoneArmed{}, ZoneType::Harvest},
      {"same type disarms", mode::ZoneArmed{}, ZoneType::Harvest, ZoneType::Harvest, mode::Normal{}, ZoneType::Harvest},
      {"other type rearms", mode::ZoneArmed{}, ZoneType::Harvest, ZoneType::Haul, mode::ZoneArmed{}, ZoneType::Haul},
      {"drag, other type", mode::ZoneDrag{{1, 2}, {1, 2}}, ZoneType::Harvest, ZoneType::Haul, mode::ZoneArmed{},
       ZoneType::Haul},
      {"drag, same type", mode::ZoneDrag{{1, 2}, {1, 2}}, ZoneType::Haul, ZoneType::Haul, mode::Normal{},
       ZoneType::Haul},
      {"from bulk", mode::BulkDrag{DesignationKind::Chop, {0, 0}, {0, 0}}, ZoneType::Haul, ZoneType::Forestry,
       mode::ZoneArmed{}, ZoneType::Forestry},
      {"placing keeps", mode::PlaceBuilding{"hut", std::nullopt}, ZoneType::Haul, ZoneType::Harvest,
       mode::PlaceBuilding{"hut", std::nullopt}, ZoneType::Haul},
      {"goblin keeps", mode::DebugGoblin{}, ZoneType::Haul, ZoneType::Harvest, mode::DebugGoblin{}, ZoneType::Haul},
  };
  for (const auto& c : cases) {
    GameState g;
    test::reach(g.tools(), c.before);
    test::set_zone_type(g.tools(), c.before_type);
    // Set to off first, so that overlays found on afterwards were switched on by the press itself.
    PanelAccess::of(g).layout.zone_overlays = false;
    try_arm_zone_placement(g, c.pressed);
    EXPECT_EQ(g.interaction().tools.mode(), c.after) << c.name;
    EXPECT_EQ(g.interaction().tools.zone_type(), c.after_type) << c.name;
    // Overlays are expected on in exactly the rows that end in ZoneArmed; a disarming or ignored
    // press must not turn them on.
    EXPECT_EQ(g.panels().layout.zone_overlays, std::holds_alternative<mode::ZoneArmed>(c.after)) << c.name;
  }
}

TEST(ZoneTool, ReplantingIsTickedOnlyOnTheForestryToolAndGoesWithIt) {
  GameState g;
  Tools& tools = g.tools();
  tools.set_replant_trees(true);  // nothing armed, so no box to tick
  EXPECT_FALSE(tools.replant_trees());
  try_arm_zone_placement(g, ZoneType::Haul);
  tools.set_replant_trees(true);
  EXPECT_FALSE(tools.replant_trees());
  try_arm_zone_placement(g, ZoneType::Forestry);
  tools.set_replant_trees(true);
  EXPECT_TRUE(tools.replant_trees());
  // The change of type alone has to drop the tick, without passing through Normal first.
  try_arm_zone_placement(g, ZoneType::Haul);
  EXPECT_FALSE(tools.replant_trees());
  try_arm_zone_placement(g, ZoneType::Forestry);
  // Ticked again so that the disarming press below has something to clear.
  tools.set_replant_trees(true);
  try_arm_zone_placement(g, ZoneType::Forestry);  // disarming clears it too
  EXPECT_FALSE(tools.replant_trees());
}

// A zone drag gives way to a bulk tool, but a bulk drag does not: Mine pressed during a Chop drag
// leaves the kind and both corners as they were. The zone tool differs here, since pressing a zone
// type does end a bulk drag. A plant being placed also keeps its mode.
TEST(BulkTool, SwitchesKindsAndTogglesOff) {
  struct Case {
    InputMode before;
    DesignationKind kind;
    InputMode after;
  };
  const Case cases[] = {
      {mode::Normal{}, DesignationKind::Chop, mode::BulkDesignate{DesignationKind::Chop}},
      {mode::BulkDesignate{DesignationKind::Mine}, DesignationKind::Chop, mode::BulkDesignate{DesignationKind::Chop}},
      {mode::BulkDesignate{DesignationKind::Chop}, DesignationKind::Chop, mode::Normal{}},
      {mode::ZoneDrag{{0, 0}, {0, 0}}, DesignationKind::Haul, mode::BulkDesignate{DesignationKind::Haul}},
      {mode::BulkDrag{DesignationKind::Chop, {1, 1}, {1, 1}}, DesignationKind::Mine,
       mode::BulkDrag{DesignationKind::Chop, {1, 1}, {1, 1}}},
      {mode::PlacePlant{"wheat", std::nullopt}, DesignationKind::Mine, mode::PlacePlant{"wheat", std::nullopt}},
  };
  for (const auto& c : cases) {
    GameState g;
    test::reach(g.tools(), c.before);
    try_bulk_designate_tool(g, c.kind);
    EXPECT_EQ(g.interaction().tools.mode(), c.after) << display_name(c.kind);
  }
}

// The corners come back in the order the drag holds them, not sorted into minimum and maximum: a
// drag holding {5, 7} and {2, 3} gives 5, 7, 2, 3. Code that needs a left and top edge has to
// order them itself.
TEST(DragPreview, OnlyADragHasOneAndItSpansBothCorners) {
  EXPECT_EQ(drag_rect(mode::ZoneDrag{{5, 7}, {2, 3}}), (std::array<int32_t, 4>{5, 7, 2, 3}));
  EXPECT_EQ(drag_rect(mode::BulkDrag{DesignationKind::Mine, {1, 2}, {3, 4}}), (std::array<int32_t, 4>{1, 2, 3, 4}));
  const InputMode others[] = {mode::Normal{}, mode::ZoneArmed{}, mode::BulkDesignate{DesignationKind::Chop},
                              mode::PlaceBuilding{"hut", std::nullopt}, mode::DebugGoblin{}};
  // The variant's index in the message tells which mode failed.
  for (const InputMode& m : others) EXPECT_EQ(drag_rect(m), std::nullopt) << m.index();
}

// Every way back to the plain pointer ends the same way; only Escape's also closes the flyout.
TEST(LeavingATool, EveryToolGoesWithItsPreviewsAndTheZoneOption) {
  const InputMode armed[] = {mode::ZoneArmed{},
                             mode::ZoneDrag{{1, 2}, {3, 4}},
                             mode::BulkDesignate{DesignationKind::Haul},
                             mode::BulkDrag{DesignationKind::Chop, {1, 1}, {2, 2}},
                             mode::PlaceBuilding{"hut", mode::PaintedTiles{{{1, 1}}, {1, 1}}},
                             mode::PlacePlant{"wheat", std::nullopt},
                             mode::EditInterior{"house", {}, 3, 4, 8, 10, true},
                             mode::DebugGoblin{}};
  // Each mode is left both ways, through disarm and through leave_tool; only the expected flyout
  // differs between the two.
  for (const bool escape : {false, true}) {
    for (const InputMode& m : armed) {
      GameState g;
      test::reach(g.tools(), m);
      // Hovering and ticking the replant option before leaving lets the checks below look for
      // leftovers, not just at the mode.
      g.tools().hover(TileCoord{5, 5});
      test::tick_replant(g.tools(), true);
      PanelAccess::of(g).layout.flyout = OpenPanel::Zones;
      if (escape) {
        leave_tool(g);
      } else {
        disarm(g);
      }
      EXPECT_EQ(g.interaction().tools.mode(), InputMode(mode::Normal{})) << m.index();
      EXPECT_EQ(drag_rect(g.interaction().tools.mode()), std::nullopt);
      EXPECT_EQ(g.interaction().tools.placement_hover(), std::nullopt);
      EXPECT_FALSE(g.interaction().tools.replant_trees());
      EXPECT_EQ(g.panels().layout.flyout, escape ? OpenPanel::None : OpenPanel::Zones) << m.index();
    }
  }
}

TEST(ToolTables, EveryKindAndTypeHasOneRowAndEveryOrderKeyIsItsOwn) {
  std::set<Key> keys;
  for (const DesignationKind kind :
       {DesignationKind::Harvest, DesignationKind::Haul, DesignationKind::Chop, DesignationKind::Mine}) {
    EXPECT_EQ(designation_tool(kind).kind, kind) << display_name(kind);
    keys.insert(designation_tool(kind).key);
  }
  // A set drops duplicates, so two kinds sharing a key would leave fewer keys than the table has
  // rows. The count also fails when the table gains a row for a kind the loop above does not list,
  // so a new kind has to be added there too.
  EXPECT_EQ(keys.size(), kDesignationTools.size());
  for (const ZoneType type : {ZoneType::Harvest, ZoneType::Haul, ZoneType::Stockpile, ZoneType::Forestry})
    EXPECT_EQ(zone_tool(type).type, type) << display_name(type);
}

TEST(ShowArea, AnotherAreaLeavesTheToolAsEscapeWouldAndTheSameAreaKeepsIt) {
  const InputMode armed[] = {mode::ZoneDrag{{1, 2}, {3, 4}}, mode::BulkDesignate{DesignationKind::Chop},
                             mode::PlaceBuilding{"hut", std::nullopt},
                             mode::EditInterior{"house", {}, 3, 4, 8, 10, false}, mode::DebugGoblin{}};
  for (const InputMode& m : armed) {
    GameState g;
    mirror(g).areas["a"] = test::area_with({});
    mirror(g).areas["b"] = test::area_with({});
    mirror(g).active_area_id = "a";
    (void)g.select_entity("p1", std::nullopt);
    test::reach(g.tools(), m);
    g.tools().hover(TileCoord{3, 4});
    PanelAccess::of(g).layout.flyout = OpenPanel::BuildList;
    PanelAccess::of(g).rename_dialog = RenameDialog{"a", "Home"};
    (void)g.select_clicked(TileCoord{1, 1}, g.selected_id());

    g.show_area("a");
    EXPECT_EQ(g.interaction().tools.mode(), m) << m.index();
    EXPECT_TRUE(g.panels().rename_dialog.has_value());
    // Even when the area stays the same the remembered click is forgotten, while the tool and the
    // rename dialog survive.
    EXPECT_EQ(g.interaction().selection.last_click_tile(), std::nullopt);

    g.show_area("b");
    EXPECT_EQ(g.world().active_area_id, "b");
    EXPECT_EQ(g.interaction().tools.mode(), InputMode(mode::Normal{})) << m.index();
    EXPECT_EQ(g.interaction().tools.placement_hover(), std::nullopt);
    EXPECT_EQ(g.panels().layout.flyout, OpenPanel::None);
    EXPECT_EQ(g.panels().rename_dialog, std::nullopt);
    // The selection outlives the change of area, unlike the tool, the hover and the dialog.
    EXPECT_EQ(g.selected_id(), "p1");
  }

  // With no tool armed the open flyout stays: only the tool belonged to the old area.
  GameState g;
  mirror(g).active_area_id = "a";
  PanelAccess::of(g).layout.flyout = OpenPanel::BuildList;
  // The same BuildList flyout closed in the loop above, where each case had a tool armed when the
  // area changed.
  g.show_area("b");
  EXPECT_EQ(g.panels().layout.flyout, OpenPanel::BuildList);
}

}  // namespace
}  // namespace qm
