// Handles to textures owned by the platform layer, so the game state can hold them without knowing
// the graphics API.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

// A texture in the window's graphics context. It is freed when its last handle is dropped.
class Texture {
 public:
  virtual ~Texture() = default;
  // What the GUI toolkit and the drawing layer pass to the graphics API.
  virtual uint64_t native_handle() const = 0;
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
};

using TextureRef = std::shared_ptr<Texture>;

// GUI textures cut from the sprite sheet, by key.
using SpriteCache = std::map<std::string, TextureRef, std::less<>>;

// Makes textures from RGBA pixels, sampled nearest-neighbour, clamped at the edges, without mipmaps.
class TextureFactory {
 public:
  virtual ~TextureFactory() = default;
  // `rgba` holds width x height pixels, row by row from the top. `name` only helps debugging.
  virtual TextureRef create(uint32_t width, uint32_t height, std::span<const uint8_t> rgba, std::string_view name) = 0;
};

// The sprite sheet: its texture for drawing and its pixels (straight RGBA, row by row) for cutting
// GUI sprites out of it.
struct SpriteSheet {
  TextureRef texture;
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace qm
