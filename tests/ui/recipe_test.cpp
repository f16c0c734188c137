// The workshop and work widgets: recipe rows, pickup radius buttons and the work grids, on a headless GUI.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "../support/utf8.hpp"
#include "panel_harness.hpp"
#include "shared/components.hpp"
#include "ui/components/recipe.hpp"
#include "ui/components/work_controls.hpp"

namespace qm {
namespace {

using ui::recipe::RowIcon;
using ui::recipe::RowPart;

// The four numbers after the count place the sprite on the sheet in cells, left, top, width and
// height. A width or height of zero stands for an item without a picture.
RecipeItemLine line(std::string type, uint32_t count, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return {EntityType{std::move(type)}, count, x, y, w, h};
}

TEST(RecipeRowParts, ArrowAlwaysAndPlusOnlyBetweenItems) {
  // The flag picks the outputs list over the inputs, and the number is the item's index within
  // that list. Numbering starts again at 0 for the outputs.
  const RowIcon in0{false, 0}, in1{false, 1}, out0{true, 0}, out1{true, 1};
  struct Case {
    std::vector<uint32_t> inputs, outputs;
    std::vector<RowPart> parts;
  };
  // The arrow stands even when a side, or both, is empty. A plus needs a neighbour on the same
  // side, so two inputs and one output give one plus. A count of 0 still prints, and 4294967295
  // must print as unsigned rather than as -1.
  const Case cases[] = {
      {{}, {}, {"->"}},
      {{}, {4}, {"->", out0, "\u00d74"}},
      {{3}, {}, {in0, "\u00d73", "->"}},
      {{2, 1}, {1}, {in0, "\u00d72", "+", in1, "\u00d71", "->", out0, "\u00d71"}},
      {{4294967295u}, {0, 7}, {in0, "\u00d74294967295", "->", out0, "\u00d70", "+", out1, "\u00d77"}},
  };
  for (const Case& c : cases) {
    RecipeInfo recipe;
    for (const uint32_t n : c.inputs) recipe.inputs.push_back(line("Log", n, 1, 1, 1, 1));
    for (const uint32_t n : c.outputs) recipe.outputs.push_back(line("Plank", n, 1, 1, 1, 1));
    EXPECT_EQ(ui::recipe::row_parts(recipe), c.parts) << c.inputs.size() << " in, " << c.outputs.size() << " out";
  }
}

// Tests draw frames through `gui`, then read the result back from ImGui's draw data instead of
// asking the widgets. The reading helpers below describe the last frame, so draw one before
// calling them and again after changing the state.
struct RecipeWidgets : test::PanelHarness {
  // Draws `body` in a window of its own, below a label marked "above".
  std::function<void()> in_window(std::function<void(ui::PanelContext&)> body) {
    // The body is moved into the returned function, so that function can be drawn for many frames.
    // What the body itself captures by reference must outlive the last of them.
    return [this, body = std::move(body)] {
      ImGui::SetNextWindowPos({0.0f, 0.0f});
      ImGui::SetNextWindowSize({900.0f, 700.0f});
      ImGui::Begin("widgets");
      ImGui::TextUnformatted("above");
      // The mark has to follow the text directly, before the body submits an item, because the
      // tests use its rectangle to see where the line above ends.
      ui::mark_item("above");
      with_context(body);
      ImGui::End();
    };
  }

  struct Image {
    std::string cells;  // the sheet's region it shows, as "x,y wxh" in cells
    ImVec2 min, max;
  };
  // The sprites of the sheet drawn in the last frame.
  std::vector<Image> images() const {
    std::vector<Image> out;
    for (const test::SheetImage& image : test::sheet_images(sheet)) {
      // The source holds left, top, right and bottom in pixels, at 8 pixels a cell. Pixels 24 to
      // 40 across are cells 3 to 5, hence a width of 2.
      const auto cell = [&](size_t i) { return static_cast<int>(image.source[i]) / 8; };
      out.push_back(
          {fmt::format("{},{} {}x{}", cell(0), cell(1), cell(2) - cell(0), cell(3) - cell(1)), image.min, image.max});
    }
    return out;
  }

