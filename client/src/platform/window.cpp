// The SDL2 window with an OpenGL 3.3 core context, driving Dear ImGui's SDL2 and OpenGL3 backends.
#include "platform/window.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/event_queue.hpp"
#include "platform/gl_texture.hpp"
#include "platform/imgui_painter.hpp"
#include "platform/sdl_input.hpp"
#include "ui/fonts.hpp"
#include "ui/gui_draw.hpp"
#include "ui/text_fields.hpp"

namespace qm::platform {
namespace {

std::string sdl_failure(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

void premultiplied_blend() { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* window, SDL_GLContext gl)
      : window_(window),
        gl_(gl),
        imgui_(ImGui::GetCurrentContext()),
        life_(std::make_shared<GlContextLife>()),
        textures_(life_) {}

  ~SdlWindow() override {
    SDL_GL_MakeCurrent(window_, gl_);
    life_->end();
    ui::set_premultiplied_blend_switch(nullptr);
    // The backends keep their state in the ImGui context; if the caller has already destroyed it,
    // there is nothing left to shut down.
    if (ImGui::GetCurrentContext() == imgui_ && imgui_ != nullptr) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
    }
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool begin_frame(FrameInput& input) override {
    if (closed_) return false;
    // The previous frame has been drawn: textures dropped since are no longer referenced by it.
    life_->collect();
    presented_ = false;

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                                     event.window.windowID == SDL_GetWindowID(window_))) {
        closed_ = true;
      }
      events_.push(event);
    }
    if (closed_) return false;

    // The map and the GUI take the same events, in the same frames, into one pointer.
    tracker_.start_frame();
    for (SDL_Event& taken : events_.take_frame(tracker_.input().mouse_x, tracker_.input().mouse_y)) {
      tracker_.apply(taken);
      to_gui(taken);
    }
    input = tracker_.input();
    int width = 0;
    int height = 0;
    int drawable_width = 0;
    int drawable_height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_GL_GetDrawableSize(window_, &drawable_width, &drawable_height);
    input.window_width = float(width);
    input.window_height = float(height);
    // SDL2 cannot ask the display for its scale (and the DPI query fails on virtual displays): the
    // ratio of pixels to points of this window is what matters for drawing anyway.
    input.scale_factor = width > 0 && drawable_width > 0 ? float(drawable_width) / float(width) : 1.0f;

    // Characters the last frame drew that the font atlas lacked: the atlas is built anew with them, and
    // its texture goes up again before this frame draws from it. Before the first frame the backend
    // has made no texture yet, and makes the first one itself.
    const bool uploaded = ImGui::GetIO().Fonts->TexID != nullptr;
    if (ui::refresh_glyphs() && uploaded) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    pointer_to_gui(tracker_.gui_pointer());
    ImGui::NewFrame();
    painter_.begin(ImGui::GetBackgroundDrawList());
    return true;
  }

  void clear(Rgba colour) override { clear_ = colour; }

  Painter& world_painter() override { return painter_; }

  TextureFactory& textures() override { return textures_; }

  void end_frame() override {
    painter_.finish();
    ImGui::Render();
    render();
    SDL_GL_SwapWindow(window_);
    presented_ = true;
  }

  std::vector<uint8_t> read_pixels(uint32_t& width, uint32_t& height) override {
    width = 0;
    height = 0;
    // Once a new frame has begun, ImGui has already emptied the lists the last one was drawn from.
    if (!presented_) return {};
    // The presented picture is gone from the back buffer after the swap, but ImGui keeps the last
    // frame's draw data until the next frame begins: draw it once more and read that.
    render();
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return {};
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL counts rows from the bottom.
    const size_t row = size_t(w) * 4;
    for (size_t top = 0, bottom = size_t(h) - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(pixels.begin() + std::ptrdiff_t(top * row), pixels.begin() + std::ptrdiff_t((top + 1) * row),
                       pixels.begin() + std::ptrdiff_t(bottom * row));
    }
    width = uint32_t(w);
    height = uint32_t(h);
    return pixels;
  }

 private:
  // Hands a key, text or window event to the GUI. The backend reads the modifier keys from SDL's
  // current state, which by the time a queued key event is handled may already be past it (a quick
  // ctrl+a arrives as "a" without ctrl); the event's own modifiers are the right ones.
  static void to_gui(SDL_Event& event) {
    // The pointer reaches the GUI through pointer_to_gui only.
    if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
        event.type == SDL_MOUSEWHEEL) {
      return;
    }
    // Typed text goes through the fields' door, which refuses what they cannot hold while it still is
    // what was typed: the backend would hand the GUI U+FFFD in its place.
    if (event.type == SDL_TEXTINPUT) {
      ui::add_typed_text(event.text.text);
      return;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    ImGuiIO& io = ImGui::GetIO();
    const Uint16 mod = event.key.keysym.mod;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
  }

  // Overrides what the backend's NewFrame read from SDL's global pointer state, which SDL refreshes
  // on relative motion and button events only: after absolute moves (remote desktops, tablets,
  // XTEST) the GUI would look at one place while the map looks at another.
  static void pointer_to_gui(const GuiPointer& pointer) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos =
        pointer.position ? ImVec2(pointer.position->first, pointer.position->second) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (size_t i = 0; i < pointer.down.size(); ++i) io.MouseDown[i] = pointer.down[i];
    io.MouseWheel = pointer.wheel_y;
    io.MouseWheelH = pointer.wheel_x;
  }

  void render() {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(float(clear_.r) / 255.0f, float(clear_.g) / 255.0f, float(clear_.b) / 255.0f,
                 float(clear_.a) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
  }

  SDL_Window* window_;
  SDL_GLContext gl_;
  ImGuiContext* imgui_;
  std::shared_ptr<GlContextLife> life_;
  GlTextureFactory textures_;
  ImguiPainter painter_;
  EventQueue events_;
  InputTracker tracker_;
  Rgba clear_{0, 0, 0, 255};
  bool closed_ = false;
  bool presented_ = false;
};

