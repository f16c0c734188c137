// What the client needs before its first frame.
#include "app/startup.hpp"

#include <stb_image.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/random.hpp"
#include "ui/spritesheet_atlas.hpp"

namespace qm {

SheetSource find_sprite_sheet(const std::optional<std::filesystem::path>& executable,
                              const std::optional<std::filesystem::path>& source_tree,
                              const std::function<bool(const std::filesystem::path&)>& exists) {
  std::vector<std::filesystem::path> candidates;
  // A bare file name has no folder to search from, which leaves only the source tree and the
  // compiled-in copy.
  if (executable && executable->has_parent_path()) {
    const std::filesystem::path directory = executable->parent_path();
    // The root folder is its own parent, so the comparison skips the places beside the folder when
    // the executable lies directly in the root. For /usr/bin/client the order is
    // /usr/share/quillmere, /usr/Resources, then /usr/bin/assets.
    if (directory.has_parent_path() && directory.parent_path() != directory) {
      // Where the install rules put the sheet (packaging/CMakeLists.txt).
      candidates.push_back(directory.parent_path() / "share" / "quillmere" / "gfx.png");
      candidates.push_back(directory.parent_path() / "Resources" / "gfx.png");
    }
    candidates.push_back(directory / "assets" / "gfx.png");
  }
  if (source_tree) candidates.push_back(*source_tree / "assets" / "gfx.png");
  for (const auto& candidate : candidates)
    if (exists(candidate)) return candidate;
  return CompiledInSheet{};
}

std::variant<SpriteSheet, std::string> load_sprite_sheet(const std::filesystem::path& path, TextureFactory& textures) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read the sprite sheet " + path.string();
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return decode_sprite_sheet(bytes, path, textures);
}

std::variant<SpriteSheet, std::string> decode_sprite_sheet(std::span<const unsigned char> bytes,
                                                           const std::filesystem::path& path,
                                                           TextureFactory& textures) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, so the buffer is width * height * 4 bytes;
  // `channels` only receives the file's own count.
  unsigned char* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) return "the sprite sheet " + path.string() + " is not a readable PNG: " + stbi_failure_reason();
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  // Widening w first makes the whole product a size_t instead of a 32-bit one.
  std::optional<SpriteSheet> sheet = ui::upload_sprite_sheet(textures, w, h, {pixels, size_t{w} * h * 4});
  // Freed before the result is looked at, so a failed upload releases the pixels too.
  stbi_image_free(pixels);
  if (!sheet) return "the sprite sheet could not be uploaded";
  return std::move(*sheet);
}

uint64_t wall_clock_seed() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  // Only the part below a second is left, under 1,000,000,000, so it fits 32 bits. A clock at
  // 12.75 s passes 12 and 750000000, and the seed is the bit pattern of the double 12.75.
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return Pcg32::seed_from_wall_clock(seconds.count(), static_cast<uint32_t>(nanoseconds.count()));
}

}  // namespace qm