  // What the player sees inside the marked widget, left to right: the characters drawn, and each
  // image as "[its cells]", with where each begins.
  struct Seen {
    float left = 0.0f;
    float centre = 0.0f;
    std::string what;
  };
  // Works backwards from vertices to characters: a quad whose texture corners match a glyph's
  // place in the font atlas is that glyph. Images and characters count as inside when their centre
  // is, so one that slightly overhangs the widget's edge is still read.
  std::vector<Seen> seen(const std::string& mark) const {
    // Keyed by the glyph's top left texture corner. The floats can be compared exactly because
    // ImGui copies them unchanged into the vertices of unclipped text.
    std::map<std::pair<float, float>, const ImFontGlyph*> glyphs;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
      for (const ImFontGlyph& g : font->Glyphs)
        if (g.Visible) glyphs.emplace(std::pair{g.U0, g.V0}, &g);
    const ui::ItemRect area = gui.rect(mark);
    const auto inside = [&](float x, float y) {
      return x > area.min.x && x < area.max.x && y > area.min.y && y < area.max.y;
    };
    std::vector<Seen> seen;
    for (const Image& image : images()) {
      const float x = (image.min.x + image.max.x) * 0.5f;
      if (inside(x, (image.min.y + image.max.y) * 0.5f)) seen.push_back({image.min.x, x, "[" + image.cells + "]"});
    }
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
      // Other shapes share the buffer and need not have four vertices, so glyph quads may start at
      // any index. The scan moves one vertex at a time until it meets one.
      for (int i = 0; i + 3 < v.Size; ++i) {
        const auto found = glyphs.find({v[i].uv.x, v[i].uv.y});
        // Vertices 0 and 2 of a quad are opposite corners. Checking the second as well keeps a
        // lone vertex that happens to have a glyph's first corner from being read as a character.
        if (found == glyphs.end() || v[i + 2].uv.x != found->second->U1 || v[i + 2].uv.y != found->second->V1) continue;
        const float x = (v[i].pos.x + v[i + 2].pos.x) * 0.5f;
        if (inside(x, (v[i].pos.y + v[i + 2].pos.y) * 0.5f))
          seen.push_back({v[i].pos.x, x, test::utf8(found->second->Codepoint)});
        // Together with the loop's own step this passes the whole quad, also when the glyph lay
        // outside the area.
        i += 3;
      }
    }
    // Images were collected before the characters, so without sorting they would all come first,
    // whatever their place in the row.
    std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.centre < b.centre; });
    return seen;
  }
  std::string seen_left_to_right(const std::string& mark) const {
    std::string out;
    for (const Seen& s : seen(mark)) out += s.what;
    return out;
  }

  // Searches the whole frame rather than one marked widget, and gives the first match, so the
  // region asked for should be drawn once.
  std::optional<Image> image_of(const std::string& cells) const {
    for (const Image& image : images())
      if (image.cells == cells) return image;
    return std::nullopt;
  }

  // Whether the selectable marked `mark` is drawn in the selected style (with the pointer elsewhere).
  bool highlighted(const std::string& mark) const {
    const ui::ItemRect r = gui.rect(mark);
    // ImGui fills a hovered selectable with a different style colour, so a selected cell under the
    // pointer would be reported as not highlighted.
    const ImU32 selected = ImGui::GetColorU32(ImGuiCol_Header);
    const ImDrawData* data = ImGui::GetDrawData();
    // A filled rectangle is four vertices of one colour; its centre tells which cell it fills, where
    // its corners lie on the borders neighbouring cells share.
    for (int l = 0; l < data->CmdListsCount; ++l) {
      const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
      // As in `seen`, the rectangle may begin at any vertex, so each run of four is tried.
      for (int i = 0; i + 3 < v.Size; ++i) {
        if (v[i].col != selected || v[i + 1].col != selected || v[i + 2].col != selected || v[i + 3].col != selected)
          continue;
        const float x = (v[i].pos.x + v[i + 2].pos.x) * 0.5f;
        const float y = (v[i].pos.y + v[i + 2].pos.y) * 0.5f;
        if (x > r.min.x && x < r.max.x && y > r.min.y && y < r.max.y) return true;
      }
    }
    return false;
  }
};

