// The item log file that lets tests drive the real window from outside.
#include "ui/item_log_file.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm {
namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(ItemLogFile, HoldsTheLastFrameAndIsRewrittenOnlyWhenItChanges) {
  test::HeadlessGui gui;
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / ("items_" + std::to_string(::getpid()) + ".json");
  ui::ItemLogFile file(path);
  auto frame = [&](bool with_button) {
    file.begin_frame();
    gui.frame([&] {
      ImGui::Begin("window");
      ui::label("Type: Tree");
      if (with_button) ui::marked_button("Go", "go");
      ImGui::End();
    });
    file.end_frame();
  };

  // A window is hidden in the frame it first appears: nothing of it is on the screen to log.
  frame(true);
  EXPECT_EQ(nlohmann::json::parse(read(path)), nlohmann::json::object());
  frame(true);
  const nlohmann::json first = nlohmann::json::parse(read(path));
  ASSERT_TRUE(first.contains("text:Type: Tree"));
  ASSERT_TRUE(first.contains("go"));
  EXPECT_EQ(first["go"].size(), 4u);
  EXPECT_LT(first["go"][0].get<float>(), first["go"][2].get<float>());

  // The same frame again leaves the file alone.
  std::ofstream(path, std::ios::trunc) << "untouched";
  frame(true);
  EXPECT_EQ(read(path), "untouched");

  // A widget that is not drawn again is gone from the file.
  frame(false);
  const nlohmann::json second = nlohmann::json::parse(read(path));
  EXPECT_TRUE(second.contains("text:Type: Tree"));
  EXPECT_FALSE(second.contains("go"));
  std::filesystem::remove(path);
}

TEST(ItemLogFile, TextsThatAreNotUtf8StillMakeJson) {
  ui::ItemLog log;
  log.rects["text:\xff\xfe name"] = ui::ItemRect{{1, 2}, {3, 4}};
  const nlohmann::json parsed = nlohmann::json::parse(ui::item_log_json(log));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed.begin().value(), nlohmann::json({1, 2, 3, 4}));
}

}  // namespace
}  // namespace qm
