// The interior editor: the cell rules as pure functions, and the "Interior" window on a headless GUI.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "app/panel_access.hpp"
#include "panel_harness.hpp"
#include "shared/interior_layout.hpp"
#include "state/tools.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"
#include "ui/components/interior_editor.hpp"

namespace qm {
namespace {

using ui::interior_editor::Cell;
using ui::interior_editor::CellLook;
using ui::interior_editor::click_cell;
using ui::interior_editor::look_of;

mode::EditInterior editing(uint32_t width, uint32_t height) {
  return {"hut", default_interior_layout(width, height), 40, 17, width, height, false};
}

TEST(InteriorCells, DoorToolMovesTheDoorAnywhereAndClearsTheEntryUnder) {
  struct Case {
    Cell click;
    CellLook old_door_becomes;  // the door starts at (4, 9), on the bottom border
  };
  const Case cases[] = {
      {{0, 3}, CellLook::Wall},  // onto the left border
      {{7, 0}, CellLook::Wall},  // onto a corner
      {{3, 4}, CellLook::Wall},  // onto an inner wall
      {{4, 9}, CellLook::Door},  // where it already is
  };
  for (const auto& c : cases) {
    mode::EditInterior editor = editing(8, 10);
    editor.door_tool = true;
    editor.layout.walls[c.click.y][c.click.x] = true;
    click_cell(editor, c.click);
    EXPECT_EQ(Cell(editor.layout.door_x, editor.layout.door_y), c.click) << c.click.x << "," << c.click.y;
    EXPECT_FALSE(editor.layout.walls[c.click.y][c.click.x]) << c.click.x << "," << c.click.y;
    EXPECT_EQ(look_of(editor.layout, 8, 10, c.click), CellLook::Door);
    EXPECT_EQ(look_of(editor.layout, 8, 10, {4, 9}), c.old_door_becomes) << c.click.x << "," << c.click.y;
  }

  // Back off the border onto an inner cell, and away again: the inner cell was cleared, so it is floor.
  mode::EditInterior editor = editing(8, 10);
  editor.door_tool = true;
  click_cell(editor, {0, 3});
  click_cell(editor, {3, 3});
  EXPECT_EQ(look_of(editor.layout, 8, 10, {0, 3}), CellLook::Wall);
  click_cell(editor, {7, 5});
  EXPECT_EQ(look_of(editor.layout, 8, 10, {3, 3}), CellLook::Floor);
  // The border entries the door passed over stay as the starting layout made them.
  EXPECT_EQ(editor.layout.walls, default_interior_layout(8, 10).walls);
}

TEST(InteriorCells, WallToolLeavesTheBorderAndTheDoorAlone) {
  mode::EditInterior inner_door = editing(8, 10);
  inner_door.layout.door_x = 3;
  inner_door.layout.door_y = 5;
  const std::pair<mode::EditInterior, Cell> cases[] = {
      {editing(8, 10), {0, 0}}, {editing(8, 10), {7, 4}}, {editing(8, 10), {3, 0}},
      {editing(8, 10), {5, 9}}, {editing(8, 10), {4, 9}},  // the door, on the border
      {inner_door, {3, 5}},                                // the door, inside
  };
  for (const auto& [start, cell] : cases) {
    mode::EditInterior editor = start;
    editor.layout.walls[cell.y][cell.x] = true;  // a set entry stays set too
    const mode::EditInterior before = editor;
    click_cell(editor, cell);
    EXPECT_EQ(editor, before) << cell.x << "," << cell.y;
  }

  mode::EditInterior editor = editing(8, 10);
  click_cell(editor, {2, 3});
  EXPECT_TRUE(editor.layout.walls[3][2]);
  EXPECT_EQ(look_of(editor.layout, 8, 10, {2, 3}), CellLook::Wall);
  click_cell(editor, {2, 3});
  EXPECT_EQ(editor, editing(8, 10));
}

TEST(InteriorCells, LayoutsThatDisagreeWithTheGridAreReadAndWrittenOnlyWhereTheyHaveEntries) {
  InteriorLayout ragged;
  ragged.walls = {{false, false, true}, {}, {false, false, false, false, false, false, false, false, false, false}};
  ragged.door_x = 40;  // off the grid
  ragged.door_y = 2;
  const InteriorLayout layouts[] = {{}, ragged, default_interior_layout(12, 14), default_interior_layout(2, 1)};
  const std::pair<uint32_t, uint32_t> grids[] = {{6, 5}, {0, 4}, {4, 0}, {1, 1}};
  for (const InteriorLayout& layout : layouts) {
    for (const auto& [width, height] : grids) {
      for (const bool door_tool : {false, true}) {
        mode::EditInterior editor{"hut", layout, 0, 0, width, height, door_tool};
        // Past the grid's edge too: those clicks must change nothing at all.
        for (uint32_t y = 0; y < height + 3; ++y) {
          for (uint32_t x = 0; x < width + 3; ++x) {
            const mode::EditInterior before = editor;
            click_cell(editor, {x, y});
            if (x >= width || y >= height) {
              EXPECT_EQ(editor, before);
            }
            (void)look_of(editor.layout, width, height, {x, y});
          }
        }
        ASSERT_EQ(editor.layout.walls.size(), layout.walls.size());
        for (size_t row = 0; row < layout.walls.size(); ++row)
          EXPECT_EQ(editor.layout.walls[row].size(), layout.walls[row].size());
        if (door_tool && width > 0 && height > 0) {
          EXPECT_EQ(Cell(editor.layout.door_x, editor.layout.door_y), Cell(width - 1, height - 1));
        } else {
          EXPECT_EQ(Cell(editor.layout.door_x, editor.layout.door_y), Cell(layout.door_x, layout.door_y));
        }
      }
    }
  }
}

TEST(InteriorCells, CellUnderAPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x;
    float y;
    std::optional<Cell> cell;
  };
  // A grid of 8 x 10 cells whose top-left is (100, 50).
  const Case cases[] = {
      {100.0f, 50.0f, Cell{0, 0}},    {127.9f, 77.9f, Cell{0, 0}},  // the gap after a cell's square still belongs to it
      {128.0f, 78.0f, Cell{1, 1}},    {323.9f, 329.9f, Cell{7, 9}},
      {324.0f, 60.0f, std::nullopt},                                 // one column past the grid
      {110.0f, 330.0f, std::nullopt}, {99.9f, 60.0f, std::nullopt},  // a hair left of the grid is column -1, not 0
      {110.0f, 49.9f, std::nullopt},  {nan, 60.0f, Cell{0, 0}},
      {110.0f, nan, Cell{0, 0}},      {inf, 60.0f, std::nullopt},
      {-inf, 60.0f, std::nullopt},    {3.0e38f, 3.0e38f, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::interior_editor::cell_at(c.x, c.y, 100.0f, 50.0f, 8, 10), c.cell) << c.x << "," << c.y;
  }
  EXPECT_EQ(ui::interior_editor::cell_at(0.0f, 0.0f, 0.0f, 0.0f, 0, 10), std::nullopt);
}

TEST(InteriorCells, FirstPositionIsAboveTheGridsHeightButNeverAboveTheScreen) {
  const struct {
    float screen;
    uint32_t height;
    float top;
  } cases[] = {{1200.0f, 10, 800.0f}, {768.0f, 1, 620.0f}, {600.0f, 20, 0.0f}, {600.0f, 4000000000u, 0.0f}};
  for (const auto& c : cases) {
    const ImVec2 at = ui::interior_editor::first_position(c.screen, c.height);
    EXPECT_EQ(at.x, 12.0f);
    EXPECT_EQ(at.y, c.top) << c.screen << " " << c.height;
  }
}

// Vertices of the last frame with exactly this colour.
std::vector<ImVec2> vertices_coloured(ImU32 colour) {
  std::vector<ImVec2> found;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.col == colour) found.push_back(v.pos);
    }
  }
  return found;
}

