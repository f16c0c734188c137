// The window icon cut from the sheet: the cell's pixels blown up, and the refusals.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "platform/embedded_sheet.hpp"
#include "platform/icon.hpp"

namespace qm::platform {
namespace {

// Every pixel different from its neighbours, so a shifted or mirrored cut cannot pass.
std::vector<uint8_t> numbered_sheet(uint32_t width, uint32_t height) {
  // Widening the first factor to size_t makes the whole product 64-bit on the usual targets. A 0 x
  // 0 sheet gives an empty vector, and the loops below then never run.
  std::vector<uint8_t> rgba(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(size_t{y} * width + x) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x * 7 + y * 13);
      // Inside the icon's cell the alpha runs from 167 at (80, 8) down to 153 at (87, 15), so no
      // pixel there is opaque and a decoder that multiplied colours by alpha would change them.
      p[3] = uint8_t(255 - x - y);
    }
  }
  return rgba;
}

// The lambda captures nothing, so that it converts to the plain function pointer stb expects; the
// vector travels through the context pointer instead.
std::vector<unsigned char> encode_png(const std::vector<uint8_t>& rgba, int width, int height) {
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        // Appending keeps the result right however many pieces the encoder hands over.
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &png, width, height, 4, rgba.data(), width * 4);
  return png;
}

// A failed ASSERT here returns from this helper alone, and the calling test goes on. `width` is
// the sheet's width, needed to find a row in it.
void expect_cell_blown_up(const std::vector<IconImage>& icons, const std::vector<uint8_t>& sheet, uint32_t width) {
  ASSERT_EQ(icons.size(), 3u);
  const uint32_t sizes[] = {16, 32, 64};
  for (size_t i = 0; i < 3; ++i) {
    const IconImage& icon = icons[i];
    ASSERT_EQ(icon.size, sizes[i]);
    ASSERT_EQ(icon.rgba.size(), size_t{icon.size} * icon.size * 4);
    // The cell is 8 pixels wide, so the scales are 2, 4 and 8.
    const uint32_t scale = icon.size / 8;
    for (uint32_t y = 0; y < icon.size; ++y) {
      for (uint32_t x = 0; x < icon.size; ++x) {
        const uint8_t* got = &icon.rgba[(size_t{y} * icon.size + x) * 4];
        // Integer division maps each block of scale x scale icon pixels to one sheet pixel. In the
        // 16-pixel icon, (15, 15) gives (80 + 7, 8 + 7), the cell's last pixel (87, 15).
        const uint8_t* want = &sheet[(size_t{8 + y / scale} * width + 80 + x / scale) * 4];
        ASSERT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(want, want + 4))
            << "icon " << icon.size << " pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(Icon, CellTenOneBlownUpToSixteenThirtyTwoAndSixtyFour) {
  const auto sheet = numbered_sheet(256, 256);
  const auto icons = icon_images_from_rgba(sheet, 256, 256);
  ASSERT_TRUE(icons.has_value());
  expect_cell_blown_up(*icons, sheet, 256);
}

TEST(Icon, SheetJustLargeEnoughForTheCell) {
  // The cell starts at (80, 8), so 88 x 16 ends exactly on its last column and row. One less
  // either way is refused in the next test.
  const auto sheet = numbered_sheet(88, 16);
  const auto icons = icon_images_from_rgba(sheet, 88, 16);
  ASSERT_TRUE(icons.has_value());
  expect_cell_blown_up(*icons, sheet, 88);
}

TEST(Icon, SheetsTooSmallForTheCellGiveNone) {
  // One column short, one row short, both short, and no pixels at all.
  const struct { uint32_t width, height; } cases[] = {{87, 256}, {256, 15}, {87, 15}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_FALSE(icon_images_from_rgba(numbered_sheet(c.width, c.height), c.width, c.height).has_value())
        << c.width << " x " << c.height;
  }
}

TEST(Icon, PixelsShorterThanTheSizeSaysAreNotRead) {
  // These 10 rows hold 10240 bytes where 256 x 256 needs 262144. They end inside the cell, which
  // spans rows 8 to 15, so trusting the stated size would read past the vector.
  const auto sheet = numbered_sheet(256, 10);
  EXPECT_FALSE(icon_images_from_rgba(sheet, 256, 256).has_value());
}

TEST(Icon, TooSmallPngWritesTheMessageOnceAndGivesNoIcon) {
  for (const auto& [width, height] : {std::pair{87, 256}, std::pair{256, 15}}) {
    const auto png = encode_png(numbered_sheet(uint32_t(width), uint32_t(height)), width, height);
    // Capturing starts after the encoding, so the text compared is what the icon code wrote.
    testing::internal::CaptureStderr();
    const auto icons = window_icon_from_png(png);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "window_icon: sprite rect outside atlas bounds\n");
    EXPECT_TRUE(icons.empty());
  }
}

TEST(Icon, UndecodableBytesGiveNoIconAndNoMessage) {
  const std::vector<unsigned char> not_png = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
  for (const auto& bytes : {not_png, std::vector<unsigned char>{}}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(window_icon_from_png(bytes).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(Icon, PngSheetIsDecodedToStraightRgba) {
  // With alpha below 255 all over the cell, the comparison passes just when the colours come back
  // unmultiplied.
  const auto sheet = numbered_sheet(96, 24);
  testing::internal::CaptureStderr();
  const auto icons = window_icon_from_png(encode_png(sheet, 96, 24));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  expect_cell_blown_up(icons, sheet, 96);
}

TEST(Icon, CompiledInSheetGivesTheFirstColonist) {
  const auto png = embedded::gfx_png();
  int width = 0, height = 0, channels = 0;
  stbi_uc* decoded = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4);
  ASSERT_NE(decoded, nullptr) << "assets/gfx.png is compiled in as a PNG";
  // Copied out so that stb's buffer can be freed before the next ASSERT, which may leave the test
  // early.
  const std::vector<uint8_t> sheet(decoded, decoded + size_t(width) * size_t(height) * 4);
  stbi_image_free(decoded);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 256);

  const auto icons = window_icon_from_sheet();
  expect_cell_blown_up(icons, sheet, 256);
  bool drawn = false;  // the cell holds art, not a hole
  // Starting at 3 and stepping by 4 visits the alpha bytes; one opaque pixel is enough.
  for (size_t i = 3; i < icons[0].rgba.size(); i += 4) drawn = drawn || icons[0].rgba[i] == 255;
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace qm::platform