TEST_F(RecipeWidgets, RowShowsIconsAndLabelsLeftToRight) {
  RecipeInfo planks{
      "r1", "Planks", {line("Log", 2, 1, 2, 1, 1), line("Stone", 1, 3, 4, 2, 1)}, {line("Plank", 1, 5, 6, 1, 2)}, 10.0};
  const auto draw = in_window([&](ui::PanelContext& c) { ui::recipe::item_row(c, planks); });
  gui.frame(draw);
  EXPECT_EQ(seen_left_to_right("recipe.row:r1"), "[1,2 1x1]\u00d72+[3,4 2x1]\u00d71->[5,6 1x2]\u00d71");

  // 24 points high, as wide as the region's shape.
  const std::pair<const char*, float> widths[] = {{"1,2 1x1", 24.0f}, {"3,4 2x1", 48.0f}, {"5,6 1x2", 12.0f}};
  // The width is 24 times the region's width over its height: 2 by 1 gives 48, 1 by 2 gives 12.
  for (const auto& [cells, width] : widths) {
    const std::optional<Image> image = image_of(cells);
    ASSERT_TRUE(image) << cells;
    EXPECT_FLOAT_EQ(image->max.x - image->min.x, width) << cells;
    EXPECT_FLOAT_EQ(image->max.y - image->min.y, 24.0f) << cells;
  }

  // Each line shows the region it names now, whatever an earlier frame showed for its type.
  planks.inputs[0] = line("Log", 2, 9, 9, 1, 1);
  gui.frame(draw);
  EXPECT_EQ(seen_left_to_right("recipe.row:r1"), "[9,9 1x1]\u00d72+[3,4 2x1]\u00d71->[5,6 1x2]\u00d71");
}

TEST_F(RecipeWidgets, ItemWithoutARegionShowsOnlyItsCountAndTheRowStaysOnItsOwnLine) {
  const RecipeItemLine plank = line("Plank", 1, 5, 6, 1, 1);
  struct Case {
    RecipeItemLine first;
    const char* seen;
  };
  // The order matters: the third case draws the Log's picture under the same recipe id, and the
  // fourth then takes it away again.
  const Case cases[] = {
      {line("Log", 5, 1, 2, 0, 1), "\u00d75->[5,6 1x1]\u00d71"},
      {line("Log", 5, 1, 2, 1, 0), "\u00d75->[5,6 1x1]\u00d71"},
      {line("Log", 5, 1, 2, 1, 1), "[1,2 1x1]\u00d75->[5,6 1x1]\u00d71"},
      // A region shown the frame before does not make a zero-sized one show.
      {line("Log", 5, 1, 2, 0, 1), "\u00d75->[5,6 1x1]\u00d71"},
  };
  for (const Case& c : cases) {
    const RecipeInfo recipe{"r", "R", {c.first}, {plank}, 1.0};
    gui.frame(in_window([&](ui::PanelContext& context) { ui::recipe::item_row(context, recipe); }));
    EXPECT_EQ(seen_left_to_right("recipe.row:r"), c.seen) << c.first.render_w << "x" << c.first.render_h;
    // Neither beside the widget above nor indented by the missing icon.
    const ui::ItemRect row = gui.rect("recipe.row:r");
    EXPECT_GT(row.min.y, gui.rect("above").max.y);
    const std::vector<Seen> parts = seen("recipe.row:r");
    ASSERT_FALSE(parts.empty());
    // The first part may be a character, whose quad need not begin exactly at the text position,
    // hence the tolerance. A space left for a 24 point icon would far exceed it.
    EXPECT_NEAR(parts.front().left, row.min.x, 2.0f);
  }
}

