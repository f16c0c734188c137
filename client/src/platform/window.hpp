// The one window: SDL2 with an OpenGL 3 context, Dear ImGui's SDL2 and OpenGL3 backends, the world
// layer's painter and the textures. Nothing outside platform/ and main includes SDL or OpenGL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/frame_input.hpp"
#include "base/texture.hpp"
#include "render/painter.hpp"

namespace qm::platform {

struct IconImage {
  uint32_t size = 0;          // width and height in pixels
  std::vector<uint8_t> rgba;  // size x size pixels, straight alpha
};

struct WindowConfig {
  std::string title = "Quillmere";
  int width = 1200;  // logical pixels
  int height = 1200;
  bool resizable = true;
  std::vector<IconImage> icon;  // empty: no icon
};

class Window {
 public:
  // Opens the window and its GL context and starts ImGui's backends on the current ImGui context,
  // which the caller has created (and filled with fonts) beforehand. Fails with a readable reason,
  // for example when there is no display: a window nobody can see is never opened silently.
  static std::variant<std::unique_ptr<Window>, std::string> open(const WindowConfig& config);

  virtual ~Window() = default;

  // Pumps the window's events into `input` (and into ImGui), and starts a GUI frame (the backends'
  // NewFrame and ImGui::NewFrame). Returns false once the window has been closed.
  virtual bool begin_frame(FrameInput& input) = 0;
  // Clears the whole window; everything drawn this frame goes over it.
  virtual void clear(Rgba colour) = 0;
  // Draws the world layer of this frame, under every GUI window.
  virtual Painter& world_painter() = 0;
  virtual TextureFactory& textures() = 0;
  // Renders the GUI over the world, carries out the GUI's requests (cursor, clipboard) and presents.
  virtual void end_frame() = 0;
  // The last presented frame as RGBA rows from the top, width x height physical pixels.
  virtual std::vector<uint8_t> read_pixels(uint32_t& width, uint32_t& height) = 0;
};

// The 16, 32 and 64 pixel window icons cut from the compiled-in sheet's cell (10, 1); none when the
// sheet cannot be decoded. Writes the one-line message when the sheet is too small to hold the cell.
std::vector<IconImage> window_icon_from_sheet();

}  // namespace qm::platform
