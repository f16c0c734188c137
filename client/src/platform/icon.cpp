// Cutting the window icon out of the sprite sheet.
#include "platform/icon.hpp"

#include <stb_image.h>

#include <climits>

#include "base/log.hpp"
#include "platform/embedded_sheet.hpp"

namespace qm::platform {
namespace {

// Cuts one 8 x 8 cell from the sprite sheet and enlarges it by whole factors into the icon sizes.
// PNG bytes are decoded to RGBA first, then passed to the cutter, which checks the bounds before
// it reads a pixel.
constexpr uint32_t kCellLeft = 80;  // cell (10, 1)
constexpr uint32_t kCellTop = 8;
constexpr uint32_t kCellSize = 8;
// Each size must be a multiple of kCellSize, or the integer scale would let the copy read beyond
// the cell.
constexpr uint32_t kIconSizes[] = {16, 32, 64};

}  // namespace

std::optional<std::vector<IconImage>> icon_images_from_rgba(std::span<const uint8_t> rgba, uint32_t width,
                                                            uint32_t height) {
  // The sheet must be at least 88 x 16 pixels; this also rules out a zero width before the
  // division below.
  if (width < kCellLeft + kCellSize || height < kCellTop + kCellSize) return std::nullopt;
  if (rgba.size() / 4 / width < height) return std::nullopt;

  std::vector<IconImage> images;
  for (uint32_t size : kIconSizes) {
    const uint32_t scale = size / kCellSize;
    IconImage image{size, std::vector<uint8_t>(size_t{size} * size * 4)};
    for (uint32_t y = 0; y < size; ++y) {
      for (uint32_t x = 0; x < size; ++x) {
        // At size 32 the scale is 4, so target pixel (9, 5) reads cell pixel (2, 1), which is
        // sheet pixel (82, 9).
        const size_t from = (size_t{kCellTop + y / scale} * width + kCellLeft + x / scale) * 4;
        const size_t to = (size_t{y} * size + x) * 4;
        for (size_t c = 0; c < 4; ++c) image.rgba[to + c] = rgba[from + c];
      }
    }
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<IconImage> window_icon_from_png(std::span<const unsigned char> png) {
  if (png.empty() || png.size() > size_t{INT_MAX}) return {};
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
  if (pixels == nullptr) return {};
  auto images = icon_images_from_rgba(std::span<const uint8_t>(pixels, size_t(width) * size_t(height) * 4),
                                      uint32_t(width), uint32_t(height));
  // The images hold their own copies of the pixels, so the decoded sheet can go before the result
  // is examined.
  stbi_image_free(pixels);
  if (!images) {
    log_line("window_icon: sprite rect outside atlas bounds");
    return {};
  }
  return std::move(*images);
}

std::vector<IconImage> window_icon_from_sheet() { return window_icon_from_png(embedded::gfx_png()); }

}  // namespace qm::platform
