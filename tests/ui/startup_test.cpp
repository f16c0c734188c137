// Finding and loading the sprite sheet before the first frame.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <vector>

#include "app/startup.hpp"
#include "support.hpp"
#include "ui/spritesheet_atlas.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(SpriteSheetLookup, InstalledPrefixBundleBesideTheExecutableSourceTreeThenTheCompiledInCopy) {
  const fs::path exe = "/opt/games/bin/quillmere";
  const fs::path source = "/home/dev/quillmere";
  const fs::path prefix = "/opt/games/share/quillmere/gfx.png";
  const fs::path bundle = "/opt/games/Resources/gfx.png";
  const fs::path beside = "/opt/games/bin/assets/gfx.png";
  const fs::path tree = "/home/dev/quillmere/assets/gfx.png";
  const SheetSource compiled_in = CompiledInSheet{};
  struct Case {
    std::set<fs::path> present;
    SheetSource expected;
  };
  const Case cases[] = {
      {{prefix, bundle, beside, tree}, prefix},
      {{bundle, beside, tree}, bundle},
      {{beside, tree}, beside},
      {{tree}, tree},
      {{}, compiled_in},
      // The working directory is never looked at, whatever it holds.
      {{"assets/gfx.png", "gfx.png", "share/quillmere/gfx.png"}, compiled_in},
  };
  for (const auto& [present, expected] : cases) {
    EXPECT_EQ(find_sprite_sheet(exe, source, [&](const fs::path& p) { return present.contains(p); }), expected);
  }

  // A macOS bundle: the executable in Contents/MacOS, the sheet in Contents/Resources.
  EXPECT_EQ(find_sprite_sheet(
                "/Applications/Quillmere.app/Contents/MacOS/quillmere", std::nullopt,
                [](const fs::path& p) { return p == "/Applications/Quillmere.app/Contents/Resources/gfx.png"; }),
            SheetSource(fs::path("/Applications/Quillmere.app/Contents/Resources/gfx.png")));

  // Without an executable path, or with too few parent folders, those candidates are skipped; a build
  // that does not look in its source tree passes none.
  const std::set<fs::path> everywhere{
      prefix, bundle, beside, tree, "/assets/gfx.png", "/share/quillmere/gfx.png", "/Resources/gfx.png"};
  auto exists = [&](const fs::path& p) { return everywhere.contains(p); };
  EXPECT_EQ(find_sprite_sheet(std::nullopt, source, exists), SheetSource(tree));
  EXPECT_EQ(find_sprite_sheet(std::nullopt, std::nullopt, exists), compiled_in);
  EXPECT_EQ(find_sprite_sheet(fs::path("/quillmere"), std::nullopt, exists), SheetSource(fs::path("/assets/gfx.png")));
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