TEST_F(RecipeWidgets, RadiusButtonsAskForOneStepWithinZeroToFifty) {
  struct Case {
    uint32_t radius;
    const char* button;
    std::optional<uint32_t> sent;
  };
  // At 0 a step down must send nothing rather than wrap round to 4294967295. Above the range a
  // step down lands on 50, so 4294967295 gives 50 and not 4294967294.
  const Case cases[] = {
      {0, "recipe.decrease", std::nullopt},
      {0, "recipe.increase", 1},
      {7, "recipe.decrease", 6},
      {7, "recipe.increase", 8},
      {50, "recipe.decrease", 49},
      {50, "recipe.increase", std::nullopt},
      {51, "recipe.increase", std::nullopt},
      // A radius the server set beyond the buttons' range: one step down comes back into it.
      {51, "recipe.decrease", 50},
      {4294967295u, "recipe.decrease", 50},
  };
  for (const Case& c : cases) {
    const auto draw = in_window(
        [&](ui::PanelContext& context) { ui::work_controls::pickup_radius_buttons(c.radius, context.orders, "ws1"); });
    gui.click(c.button, draw);
    std::vector<ClientMessage> expected;
    // A button at its limit must send no message at all, not one repeating the current radius.
    if (c.sent) expected.push_back(msg::UpdateWorkshopRadius{"ws1", *c.sent});
    // The cases share one harness, yet each expects just its own message, so this relies on
    // `sent()` returning what went out since the previous call.
    EXPECT_EQ(sent(), expected) << c.radius << " " << c.button;
  }
}

TEST_F(RecipeWidgets, RadiusClicksBeforeTheUpdateRepeatTheSameRadius) {
  // The radius stays 4 for both clicks, as it would while the server's answer is on its way. The
  // buttons must work from that value and keep no count of their own, otherwise the second click
  // would ask for 6.
  const auto draw =
      in_window([&](ui::PanelContext& context) { ui::work_controls::pickup_radius_buttons(4, context.orders, "ws1"); });
  gui.click("recipe.increase", draw);
  gui.click("recipe.increase", draw);
  EXPECT_EQ(sent(),
            (std::vector<ClientMessage>{msg::UpdateWorkshopRadius{"ws1", 5}, msg::UpdateWorkshopRadius{"ws1", 5}}));
}

TEST_F(RecipeWidgets, EmptyPreferencesShowLevelThreeAndAClickSendsTheOneChangedKind) {
  const WorkPreferences none;
  const auto draw = in_window(
      [&](ui::PanelContext& context) { ui::work_controls::work_preferences_grid(none, context.orders, "c1"); });
  gui.frame(draw);
  // The first frame measures the columns and the second lays them out with those widths, so the
  // highlights are read from settled cells.
  gui.frame(draw);
  for (const std::string_view kind : kWorkKinds) {
    for (uint32_t level = 0; level <= 5; ++level) {
      EXPECT_EQ(highlighted(fmt::format("recipe.preference:{}:{}", kind, level)), level == 3) << kind << " " << level;
    }
  }
  // Level 3 is what a missing entry shows, so clicking it changes nothing and sends nothing,
  // although the map holds no "Mine".
  gui.click("recipe.preference:Mine:3", draw);
  EXPECT_TRUE(sent().empty());
  gui.click("recipe.preference:Mine:5", draw);
  // The other kinds, shown at 3 by default, are not filled into the message.
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::SetWorkPreferences{"c1", {{"Mine", 5}}}}));
}

TEST_F(RecipeWidgets, EachPreferenceClickIsBuiltFromTheLastReceivedMapKeepingUnlistedKinds) {
  // One kind at a normal level, one the grid has no row for, and one whose level lies beyond the
  // last cell.
  const WorkPreferences held{{{"Mine", 2}, {"Dig", 4}, {"Craft", 9}}};
  const auto draw = in_window(
      [&](ui::PanelContext& context) { ui::work_controls::work_preferences_grid(held, context.orders, "c1"); });
  gui.frame(draw);
  gui.frame(draw);
  // An unlisted kind is not shown, but the messages below must still carry it, or a click would
  // lose it.
  EXPECT_EQ(gui.drawn_text("recipe.preferences").find("Dig"), std::string::npos);
  for (uint32_t level = 0; level <= 5; ++level) {
    EXPECT_EQ(highlighted(fmt::format("recipe.preference:Mine:{}", level)), level == 2) << level;
    EXPECT_FALSE(highlighted(fmt::format("recipe.preference:Craft:{}", level))) << level;  // 9 is no cell
  }

  gui.click("recipe.preference:Mine:5", draw);
  gui.click("recipe.preference:Chop:0", draw);
  gui.click("recipe.preference:Mine:2", draw);  // the current level
  gui.click("recipe.preference:Craft:3", draw);
  // Four clicks give three messages, since the current level sends nothing. `held` never changes,
  // so the second message has "Mine" back at 2 instead of the 5 just asked for. Level 0 is sent as
  // an entry, and the out of range 9 survives until "Craft" itself is clicked.
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{
                        msg::SetWorkPreferences{"c1", {{"Craft", 9}, {"Dig", 4}, {"Mine", 5}}},
                        msg::SetWorkPreferences{"c1", {{"Chop", 0}, {"Craft", 9}, {"Dig", 4}, {"Mine", 2}}},
                        msg::SetWorkPreferences{"c1", {{"Craft", 3}, {"Dig", 4}, {"Mine", 2}}},
                    }));
}

