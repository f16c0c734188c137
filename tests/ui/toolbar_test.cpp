// The toolbar and its flyout on a headless GUI: what each button shows, selects and sends, where the
// two groups sit, the text-only buttons of a sheet without the sprites, and the flyout's window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "../client/fixtures.hpp"
#include "app/panel_access.hpp"
#include "app/poll_phase.hpp"
#include "support.hpp"
#include "sync/mirror_access.hpp"
#include "ui/components/hud.hpp"
#include "ui/components/tool_flyout.hpp"
#include "ui/components/toolbar.hpp"

namespace qm {
namespace {

// Drives the toolbar and its flyout through simulated clicks and pointer moves, then checks the
// panel state, the messages sent and the geometry that was drawn. The fixture's draw callback runs
// the toolbar and then the flyout over one shared game state, which tests prepare directly through
// mirror and PanelAccess. Its helpers read the result of the latest frame: colours come from the
// vertex buffers, texts from what was drawn inside a rectangle. Many checks therefore need the
// pointer moved away and a new frame drawn first, as hovering changes a button's colour and opens
// a tooltip.
constexpr float kDisplay = 1200.0f;

// Expected texts pass through this before they are compared with drawn text, because ImGui draws
// no geometry for a space. "Build (B)" is thus compared as "Build(B)".
std::string without_spaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

struct Toolbar : ::testing::Test {
  test::HeadlessGui gui{kDisplay, kDisplay};
  test::App app;
  // A reference into the app, so assigning a fresh GameState to it resets the state that the draw
  // callback and poll_phase use.
  GameState& game = app.app.game;
  ui::AppAsks app_asks;
  // Must stay below gui, whose textures it needs while the fixture is being constructed.
  SpriteSheet sheet = test::patterned_sheet(gui.textures);
  FrameInput input = [] {
    FrameInput in;
    in.window_width = in.window_height = kDisplay;
    return in;
  }();
  std::function<void()> draw = [this] {
    ui::Asks ask{app.app.game, *app.app.network, app_asks};
    ui::PanelContext context{gui.gui, app.app.game, app.app.diagnostics, *app.app.network, ask, sheet, input, 0.0};
    ui::toolbar::draw(context);
    ui::tool_flyout::draw(context);
  };

  void click(const std::string& key) { gui.click("toolbar." + key, draw); }
  // Hands over the messages sent since the previous call, so a test that checks twice sees just
  // the new ones the second time.
  std::vector<ClientMessage> sent() { return app.sent(); }
  // The button's own text, with the pointer (and so any tooltip) away from it.
  std::string label(const std::string& key) {
    pointer_away();
    return gui.drawn_text("toolbar." + key);
  }

  // The colour of the fill drawn exactly over the button, 0 when there is none.
  ImU32 fill(const std::string& key) const {
    // Reads the last recorded rectangle and the last draw data, so a frame has to be drawn before
    // this is called.
    const ui::ItemRect r = gui.rect("toolbar." + key);
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
      for (int i = 0; i + 2 < v.Size; ++i) {
        // ImGui writes a plain filled rectangle as four vertices that start top left, top right,
        // bottom right. Matching these three exactly finds the button's own background and passes
        // over its text and its smaller sprite.
        if (v[i].pos.x == r.min.x && v[i].pos.y == r.min.y && v[i + 1].pos.x == r.max.x && v[i + 1].pos.y == r.min.y &&
            v[i + 2].pos.x == r.max.x && v[i + 2].pos.y == r.max.y) {
          return v[i].col;
        }
      }
    }
    return 0;
  }
  // Gives the style colour in the packed form that vertices carry, so it can be compared directly
  // with the result of fill.
  static ImU32 colour(ImGuiCol which) { return ImGui::GetColorU32(which); }

  void pointer_away() {
    // ImGui takes this position to mean that there is no mouse. The frame that follows redraws the
    // buttons without hover.
    ImGui::GetIO().MousePos = {-FLT_MAX, -FLT_MAX};
    gui.frame(draw);
  }

