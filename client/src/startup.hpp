// What the client needs before its first frame: the seed and the sprite sheet.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "texture.hpp"

namespace qm {

// The sheet file, first match wins: an application bundle's Resources folder (two levels above the
// executable), "assets" beside the executable, then "assets" in the working directory. A candidate
// that cannot be formed (no executable path, too few parent folders) is skipped.
std::optional<std::filesystem::path> find_sprite_sheet(
    const std::optional<std::filesystem::path>& executable,
    const std::function<bool(const std::filesystem::path&)>& exists);

// Reads and decodes the sheet and uploads it as the world's texture and the GUI's premultiplied copy,
// both sampled nearest-neighbour.
std::variant<SpriteSheet, std::string> load_sprite_sheet(const std::filesystem::path& path, TextureFactory& textures);

// The seed of the random source: the wall clock as a double, as a bit pattern.
uint64_t wall_clock_seed();

}  // namespace qm