// The colour of the first vertex of the last frame at exactly `at`, 0 when there is none.
ImU32 colour_at(ImVec2 at) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.pos.x == at.x && v.pos.y == at.y) return v.col;
    }
  }
  return 0;
}

struct InteriorWindow : test::PanelHarness {
  std::function<void()> draw = drawing(ui::interior_editor::draw);

  InteriorWindow() {
    mirror(game).active_area_id = "map_1";
    enter(8, 10);
  }
  // As placement enters the mode.
  void enter(uint32_t width, uint32_t height) {
    test::reach(game.tools(), editing(width, height));
    game.tools().hover(TileCoord{40, 17});
  }
  const mode::EditInterior& editor() const { return std::get<mode::EditInterior>(game.interaction().tools.mode()); }
  bool editing_now() const { return std::holds_alternative<mode::EditInterior>(game.interaction().tools.mode()); }

  void click_at(ImVec2 point) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    gui.frame(draw);
    io.MouseDown[0] = true;
    gui.frame(draw);
    io.MouseDown[0] = false;
    gui.frame(draw);
  }
  void click(Cell cell) {
    // Two frames: a window is hidden in the frame it first appears.
    gui.frame(draw);
    gui.frame(draw);
    const ImVec2 grid = gui.rect("interior.grid").min;
    click_at(
        {grid.x + static_cast<float>(cell.x) * 28.0f + 13.0f, grid.y + static_cast<float>(cell.y) * 28.0f + 13.0f});
  }
  static ImVec2 window_position() {
    const ImGuiWindow* window = ImGui::FindWindowByName("Interior");
    return window != nullptr ? window->Pos : ImVec2{-1.0f, -1.0f};
  }
};

