// Finding and loading the sprite sheet before the first frame.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <vector>

#include "startup.hpp"
#include "support.hpp"
#include "ui/spritesheet_atlas.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(SpriteSheetLookup, BundleResourcesThenBesideTheExecutableThenTheWorkingDirectory) {
  const fs::path exe = "/Apps/Quillmere.app/Contents/MacOS/quillmere";
  const fs::path bundle = "/Apps/Quillmere.app/Contents/Resources/gfx.png";
  const fs::path beside = "/Apps/Quillmere.app/Contents/MacOS/assets/gfx.png";
  const fs::path working = "assets/gfx.png";
  struct Case {
    std::set<fs::path> present;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {{bundle, beside, working}, bundle},
      {{beside, working}, beside},
      {{working}, working},
      {{}, std::nullopt},
  };
  for (const auto& [present, expected] : cases) {
    EXPECT_EQ(find_sprite_sheet(exe, [&](const fs::path& p) { return present.contains(p); }), expected);
  }
  // Without an executable path, or with too few parent folders, those candidates are skipped.
  const std::set<fs::path> everywhere{bundle, beside, working, "/assets/gfx.png", "/Resources/gfx.png"};
  auto exists = [&](const fs::path& p) { return everywhere.contains(p); };
  EXPECT_EQ(find_sprite_sheet(std::nullopt, exists), working);
  EXPECT_EQ(find_sprite_sheet(fs::path("/quillmere"), exists), fs::path("/assets/gfx.png"));
}

TEST(SpriteSheetLoading, UploadsTheWorldsTextureAndTheGuisOrSaysWhyNot) {
  test::FakeTextures textures;
  auto loaded = load_sprite_sheet(QM_SOURCE_DIR "/assets/gfx.png", textures);
  ASSERT_TRUE(std::holds_alternative<SpriteSheet>(loaded));
  const SpriteSheet& sheet = std::get<SpriteSheet>(loaded);
  EXPECT_EQ(sheet.width, 256u);
  EXPECT_EQ(sheet.height, 256u);
  ASSERT_TRUE(sheet.texture);
  ASSERT_TRUE(sheet.gui_texture);
  const auto& world = dynamic_cast<const test::FakeTexture&>(*sheet.texture);
  const auto& gui = dynamic_cast<const test::FakeTexture&>(*sheet.gui_texture);
  EXPECT_EQ(world.pixels.size(), 256u * 256u * 4u);
  EXPECT_EQ(gui.w, 256u);
  EXPECT_EQ(gui.h, 256u);
  // The sheet has half-transparent pixels: the GUI's copy holds them premultiplied, the world's not.
  std::vector<uint8_t> premultiplied = world.pixels;
  ui::premultiply(premultiplied.data(), premultiplied.size() / 4);
  EXPECT_NE(premultiplied, world.pixels);
  EXPECT_EQ(gui.pixels, premultiplied);

  const fs::path garbage = fs::temp_directory_path() / "quillmere_not_a_png.png";
  std::ofstream(garbage) << "not a png";
  EXPECT_TRUE(std::holds_alternative<std::string>(load_sprite_sheet(garbage, textures)));
  EXPECT_TRUE(std::holds_alternative<std::string>(load_sprite_sheet("/nonexistent/gfx.png", textures)));
  fs::remove(garbage);
}

}  // namespace
}  // namespace qm
