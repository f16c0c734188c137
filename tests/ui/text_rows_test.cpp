// The widgets that show server text as it is: whole when it holds ImGui's id markers, and drawn exactly
// as ImGui's own widgets draw a plain label.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "support.hpp"
#include "ui/gui.hpp"
#include "ui/widgets/destroying_button.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm {
namespace {

constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;

// What a window's draw list holds: every vertex, index and command, to compare two ways of drawing.
struct DrawnList {
  std::vector<float> vertices;  // x, y, u, v, colour of each
  std::vector<ImDrawIdx> indices;
  std::vector<float> commands;  // clip rectangle, element count, texture of each non-empty command

  static DrawnList of(const ImDrawList& list) {
    DrawnList out;
    for (const ImDrawVert& v : list.VtxBuffer)
      out.vertices.insert(out.vertices.end(), {v.pos.x, v.pos.y, v.uv.x, v.uv.y, static_cast<float>(v.col)});
    out.indices.assign(list.IdxBuffer.begin(), list.IdxBuffer.end());
    for (const ImDrawCmd& c : list.CmdBuffer) {
      if (c.ElemCount == 0) continue;
      out.commands.insert(out.commands.end(),
                          {c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w, static_cast<float>(c.ElemCount),
                           static_cast<float>(reinterpret_cast<uintptr_t>(c.TextureId))});
    }
    return out;
  }
  bool operator==(const DrawnList&) const = default;
};

struct TextRows : ::testing::Test {
  test::HeadlessGui gui;

  // The draw list of window `name` after `widget` was laid out in it, on the frame after it appeared.
  DrawnList drawn_in_window(const char* name, const std::function<void()>& widget, bool titled = false) {
    DrawnList out;
    const auto draw = [&] {
      ImGui::SetNextWindowPos({100.0f, 100.0f});
      ImGui::SetNextWindowSize({260.0f, 160.0f});
      const bool shown =
          titled ? ui::begin_titled_window("Ann Cole", name, nullptr, kFlags) : ImGui::Begin(name, nullptr, kFlags);
      if (shown) widget();
      out = DrawnList::of(*ImGui::GetWindowDrawList());
      ImGui::End();
    };
    gui.frame(draw);
    gui.frame(draw);
    return out;
  }
};

TEST_F(TextRows, APlainLabelIsDrawnExactlyAsImGuiDrawsItsOwn) {
  const std::string plain = "Ann Cole";
  const std::string overlong = "Ann Cole of the Long Name that does not fit the row";
  struct Case {
    const char* what;
    std::function<void()> imgui, ours;
  };
  const Case cases[] = {
      {"selectable spanning the row", [&] { ImGui::Selectable(plain.c_str(), true); },
       [&] { ui::text_selectable(plain, true); }},
      {"selectable of a set width",
       [&] {
         ImGui::Selectable(plain.c_str(), false, 0, {120.0f, 0.0f});
       },
       [&] { ui::text_selectable(plain, false, 120.0f); }},
      {"selectable wider than its window", [&] { ImGui::Selectable(overlong.c_str(), false); },
       [&] { ui::text_selectable(overlong, false); }},
      {"selectable after a sprite",
       [&] {
         ImGui::Dummy({24.0f, 24.0f});
         ImGui::SameLine();
         ImGui::Selectable(plain.c_str(), false);
       },
       [&] {
         ImGui::Dummy({24.0f, 24.0f});
         ImGui::SameLine();
         ui::text_selectable(plain, false);
       }},
      {"drop-down face",
       [&] {
         if (ImGui::BeginCombo("##combo", plain.c_str())) ImGui::EndCombo();
       },
       [&] {
         if (ui::text_combo("##combo", plain, "combo")) ImGui::EndCombo();
       }},
      {"drop-down face cut at the arrow",
       [&] {
         if (ImGui::BeginCombo("##combo", overlong.c_str())) ImGui::EndCombo();
       },
       [&] {
         if (ui::text_combo("##combo", overlong, "combo")) ImGui::EndCombo();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drawn_in_window("w", c.imgui), drawn_in_window("w", c.ours));
  }

  const auto contents = [] { ImGui::TextUnformatted("inside"); };
  EXPECT_EQ(drawn_in_window("Ann Cole###titled", contents), drawn_in_window("titled", contents, true));
}

TEST_F(TextRows, TextHoldingIdMarkersIsShownWhole) {
  const std::string name = "Ann##B ###Cole";
  gui.frame([&] {
    ImGui::SetNextWindowPos({100.0f, 100.0f});
    ImGui::SetNextWindowSize({400.0f, 300.0f});
    ui::begin_titled_window(name, "titled", nullptr, kFlags);
    ui::mark_item("title");
    ui::text_selectable(name, false);
    ui::mark_item("row");
    if (ui::text_combo("##combo", name, "combo")) ImGui::EndCombo();
    ImGui::End();
  });
  for (const char* mark : {"title", "row", "combo"}) EXPECT_EQ(gui.drawn_text(mark), "Ann##B###Cole") << mark;
}

// A click that makes a destroying button come to stand under the pointer: the button takes no click
// there, also the second click at the same spot, until the pointer has left it.
TEST(DestroyingButton, TakesNoClickWhereTheLastClickLandedUntilThePointerLeaves) {
  test::HeadlessGui gui;
  bool linked = false;
  int offers = 0;
  int breaks = 0;
  const auto draw = [&] {
    ui::watch_clicks();
    ImGui::SetNextWindowPos({0.0f, 0.0f});
    ImGui::Begin("portal", nullptr, ImGuiWindowFlags_NoSavedSettings);
    // What the click asked for comes a few frames later, in the place of what was clicked.
    if (!linked) {
      if (ui::marked_button("Offer connection...", "offer")) ++offers;
    } else if (ui::destroying_button("Disconnect", "disconnect")) {
      ++breaks;
    }
    ImGui::End();
  };
  gui.click("offer", draw);
  ASSERT_EQ(offers, 1);
  linked = true;
  for (int i = 0; i < 3; ++i) gui.frame(draw);
  const ImVec2 spot = ImGui::GetIO().MousePos;
  ASSERT_TRUE(gui.has("disconnect"));
  ASSERT_TRUE(gui.rect("disconnect").min.x <= spot.x && spot.x <= gui.rect("disconnect").max.x);

  // A double click's second half, and a third click, all at the spot: nothing breaks.
  for (int click = 0; click < 2; ++click) {
    ImGui::GetIO().MouseDown[0] = true;
    gui.frame(draw);
    ImGui::GetIO().MouseDown[0] = false;
    gui.frame(draw);
  }
  EXPECT_EQ(breaks, 0);

  // Once the pointer has been elsewhere, the button is the player's to click.
  ImGui::GetIO().MousePos = {spot.x + 300.0f, spot.y + 300.0f};
  gui.frame(draw);
  gui.click("disconnect", draw);
  EXPECT_EQ(breaks, 1);
}

}  // namespace
}  // namespace qm