TEST_F(InteriorWindow, FirstShownAtTheLeftAboveTheGridAndKeptThere) {
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(window_position().x, 12.0f);
  EXPECT_EQ(window_position().y, 1200.0f - 10 * 28 - 120);
  const ui::ItemRect grid = gui.rect("interior.grid");
  EXPECT_EQ(grid.max.x - grid.min.x, 224.0f);
  EXPECT_EQ(grid.max.y - grid.min.y, 280.0f);
  EXPECT_EQ(grid.min.y - gui.rect("interior.place").max.y, 4.0f);

  // Another building later, with a shorter interior: the window stays where it was.
  leave_tool(game);
  gui.frame(draw);
  enter(5, 4);
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(window_position().x, 12.0f);
  EXPECT_EQ(window_position().y, 800.0f);
}

TEST_F(InteriorWindow, DrawsTheBorderAsWallTheDoorOutlinedAndTheRestAsFloorFromTheSheet) {
  InteriorLayout layout = editor().layout;
  layout.walls[3][2] = true;
  layout.walls[0][1] = false;  // the border is wall whatever the entry says
  game.tools().set_interior_layout(std::move(layout));
  const int textures_before = gui.textures.created;
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(gui.textures.created, textures_before);  // the sheet's GUI texture serves every frame

  const ImVec2 grid = gui.rect("interior.grid").min;
  const auto cell_of = [&](const test::SheetImage& q) {
    const float fx = (q.min.x - grid.x) / 28.0f;
    const float fy = (q.min.y - grid.y) / 28.0f;
    EXPECT_EQ(fx, std::floor(fx));
    EXPECT_EQ(fy, std::floor(fy));
    EXPECT_EQ(q.max.x - q.min.x, 26.0f);
    EXPECT_EQ(q.max.y - q.min.y, 26.0f);
    return std::pair{static_cast<uint32_t>(fx), static_cast<uint32_t>(fy)};
  };
  std::set<std::pair<uint32_t, uint32_t>> walls;
  std::set<std::pair<uint32_t, uint32_t>> doors;
  for (const test::SheetImage& q : test::sheet_images(sheet)) {
    EXPECT_TRUE(q.premultiplied);
    // The wall is pixels (16, 8)-(24, 16) of the sheet, the door (208, 32)-(216, 40).
    if (q.source == std::array<float, 4>{16, 8, 24, 16}) {
      walls.insert(cell_of(q));
    } else if (q.source == std::array<float, 4>{208, 32, 216, 40}) {
      doors.insert(cell_of(q));
    } else {
      ADD_FAILURE() << "a sprite of the sheet that is neither wall nor door";
    }
  }
  std::set<std::pair<uint32_t, uint32_t>> expected_walls{{2, 3}};
  for (uint32_t x = 0; x < 8; ++x) {
    expected_walls.insert({x, 0});
    if (x != 4) expected_walls.insert({x, 9});
  }
  for (uint32_t y = 0; y < 10; ++y) {
    expected_walls.insert({0, y});
    expected_walls.insert({7, y});
  }
  EXPECT_EQ(walls, expected_walls);
  EXPECT_EQ(doors, (std::set<std::pair<uint32_t, uint32_t>>{{4, 9}}));

  // Every other cell is a floor square: four vertices each, of the colour of cell (1, 1)'s.
  const ImU32 floor = colour_at({grid.x + 28.0f, grid.y + 28.0f});
  EXPECT_EQ(vertices_coloured(floor).size(), 4 * (80 - expected_walls.size() - 1));
  // The outline sits around the door's square, grown by a point each side, two points thick (and
  // ImGui's textured lines add a point of fringe each side).
  const std::vector<ImVec2> outline = vertices_coloured(IM_COL32(255, 223, 91, 255));
  ASSERT_FALSE(outline.empty());
  ImVec2 lo = outline.front();
  ImVec2 hi = outline.front();
  for (const ImVec2& p : outline) lo = ImMin(lo, p), hi = ImMax(hi, p);
  const ImVec2 door_centre{grid.x + 4 * 28 + 13, grid.y + 9 * 28 + 13};
  EXPECT_FLOAT_EQ((lo.x + hi.x) / 2, door_centre.x);
  EXPECT_FLOAT_EQ((lo.y + hi.y) / 2, door_centre.y);
  EXPECT_GE(hi.x - lo.x, 28.0f);
  EXPECT_LE(hi.x - lo.x, 32.0f);
}

