// OpenGL textures: nearest-neighbour, clamped, no mipmaps, deleted once the frame that may draw them
// is over.
#include "platform/gl_texture.hpp"

#include <SDL_opengl.h>

namespace qm::platform {
namespace {

// Creates and updates OpenGL textures whose lifetime is tied to a shared GlContextLife. The
// factory checks the size and the pixel data, uploads them and returns a texture holding the same
// life object. Destroying a texture only queues its name there; collect() does the deleting. After
// end() creation and row updates are refused, so end() has to run while the context is still
// current.
class GlTexture final : public Texture {
 public:
  GlTexture(std::shared_ptr<GlContextLife> life, GLuint name, uint32_t width, uint32_t height)
      : life_(std::move(life)), name_(name), width_(width), height_(height) {}
  // Makes no OpenGL call, so it may run after the context is gone: life_ keeps the flag readable,
  // and the name is then simply forgotten.
  ~GlTexture() override {
    if (life_->alive) life_->dropped.push_back(name_);
  }
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;

  uint64_t native_handle() const override { return name_; }
  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  bool replace_rows(uint32_t first_row, uint32_t rows, std::span<const uint8_t> rgba) override {
    // Subtracting after the first comparison avoids the wrap that first_row + rows could have in
    // 32 bits.
    if (!life_->alive || first_row > height_ || rows > height_ - first_row) return false;
    // Counts whole rows by division, so nothing can overflow: 320 bytes at width 8 are 80 pixels,
    // or 10 rows. The factory refuses a width of zero, so the divisor is never zero.
    if (rgba.size() / 4 / width_ < rows) return false;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(first_row), GLsizei(width_), GLsizei(rows), GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return true;
  }

 private:
  std::shared_ptr<GlContextLife> life_;
  GLuint name_;
  uint32_t width_;
  uint32_t height_;
};

}  // namespace

void GlContextLife::collect() {
  if (!dropped.empty()) glDeleteTextures(static_cast<GLsizei>(dropped.size()), dropped.data());
  // OpenGL may hand out a deleted name again, so keeping it here would delete a newer texture at
  // the next collection.
  dropped.clear();
}

void GlContextLife::end() {
  if (alive) collect();
  alive = false;
}

TextureRef GlTextureFactory::create(uint32_t width, uint32_t height, std::span<const uint8_t> rgba,
                                    std::string_view /*name*/) {
  if (!life_->alive || width == 0 || height == 0) return nullptr;
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (width > uint32_t(max_size) || height > uint32_t(max_size)) return nullptr;
  if (rgba.size() / 4 / width < height) return nullptr;

  // Errors left from earlier calls must not be taken for this upload's.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // The caller's binding is remembered and put back below, so creating a texture between draws
  // does not change what is bound.
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Sprites are 8 pixels and shown enlarged: every sample must land on one texel, hard edged.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Only level 0 is uploaded, and this tells OpenGL to expect no further levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  if (glGetError() != GL_NO_ERROR) {
    // Deleted at once rather than queued, since no frame can have drawn a texture that was never
    // returned.
    glDeleteTextures(1, &name);
    return nullptr;
  }
  return std::make_shared<GlTexture>(life_, name, width, height);
}

}  // namespace qm::platform
