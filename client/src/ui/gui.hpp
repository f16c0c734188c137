// What every screen and panel draws with: the GUI's fonts, the log of widgets' places, and the Stack layout.
#pragma once

#include <imgui.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace qm::ui {

// Text sizes of the one GUI style.
inline constexpr float kSmallSize = 11.0f;
inline constexpr float kBodySize = 14.0f;
inline constexpr float kHeadingSize = 18.0f;
inline constexpr float kMonospaceSize = 13.0f;
inline constexpr float kTitleSize = 34.0f;
// Baked large so text drawn at any size in the world layer stays crisp.
inline constexpr float kWorldTextSize = 32.0f;
// The height below which the GUI never makes an interactive widget.
inline constexpr float kMinInteractiveHeight = 18.0f;

struct Fonts {
  ImFont* body = nullptr;  // also the default font; buttons use it
  ImFont* small = nullptr;
  ImFont* heading = nullptr;
  ImFont* monospace = nullptr;
  ImFont* title = nullptr;
  ImFont* world = nullptr;
};

struct Gui {
  Fonts fonts;
};

// Where tests find widgets: when a log is installed, each marked widget records its rectangle.
struct ItemRect {
  ImVec2 min;
  ImVec2 max;
  ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};
struct ItemLog {
  std::map<std::string, ItemRect, std::less<>> rects;
};
void set_item_log(ItemLog* log);
ItemLog* item_log();
// Records `rect` under `name`, unless the window is hidden this frame (no effect without a log).
void mark_rect(std::string_view name, ItemRect rect);
// Records the last widget's rectangle under `name`.
void mark_item(std::string_view name);
// The same under a name formatted from `args`, built only while a log is installed: the log is
// normally off, and a name built every frame for nobody would cost an allocation each.
template <class... Args>
void mark_item(fmt::format_string<Args...> name, Args&&... args) {
  if (item_log()) mark_item(std::string_view(fmt::format(name, std::forward<Args>(args)...)));
}
// Records the last widget, a text, under "text:" and the text, so a test finds a line by what it says.
void mark_text(std::string_view text);

// A top-down stack of widgets inside a fixed column, each placed centred or left-aligned. Widgets
// follow each other at the style's item spacing; an explicit space replaces that spacing, so
// "a space of 4" leaves exactly 4 points between two widgets.
class Stack {
 public:
  Stack(float left, float width, float top) : left_(left), width_(width), y_(top) {}
  void space(float amount);
  // Puts the cursor where the next widget of `item_width` goes, centred in the column.
  void centre(float item_width);
  // Puts the cursor at the column's left edge.
  void left();
  // Call after each widget: the next one goes below it.
  void after();
  float width() const { return width_; }
  float x() const { return left_; }
  float y() const { return y_; }

 private:
  float left_;
  float width_;
  float y_;
  bool spacing_pending_ = false;
};

// Starts a borderless window covering the whole display, filled with the panel colour (or
// transparent), in which a screen lays itself out. Always pair with end_full_window().
void begin_full_window(const char* name, bool filled);
void end_full_window();

}  // namespace qm::ui
