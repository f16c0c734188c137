// Textures in the window's OpenGL context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/texture.hpp"

namespace qm::platform {

// What textures share with the context they live in. Main thread only.
struct GlContextLife {
  bool alive = true;
  // Names of textures dropped since the last collection. A texture dropped in the middle of a frame
  // may still be drawn by that frame, so the name is deleted only once the frame is over.
  std::vector<uint32_t> dropped;

  // Deletes the dropped textures; the context must be current.
  void collect();
  // The context is about to go: delete what was dropped, and from now on dropping a texture deletes
  // nothing.
  void end();
};

class GlTextureFactory final : public TextureFactory {
 public:
  explicit GlTextureFactory(std::shared_ptr<GlContextLife> life) : life_(std::move(life)) {}
  // Null when the size is zero, larger than the context allows, or more than `rgba` holds, or when
  // the context is gone.
  TextureRef create(uint32_t width, uint32_t height, std::span<const uint8_t> rgba, std::string_view name) override;

 private:
  std::shared_ptr<GlContextLife> life_;
};

}  // namespace qm::platform