  // What the tooltip shows while the pointer rests on the button's right end, where the tooltip
  // opens clear of the column and its labels.
  std::string hover_text(const std::string& key) {
    // This frame makes sure the button's rectangle is current before the pointer is aimed at it.
    gui.frame(draw);
    const ui::ItemRect r = gui.rect("toolbar." + key);
    ImGui::GetIO().MousePos = {r.max.x - 2.0f, r.centre().y};
    // One frame is not enough: the hover has to register, and ImGui keeps a new auto-sized window
    // hidden while it measures the content.
    for (int i = 0; i < 3; ++i) gui.frame(draw);
    // ImGui gives its first tooltip window this name and keeps the window after the tooltip has
    // gone, so Active is what tells whether it is showing now.
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    if (tip == nullptr || !tip->Active) return {};
    // Adds the tooltip window to the item log under a name of its own, so that drawn_text can read
    // it like any recorded widget.
    ui::item_log()->rects["tooltip"] = {tip->Pos, {tip->Pos.x + tip->Size.x, tip->Pos.y + tip->Size.y}};
    return gui.drawn_text("tooltip");
  }

  const ImGuiWindow* flyout() const {
    const ImGuiWindow* window = ImGui::FindWindowByName("tool_flyout");
    // ImGui still finds a window that has stopped being drawn; one that is not active counts as
    // closed here.
    return window && window->Active ? window : nullptr;
  }
};

TEST_F(Toolbar, AListButtonAsksForAMissingListOnceAndASecondClickClosesIt) {
  struct Case {
    const char* key;
    OpenPanel panel;
    // Stands in for the server's answer by putting an empty list into the mirror.
    void (*receive_list)(GameState&);
    ClientMessage request;
  };
  const Case cases[] = {
      {"tb:build", OpenPanel::BuildList, [](GameState& g) { mirror(g).buildables.emplace(); }, msg::GetBuildables{}},
      {"tb:plant", OpenPanel::PlantList, [](GameState& g) { mirror(g).plantables.emplace(); }, msg::GetPlantables{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Forgets the lists and the open flyout, so that the second button starts from the same state
    // as the first.
    game = GameState{};
    click(c.key);
    EXPECT_EQ(game.panels().layout.flyout, c.panel);
    EXPECT_EQ(sent(), std::vector<ClientMessage>{c.request});
    click(c.key);
    EXPECT_EQ(game.panels().layout.flyout, OpenPanel::None);
    // The list is still missing at this point, yet closing the flyout must not ask for it again.
    EXPECT_TRUE(sent().empty());

    c.receive_list(game);
    click(c.key);
    EXPECT_EQ(game.panels().layout.flyout, c.panel);
    EXPECT_TRUE(sent().empty());  // an empty list is still a list
  }
}

TEST_F(Toolbar, AFlyoutButtonSwitchesStraightFromAnotherFlyout) {
  struct Case {
    OpenPanel open;
    const char* key;
    OpenPanel after;
    const char* was_selected;
  };
  const Case cases[] = {
      {OpenPanel::PlantList, "tb:build", OpenPanel::BuildList, "tb:plant"},
      {OpenPanel::BuildList, "tb:plant", OpenPanel::PlantList, "tb:build"},
      {OpenPanel::Zones, "tb:orders", OpenPanel::Orders, "tb:zones"},
      {OpenPanel::Orders, "tb:zones", OpenPanel::Zones, "tb:orders"},
  };
  // With both lists present, opening Build or Plant has nothing to request, which the check for no
  // messages at the end relies on.
  mirror(game).buildables.emplace();
  mirror(game).plantables.emplace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    PanelAccess::of(game).layout.flyout = c.open;
    gui.frame(draw);
    EXPECT_EQ(fill(c.was_selected), colour(ImGuiCol_Header));
    click(c.key);
    EXPECT_EQ(game.panels().layout.flyout, c.after);
    // The click left the pointer on the button; it has to go before the colours are read, or the
    // hover colour could stand in for the plain one.
    pointer_away();
    EXPECT_EQ(fill(c.key), colour(ImGuiCol_Header));
    EXPECT_EQ(fill(c.was_selected), colour(ImGuiCol_Button));
  }
  EXPECT_TRUE(sent().empty());
}

TEST_F(Toolbar, GoalsAndAreasShowOnlyWithTheDebugTools) {
  // Both windows are marked open from the start. Their buttons must stay hidden all the same, and
  // must show as selected as soon as the debug tools bring them in.
  PanelAccess::of(game).layout.goals = true;
  PanelAccess::of(game).layout.areas = true;
  gui.frame(draw);
  EXPECT_FALSE(gui.has("toolbar.tb:goals"));
  EXPECT_FALSE(gui.has("toolbar.tb:areas"));
  EXPECT_FLOAT_EQ(gui.rect("toolbar.tb:debug").max.y, kDisplay - 8.0f);  // the lowest button now

  click("tb:debug");
  EXPECT_TRUE(game.panels().layout.debug_tools);
  pointer_away();
  ASSERT_TRUE(gui.has("toolbar.tb:goals"));
  ASSERT_TRUE(gui.has("toolbar.tb:areas"));
  EXPECT_FLOAT_EQ(gui.rect("toolbar.tb:goals").max.y, kDisplay - 8.0f);
  EXPECT_EQ(fill("tb:goals"), colour(ImGuiCol_Header));
  EXPECT_EQ(fill("tb:areas"), colour(ImGuiCol_Header));
  EXPECT_EQ(fill("tb:debug"), colour(ImGuiCol_Header));

  // Areas asks for the world's areas each time it opens, never when it closes.
  click("tb:areas");
  // Areas was set open above, so this first click closes it and the next one opens it.
  EXPECT_FALSE(game.panels().layout.areas);
  EXPECT_TRUE(sent().empty());
  click("tb:areas");
  EXPECT_TRUE(game.panels().layout.areas);
  EXPECT_EQ(sent(), std::vector<ClientMessage>{msg::GetDebugWorldMeta{}});

  // Goals leaves asking to the goals window.
  click("tb:goals");
  EXPECT_FALSE(game.panels().layout.goals);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Toolbar, SaveWaitsForTheServerAndIgnoresClicksMeanwhile) {
  // Success and failure must both end the wait, otherwise an error would leave the button stuck on
  // "Saving...".
  const ServerMessage answers[] = {msg::SaveComplete{}, msg::Error{"disk full"}};
  for (const ServerMessage& answer : answers) {
    SCOPED_TRACE(answer.index());
    gui.frame(draw);
    EXPECT_EQ(label("tb:save"), "Save");
    // The lower group is stacked upwards from the bottom, so a second button in Save's slot would
    // push Stockpile up. Its top edge is the measure for that.
    const float stockpile_top = gui.rect("toolbar.tb:stockpile").min.y;
    click("tb:save");
    EXPECT_TRUE(game.panels().save_pending);
    // In the frame of the click the slot still holds one button: nothing above it moves.
    EXPECT_FLOAT_EQ(gui.rect("toolbar.tb:stockpile").min.y, stockpile_top);
    EXPECT_EQ(sent(), std::vector<ClientMessage>{msg::SaveGame{}});

    click("tb:save");
    click("tb:save");
    EXPECT_TRUE(sent().empty());
    // This has to come before the call to label, which moves the pointer away from the button.
    EXPECT_EQ(fill("tb:save"), colour(ImGuiCol_Header));  // selected, even under the pointer
    EXPECT_EQ(label("tb:save"), "Saving...");

    // Holds back what is written to stderr while the answer is handled; the captured text is read
    // and dropped.
    test::StderrCapture quiet;
    ASSERT_TRUE(app.peer.deliver(answer));
    std::optional<ScreenTransition> transition;
    // Delivering only queues the answer at the peer. The pending flag clears once this poll has
    // taken the message in.
    poll_phase(transition, app.app, Phase::Playing, 1.0);
    quiet.text();
    EXPECT_FALSE(game.panels().save_pending);
    EXPECT_EQ(label("tb:save"), "Save");
    EXPECT_EQ(fill("tb:save"), colour(ImGuiCol_Button));
  }
}

TEST_F(Toolbar, DisplayButtonsFlipTheirFlagAndShowItAsSelection) {
  struct Case {
    const char* key;
    // A pointer to member lets one loop read a different flag of the layout for each button.
    bool WindowLayout::*flag;
  };
  const Case cases[] = {
      {"tb:goals", &WindowLayout::goals},
      {"tb:debug", &WindowLayout::debug_tools},
      {"tb:stockpile", &WindowLayout::stockpile},
      {"tb:list", &WindowLayout::population},
      {"tb:overlays", &WindowLayout::zone_overlays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    game = GameState{};
    // The Goals button exists only with the debug tools on. The Debug case therefore starts from
    // true and is switched off first.
    PanelAccess::of(game).layout.debug_tools = true;
    // Two clicks cover both directions, whatever the flag's default is.
    for (int i = 0; i < 2; ++i) {
      const bool before = game.panels().layout.*c.flag;
      click(c.key);
      EXPECT_EQ(game.panels().layout.*c.flag, !before);
      pointer_away();
      EXPECT_EQ(fill(c.key), colour(game.panels().layout.*c.flag ? ImGuiCol_Header : ImGuiCol_Button));
    }
  }
  EXPECT_TRUE(sent().empty());
}

TEST_F(Toolbar, TheTwoGroupsHugOppositeEndsOfTheColumn) {
  // With the debug tools on, Goals and Areas take part too, so the lower group is checked at its
  // full length.
  PanelAccess::of(game).layout.debug_tools = true;
  for (const float height : {kDisplay, 700.0f}) {
    SCOPED_TRACE(height);
    // Changing the height between frames shows that the lower group follows the bottom edge while
    // the upper group stays where it was.
    ImGui::GetIO().DisplaySize = {kDisplay, height};
    gui.frame(draw);
    const ImGuiWindow* panel = ImGui::FindWindowByName("##toolbar");
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(panel->Pos.y, ui::hud::kHeight);
    EXPECT_FLOAT_EQ(panel->Size.x, 150.0f);
    EXPECT_FLOAT_EQ(panel->Size.y, height - ui::hud::kHeight);

    const float button = ui::toolbar::bar_btn_height();
    EXPECT_FLOAT_EQ(button, 26.0f + 2.0f * ImGui::GetStyle().FramePadding.y);
    // Top-down from 8 below the panel's top edge.
    float y = ui::hud::kHeight + 8.0f;
    for (const char* key : {"tb:zones", "tb:orders", "tb:build", "tb:plant"}) {
      SCOPED_TRACE(key);
      const ui::ItemRect r = gui.rect(std::string("toolbar.") + key);
      EXPECT_FLOAT_EQ(r.min.x, 6.0f);
      EXPECT_FLOAT_EQ(r.max.x, 150.0f - 6.0f);
      EXPECT_FLOAT_EQ(r.min.y, y);
      EXPECT_FLOAT_EQ(r.max.y, y + button);
      y += button + 4.0f;
    }
    // Bottom-up from 8 above the bottom edge, with the 6-point line between Save and Stockpile.
    y = height - 8.0f;
    for (const char* key :
         {"tb:goals", "tb:areas", "tb:debug", "tb:save", "tb:messages", "", "tb:stockpile", "tb:list", "tb:overlays"}) {
      if (*key == '\0') {
        // The empty key stands for the line. y already lies 4 points above the last button, so
        // taking off the line's 6 and another gap of 4 puts 14 points between the buttons on
        // either side.
        y -= 6.0f + 4.0f;
        continue;
      }
      SCOPED_TRACE(key);
      const ui::ItemRect r = gui.rect(std::string("toolbar.") + key);
      EXPECT_FLOAT_EQ(r.min.x, 6.0f);
      EXPECT_FLOAT_EQ(r.max.x, 150.0f - 6.0f);
      EXPECT_FLOAT_EQ(r.max.y, y);
      EXPECT_FLOAT_EQ(r.min.y, y - button);
      y -= button + 4.0f;
    }
  }
}

TEST_F(Toolbar, EveryButtonShowsItsLabelAndHoverTextWithOrWithoutItsSprite) {
  // A sheet one cell short: the sprites of row 31 cannot be cut, those of row 30 can.
  sheet = test::patterned_sheet(gui.textures, 31);
  PanelAccess::of(game).layout.debug_tools = true;
  struct Case {
    const char* key;
    const char* label;
    const char* hover;
    // True where the sprite lies in row 30 and can be cut from the short sheet, false where the
    // button must fall back to text alone.
    bool sprite;
  };
  const Case cases[] = {
      {"tb:zones", "Zones", "Zones \u2014 rectangular (harvest / haul / stockpile / forestry)", true},
      {"tb:orders", "Orders", "Orders \u2014 designate (harvest / haul / chop / mine)", false},
      {"tb:build", "Build", "Build (B)", false},
      {"tb:plant", "Plant", "Plant (P)", true},
      {"tb:goals", "Goals", "Faction goals (O)", false},
      {"tb:areas", "Areas", "Spectate areas (V)", false},
      {"tb:debug", "Debug", "Debug tools (spectate / goals / spawn)", false},
      {"tb:save", "Save", "Save world", true},
      {"tb:stockpile", "Stockpile", "Stockpile counts", true},
      {"tb:list", "Population", "Population list", false},
      {"tb:overlays", "Overlays", "Zone overlays", true},
  };
  gui.frame(draw);
  const ui::ItemRect zones = gui.rect("toolbar.tb:zones");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The tooltip is read first; label then moves the pointer away and draws again, so the sprite
    // search below works on a frame without hover.
    EXPECT_EQ(hover_text(c.key), without_spaces(c.hover));
    EXPECT_EQ(label(c.key), without_spaces(c.label));
    const ui::ItemRect r = gui.rect(std::string("toolbar.") + c.key);
    // The sprite: one cell of the sheet, 26 points square at the button's left padding.
    std::vector<test::SheetImage> sprites;
    for (const test::SheetImage& image : test::sheet_images(sheet))
      if (image.inside(r)) sprites.push_back(image);
    // An ASSERT, since sprites[0] is read below and must exist.
    ASSERT_EQ(sprites.size(), c.sprite ? 1u : 0u);
    if (c.sprite) {
      const test::SheetImage& s = sprites[0];
      EXPECT_EQ(s.source[2] - s.source[0], 8.0f);
      EXPECT_EQ(s.source[3] - s.source[1], 8.0f);
      // The source is given in sheet pixels with cells of 8, so the bottom edge is 31 * 8 = 248
      // and the top edge 240, the start of row 30.
      EXPECT_EQ(s.source[3], 31.0f * 8.0f);  // row 30: the last of this sheet
      EXPECT_EQ(s.min.x, r.min.x + ImGui::GetStyle().FramePadding.x);
      EXPECT_EQ(s.max.x - s.min.x, ui::toolbar::kSpriteSize);
      EXPECT_EQ(s.max.y - s.min.y, ui::toolbar::kSpriteSize);
      // Equal sums of top and bottom mean equal centres, without a division.
      EXPECT_EQ(s.min.y + s.max.y, r.min.y + r.max.y);  // centred
      EXPECT_TRUE(s.premultiplied);
    }
    // Compared with Zones, which has its sprite, so a button without one must keep the same size.
    EXPECT_FLOAT_EQ(r.max.x - r.min.x, zones.max.x - zones.min.x);
    EXPECT_FLOAT_EQ(r.max.y - r.min.y, zones.max.y - zones.min.y);
  }

  // A text-only button is selected and clicked like any other.
  PanelAccess::of(game).layout.flyout = OpenPanel::Orders;
  pointer_away();
  EXPECT_EQ(fill("tb:orders"), colour(ImGuiCol_Header));
  click("tb:orders");
  EXPECT_EQ(game.panels().layout.flyout, OpenPanel::None);

  PanelAccess::of(game).save_pending = true;
  EXPECT_EQ(hover_text("tb:save"), "Saving...");
  EXPECT_EQ(label("tb:save"), "Saving...");
}

TEST_F(Toolbar, TheFlyoutSitsBesideTheToolbarOnlyWhileAFlyoutIsOpen) {
  gui.frame(draw);
  EXPECT_EQ(flyout(), nullptr);
  for (const OpenPanel open : {OpenPanel::Zones, OpenPanel::Orders, OpenPanel::BuildList, OpenPanel::PlantList}) {
    SCOPED_TRACE(static_cast<int>(open));
    PanelAccess::of(game).layout.flyout = open;
    gui.frame(draw);
    // The next frame must put the window back, so its place cannot depend on where the player or
    // ImGui last left it.
    ImGui::SetWindowPos("tool_flyout", {400.0f, 300.0f});  // as if dragged away
    gui.frame(draw);
    const ImGuiWindow* window = flyout();
    ASSERT_NE(window, nullptr);
    // The toolbar is 150 points wide, so this leaves a gap of 4 beside it.
    EXPECT_FLOAT_EQ(window->Pos.x, 154.0f);
    EXPECT_FLOAT_EQ(window->Pos.y, 38.0f);
  }

  // Its own toolbar button closes it again.
  mirror(game).plantables.emplace();
  // The loop ended with the plant list open, so this click closes the flyout.
  click("tb:plant");
  EXPECT_EQ(game.panels().layout.flyout, OpenPanel::None);
  EXPECT_EQ(flyout(), nullptr);
}

}  // namespace
}  // namespace qm
