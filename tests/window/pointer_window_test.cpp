// The pointer in a real window on an X server, moved as remote-desktop tools, tablets and xdotool move
// it: absolute moves only, never a relative nudge. The GUI and the map must agree on where it is.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/frame_input.hpp"
#include "platform/window.hpp"
#include "ui/pointer_over_gui.hpp"

extern char** environ;

namespace qm {
namespace {

using Point = std::pair<int, int>;

constexpr const char* kButtons[] = {"Population", "Zones"};
constexpr Point kMapSpot{700, 640};

// A toolbar of two buttons over a map, read as the playing screen reads them: the map takes a left
// press only when the last GUI pass left the pointer off the GUI.
class PointerOnX11 : public testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().Fonts->AddFontDefault();
    auto opened = platform::Window::open({});
    if (auto* reason = std::get_if<std::string>(&opened)) FAIL() << "no window on the X server: " << *reason;
    window_ = std::move(std::get<std::unique_ptr<platform::Window>>(opened));
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11") << "the test needs an X server and SDL's x11 video driver";
    FILE* search = popen("xdotool search --name '^Quillmere$'", "r");
    ASSERT_NE(search, nullptr);
    char id[64] = {};
    const bool found = fgets(id, sizeof id, search) != nullptr;
    ASSERT_EQ(pclose(search), 0) << "xdotool (Debian package xdotool) found no window titled Quillmere";
    ASSERT_TRUE(found);
    x_window_ = std::string(id, strcspn(id, "\n"));
    for (int i = 0; i < 3; ++i) frame();  // the toolbar is laid out
    xdotool({"windowfocus", "--sync", x_window_});
  }

  void TearDown() override {
    window_.reset();
    ImGui::DestroyContext();
  }

  void frame() {
    FrameInput input;
    ASSERT_TRUE(window_->begin_frame(input));
    if (input.pressed(MouseButton::Left) && !over_gui_)
      map_presses_.push_back({int(input.mouse_x), int(input.mouse_y)});
    if (input.pressed(Key::X)) ++marks_;
    ImGui::SetNextWindowPos(ImVec2(0, 100));
    ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    for (const char* name : kButtons) {
      if (ImGui::Button(name, ImVec2(160, 40))) gui_clicks_.push_back(name);
      const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
      button_centres_[name] = {int((min.x + max.x) / 2), int((min.y + max.y) / 2)};
    }
    ImGui::End();
    over_gui_ = ui::pointer_over_gui();
    window_->end_frame();
  }

  // Runs xdotool on the window's display while the frames go on, then frames until the client has
  // seen the tap of X that ends every command: everything xdotool sent before it has reached the
  // frames by then, and two more frames let the GUI finish a click.
  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    for (const char* tail : {"key", "x"}) args.push_back(tail);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0)
        << "cannot run xdotool (Debian package xdotool)";
    const int marks_before = marks_;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exited || marks_ == marks_before) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window never saw the end of: xdotool " << args[1];
      ASSERT_NO_FATAL_FAILURE(frame());
      int status = 0;
      if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << args[1] << " failed";
      }
    }
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(frame());
  }

  // A plain absolute move to a point of the window, and a click there.
  void click_at(Point p) {
    xdotool({"mousemove", "--window", x_window_, "--sync", std::to_string(p.first), std::to_string(p.second), "click",
             "1"});
  }

  std::unique_ptr<platform::Window> window_;
  std::string x_window_;
  std::map<std::string, Point> button_centres_;
  bool over_gui_ = false;
  int marks_ = 0;
  std::vector<std::string> gui_clicks_;
  std::vector<Point> map_presses_;
};

TEST_F(PointerOnX11, EachClickReachesWhatIsUnderThePointerAfterAbsoluteMoves) {
  const struct {
    const char* what;
    Point at;
    std::vector<std::string> gui_clicks;
    std::vector<Point> map_presses;
  } steps[] = {
      {"a toolbar button", button_centres_.at("Population"), {"Population"}, {}},
      {"the map after the toolbar", kMapSpot, {"Population"}, {kMapSpot}},
      {"another toolbar button after the map", button_centres_.at("Zones"), {"Population", "Zones"}, {kMapSpot}},
      {"the map once more",
       {kMapSpot.first + 40, kMapSpot.second},
       {"Population", "Zones"},
       {kMapSpot, {kMapSpot.first + 40, kMapSpot.second}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string("a click on ") + step.what);
    ASSERT_NO_FATAL_FAILURE(click_at(step.at));
    EXPECT_EQ(gui_clicks_, step.gui_clicks);
    EXPECT_EQ(map_presses_, step.map_presses);
  }
}

}  // namespace
}  // namespace qm