// Whether SDL_VIDEODRIVER names `driver` (it may list several, separated by commas).
bool driver_requested(std::string_view driver) {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string_view list = hint != nullptr ? hint : "";
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == driver) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

// Starts SDL's video on a driver that shows windows, or on one explicitly asked for.
std::optional<std::string> start_video() {
  std::string failure;
  // A busy X server refuses connections for a moment (EAGAIN while its backlog is full), and SDL
  // then takes the display for absent: try again briefly before giving up.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) SDL_Delay(100);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      failure = sdl_failure("no video device (is there a display?)");
      continue;
    }
    // Without a display SDL falls back to drivers that draw where nobody sees. A window there is
    // for tests that ask for it by name, never what a player gets by accident.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const bool invisible = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    if (!invisible || driver_requested(driver)) return std::nullopt;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    failure = "no display to show the window on (SDL found only its invisible \"" + driver +
              "\" video driver; SDL_VIDEODRIVER=offscreen asks for it on purpose)";
  }
  return failure;
}

void set_icon(SDL_Window* window, const std::vector<IconImage>& icon) {
  // SDL2 takes a single image per window; the window system scales the largest one best.
  const auto largest = std::max_element(icon.begin(), icon.end(),
                                        [](const IconImage& a, const IconImage& b) { return a.size < b.size; });
  if (largest == icon.end() || largest->size == 0 || largest->rgba.size() < size_t(largest->size) * largest->size * 4) {
    return;
  }
  const int side = int(largest->size);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(largest->rgba.data()), side, side, 32,
                                                            side * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

std::variant<std::unique_ptr<Window>, std::string> Window::open(const WindowConfig& config) {
  if (ImGui::GetCurrentContext() == nullptr) return std::string("no ImGui context to draw the GUI with");
  const ImGuiIO& io = ImGui::GetIO();
  if (io.BackendPlatformUserData != nullptr || io.BackendRendererUserData != nullptr) {
    return std::string("another window already drives this ImGui context");
  }
  if (auto failure = start_video()) return *failure;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#ifdef __APPLE__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

  // No SDL_WINDOW_ALLOW_HIGHDPI: the window keeps a backing store of one pixel per point.
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  SDL_Window* window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        config.width, config.height, flags);
  if (window == nullptr) {
    std::string failure = sdl_failure("the window system refused the window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return failure;
  }
  set_icon(window, config.icon);

  SDL_GLContext gl = SDL_GL_CreateContext(window);
  if (gl == nullptr) {
    std::string failure = sdl_failure("cannot create an OpenGL 3.3 core context");
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return failure;
  }
  SDL_GL_MakeCurrent(window, gl);
  // The frame loop paces itself by sleeping; waiting for the display as well would halve the rate
  // whenever a frame misses a refresh.
  SDL_GL_SetSwapInterval(0);

  if (!ImGui_ImplSDL2_InitForOpenGL(window, gl)) {
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::string("ImGui's SDL2 backend did not start");
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui_ImplSDL2_Shutdown();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::string("ImGui's OpenGL3 backend did not start");
  }
  ui::set_premultiplied_blend_switch(premultiplied_blend);
  return std::unique_ptr<Window>(std::make_unique<SdlWindow>(window, gl));
}

}  // namespace qm::platform