TEST_F(InteriorWindow, TheFloorShowsItsPremultipliedColour) {
  gui.frame(draw);
  gui.frame(draw);
  const ImVec2 grid = gui.rect("interior.grid").min;
  const ImU32 floor = colour_at({grid.x + 28.0f, grid.y + 28.0f});
  // The floor is (66, 66, 66, 180) premultiplied: over a background b the player sees
  // 66 + b * (255 - 180) / 255. ImGui blends a fill's colour c as straight alpha: c * a + b * (1 - a).
  const unsigned alpha = (floor >> IM_COL32_A_SHIFT) & 0xFF;
  EXPECT_EQ(alpha, 180u);
  for (const unsigned shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
    const unsigned c = (floor >> shift) & 0xFF;
    for (const double background : {0.0, 128.0, 255.0}) {
      const double seen = (c * alpha + background * (255 - alpha)) / 255.0;
      EXPECT_NEAR(seen, 66.0 + background * (255 - 180) / 255.0, 0.5)
          << "channel at " << shift << " over " << background;
    }
  }
}

TEST_F(InteriorWindow, ToolButtonsShowTheArmedToolAndClicksEditTheLayout) {
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("interior.wall"), ">Wall");  // spaces draw nothing
  EXPECT_EQ(gui.drawn_text("interior.door"), "Door");

  gui.click("interior.door", draw);
  EXPECT_TRUE(editor().door_tool);
  gui.frame(draw);  // the click acts after the frame that drew the labels
  EXPECT_EQ(gui.drawn_text("interior.wall"), "Wall");
  EXPECT_EQ(gui.drawn_text("interior.door"), ">Door");
  click({0, 3});
  EXPECT_EQ(Cell(editor().layout.door_x, editor().layout.door_y), Cell(0, 3));

  gui.click("interior.wall", draw);
  EXPECT_FALSE(editor().door_tool);
  click({2, 2});
  click({5, 6});
  click({0, 3});  // the door: nothing
  click({7, 7});  // the border: nothing
  EXPECT_TRUE(editor().layout.walls[2][2]);
  EXPECT_TRUE(editor().layout.walls[6][5]);
  EXPECT_EQ(Cell(editor().layout.door_x, editor().layout.door_y), Cell(0, 3));
  size_t walls = 0;
  for (const auto& row : editor().layout.walls) walls += static_cast<size_t>(std::count(row.begin(), row.end(), true));
  EXPECT_EQ(walls, 2u);

  // Beside the grid, in the window's padding: no cell.
  const mode::EditInterior before = editor();
  const ui::ItemRect grid = gui.rect("interior.grid");
  click_at({grid.min.x - 3.0f, grid.min.y + 30.0f});
  click_at({grid.min.x + 30.0f, grid.max.y + 3.0f});
  EXPECT_EQ(editor(), before);
  EXPECT_TRUE(sent().empty());
}