TEST_F(RecipeWidgets, SkillLevelsAreHundredsOfExperienceForTheSevenKindsOnly) {
  // The division drops the remainder: 250 gives level 2, 99 gives 0 and 4294967295 gives 42949672.
  // A kind without an entry counts as 0, and "Dig" gets no row however much it holds.
  const Skills skills{{{"Chop", 250}, {"Mine", 99}, {"Craft", 4294967295u}, {"Dig", 1000}}};
  const auto draw = in_window([&](ui::PanelContext&) { ui::work_controls::skills_grid(skills); });
  gui.frame(draw);
  gui.frame(draw);  // columns fit their contents from the second frame on
  const std::pair<const char*, const char*> shown[] = {
      {"Harvest", "Level0"},      {"Chop", "Level2"},    {"Mine", "Level0"},         {"Haul", "Level0"},
      {"Construction", "Level0"}, {"Growing", "Level0"}, {"Craft", "Level42949672"},
  };
  for (const auto& [kind, text] : shown) {
    EXPECT_EQ(gui.drawn_text(fmt::format("recipe.skill:{}", kind)), kind);
    EXPECT_EQ(gui.drawn_text(fmt::format("recipe.skill_level:{}", kind)), text) << kind;
  }
  EXPECT_EQ(gui.drawn_text("recipe.skills").find("Dig"), std::string::npos);
}

TEST_F(RecipeWidgets, GridsKeepTheirCellSpacing) {
  const Skills skills;
  const WorkPreferences preferences;
  const auto draw = in_window([&](ui::PanelContext& context) {
    ui::work_controls::skills_grid(skills);
    ui::work_controls::work_preferences_grid(preferences, context.orders, "c1");
  });
  gui.frame(draw);
  gui.frame(draw);
  // The name column is as wide as its longest name, so the 12 point gap runs from the widest right
  // edge. Measured from "Chop" itself it would include the column's unused width.
  float widest = 0.0f;
  for (const std::string_view kind : kWorkKinds)
    widest = std::max(widest, gui.rect(fmt::format("recipe.skill:{}", kind)).max.x);
  EXPECT_FLOAT_EQ(gui.rect("recipe.skill_level:Chop").min.x - widest, 12.0f);
  // "Harvest" and "Chop" are neighbouring rows, so this is the gap between two rows.
  EXPECT_FLOAT_EQ(gui.rect("recipe.skill:Chop").min.y - gui.rect("recipe.skill:Harvest").max.y, 4.0f);

  // A level cell reaches halfway into the gaps around it, so neighbours meet without a dead strip.
  const ui::ItemRect zero = gui.rect("recipe.preference:Chop:0");
  const ui::ItemRect one = gui.rect("recipe.preference:Chop:1");
  const ui::ItemRect below = gui.rect("recipe.preference:Mine:0");
  // Equality catches both errors: a strip between cells where a click does nothing, and an overlap
  // where two cells claim the same point.
  EXPECT_FLOAT_EQ(one.min.x, zero.max.x);
  EXPECT_FLOAT_EQ(below.min.y, zero.max.y);
}

}  // namespace
}  // namespace qm
