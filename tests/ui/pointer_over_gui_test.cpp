// Whether the pointer is over the GUI, decided at the end of the pass.
#include <gtest/gtest.h>
#include <imgui.h>

#include "support.hpp"
#include "ui/pointer_over_gui.hpp"

namespace qm {
namespace {

struct PointerOverGui : ::testing::Test {
  test::HeadlessGui gui;
  bool modal = false;
  bool over = false;
  std::function<void()> draw = [this] {
    ImGui::SetNextWindowPos({100.0f, 100.0f});
    ImGui::SetNextWindowSize({200.0f, 100.0f});
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
    if (modal) ImGui::OpenPopup("modal");
    if (ImGui::BeginPopupModal("modal")) ImGui::EndPopup();
    over = ui::pointer_over_gui();
  };
  bool at(ImVec2 point, bool button_held = false) {
    ImGui::GetIO().MousePos = point;
    ImGui::GetIO().MouseDown[0] = button_held;
    gui.frame(draw);
    gui.frame(draw);
    return over;
  }
};

TEST_F(PointerOverGui, OnlyWhereAWindowIsOrEverywhereUnderAModal) {
  EXPECT_TRUE(at({150.0f, 150.0f}));
  EXPECT_FALSE(at({50.0f, 150.0f}));
  // Where the toolkit keeps its implicit window, which nothing draws into and nobody sees.
  EXPECT_FALSE(at({400.0f, 400.0f}));
  EXPECT_FALSE(at({-FLT_MAX, -FLT_MAX}));  // no pointer
  modal = true;
  EXPECT_TRUE(at({50.0f, 150.0f}));
}

TEST_F(PointerOverGui, ADragFromTheMapOntoAWindowEndsOverTheGui) {
  EXPECT_FALSE(at({50.0f, 150.0f}, true));
  ImGui::GetIO().MousePos = {150.0f, 150.0f};
  gui.frame(draw);
  EXPECT_FALSE(ImGui::GetIO().WantCaptureMouse);  // the toolkit's own answer stays with the map
  EXPECT_TRUE(over);
}

TEST(TypingInGui, OnlyWhileATextFieldHasTheKeyboard) {
  test::HeadlessGui gui;
  char text[16] = "";
  bool typing = false;
  const std::function<void()> draw = [&] {
    ImGui::Begin("form");
    ImGui::InputText("##field", text, sizeof text);
    ui::mark_item("field");
    ImGui::Button("button");
    ui::mark_item("button");
    ImGui::End();
    typing = ui::typing_in_gui();
  };
  gui.frame(draw);
  EXPECT_FALSE(typing);
  gui.click("field", draw);
  EXPECT_TRUE(typing);
  gui.click("button", draw);
  EXPECT_FALSE(typing);
}

}  // namespace
}  // namespace qm
