// What the client needs before its first frame: the seed and the sprite sheet.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "base/texture.hpp"

namespace qm {

// Where the sprite sheet is read from: a gfx.png file, or the copy compiled into the client.
struct CompiledInSheet {
  bool operator==(const CompiledInSheet&) const = default;
};
using SheetSource = std::variant<std::filesystem::path, CompiledInSheet>;

// The sheet file, first match wins, every candidate at a fixed place relative to the executable, so
// the folder the client was started from never matters: "share/quillmere" beside the executable's
// folder (an installed prefix, such as /usr or a package unpacked anywhere), "Resources" there (a
// macOS application bundle), "assets" beside the executable (the build tree), then "assets" in
// `source_tree` when the client was built to look there. A candidate that cannot be formed (no
// executable path, too few parent folders) is skipped. Failing all of them, the compiled-in copy.
SheetSource find_sprite_sheet(const std::optional<std::filesystem::path>& executable,
                              const std::optional<std::filesystem::path>& source_tree,
                              const std::function<bool(const std::filesystem::path&)>& exists);

// Reads and decodes the sheet and uploads it as the world's texture and the GUI's premultiplied copy,
// both sampled nearest-neighbour.
std::variant<SpriteSheet, std::string> load_sprite_sheet(const std::filesystem::path& path, TextureFactory& textures);

// The same from the PNG's bytes; `path` names where they came from in the failure text.
std::variant<SpriteSheet, std::string> decode_sprite_sheet(std::span<const unsigned char> bytes,
                                                           const std::filesystem::path& path, TextureFactory& textures);

// The seed of the random source: the wall clock as a double, as a bit pattern.
uint64_t wall_clock_seed();

}  // namespace qm