TEST_F(InteriorWindow, PlaceBuildingSendsTheEditedLayoutOnceAndCancelNothing) {
  InteriorLayout edited = default_interior_layout(8, 10);
  edited.walls[4][3] = true;
  edited.door_x = 7;
  edited.door_y = 2;
  const struct {
    const char* button;
    std::vector<ClientMessage> sent;
  } cases[] = {
      {"interior.place", {msg::CreateConstruction{"map_1", "hut", 40, 17, edited}}},
      {"interior.cancel", {}},
  };
  for (const auto& c : cases) {
    enter(8, 10);
    PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
    click({3, 4});
    gui.click("interior.door", draw);
    click({7, 2});
    gui.click(c.button, draw);
    EXPECT_EQ(sent(), c.sent) << c.button;
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(game.interaction().tools.mode())) << c.button;
    EXPECT_FALSE(game.interaction().tools.placement_hover()) << c.button;
    EXPECT_EQ(game.panels().layout.flyout, OpenPanel::None) << c.button;

    // Gone for good: no window, no texture, nothing more sent.
    const int textures_before = gui.textures.created;
    gui.frame(draw);
    EXPECT_FALSE(gui.has("interior.grid"));
    EXPECT_EQ(gui.textures.created, textures_before);
    EXPECT_TRUE(sent().empty());
  }
}

TEST_F(InteriorWindow, LeavingTheModeElsewhereMidClickSendsNothing) {
  gui.frame(draw);
  gui.frame(draw);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = gui.rect("interior.place").centre();
  gui.frame(draw);
  io.MouseDown[0] = true;
  gui.frame(draw);
  leave_tool(game);  // Escape, B or P, as the frame loop and placement handle them
  io.MouseDown[0] = false;
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(gui.has("interior.place"));
  EXPECT_TRUE(std::holds_alternative<mode::Normal>(game.interaction().tools.mode()));

  // Entering again starts from the mode's own layout, with the wall tool.
  enter(8, 10);
  gui.click("interior.cancel", draw);
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(editing_now());
}

TEST_F(InteriorWindow, AHugeGridWithoutRowsDrawsOnlyWhatShows) {
  test::reach(game.tools(), mode::EditInterior{"hut", {}, 0, 0, 100000, 100000, false});
  gui.frame(draw);
  gui.frame(draw);
  const size_t sprites = test::sheet_images(sheet).size();
  EXPECT_GT(sprites, 0u);
  EXPECT_LT(sprites, 2000u);  // a screenful of border, not ten billion cells
  EXPECT_EQ(window_position().y, 0.0f);
  click({1, 1});  // a floor cell the layout has no entry for
  EXPECT_TRUE(editor().layout.walls.empty());
  gui.click("interior.place", draw);
  EXPECT_EQ(sent().size(), 1u);
}

}  // namespace
}  // namespace qm
