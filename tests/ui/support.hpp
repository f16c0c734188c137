// Test support for the GUI and the world layer: a headless ImGui context with the real fonts and
// style, textures that only remember their pixels, and a painter that records what is drawn.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/texture.hpp"
#include "render/painter.hpp"
#include "ui/gui.hpp"

namespace qm::test {

struct FakeTexture final : Texture {
  uint64_t id = 0;
  uint32_t w = 0;
  uint32_t h = 0;
  std::vector<uint8_t> pixels;
  std::string name;
  uint64_t native_handle() const override { return id; }
  uint32_t width() const override { return w; }
  uint32_t height() const override { return h; }
  bool replace_rows(uint32_t first_row, uint32_t rows, std::span<const uint8_t> rgba) override {
    const size_t row_bytes = size_t{w} * 4;
    if (first_row > h || rows > h - first_row || rgba.size() < rows * row_bytes) return false;
    std::copy(rgba.begin(), rgba.begin() + static_cast<ptrdiff_t>(rows * row_bytes),
              pixels.begin() + static_cast<ptrdiff_t>(first_row * row_bytes));
    replaced_rows += rows;
    return true;
  }
  size_t replaced_rows = 0;  // over every replace_rows
};

struct FakeTextures final : TextureFactory {
  std::vector<std::weak_ptr<FakeTexture>> made;
  int created = 0;
  TextureRef create(uint32_t width, uint32_t height, std::span<const uint8_t> rgba, std::string_view name) override {
    auto t = std::make_shared<FakeTexture>();
    t->id = static_cast<uint64_t>(++created) + 100;
    t->w = width;
    t->h = height;
    t->pixels.assign(rgba.begin(), rgba.end());
    t->name = std::string(name);
    made.push_back(t);
    return t;
  }
};

// A sheet of `cells` x `cells` cells whose cell (cx, cy) is filled with colour (cx, cy, 7, 255),
// uploaded as the client uploads its sheet.
SpriteSheet patterned_sheet(FakeTextures& textures, uint32_t cells = 32);

// A sprite of the sheet's GUI texture in the last frame's draw data: where it was drawn, the pixels of
// the sheet it shows, its tint, and whether it was blended as premultiplied colour.
struct SheetImage {
  ImVec2 min, max;
  std::array<float, 4> source;  // left, top, right, bottom, in whole sheet pixels
  ImU32 tint = 0;
  bool premultiplied = false;
  // Whether its centre lies inside `r` (a marked widget's rectangle).
  bool inside(const ui::ItemRect& r) const;
};
// Every sprite of the sheet's GUI texture in the last frame, in drawing order.
std::vector<SheetImage> sheet_images(const SpriteSheet& sheet);

// One headless ImGui context with the client's fonts and style, for the life of the object.
class HeadlessGui {
 public:
  HeadlessGui(float width = 1200.0f, float height = 1200.0f);
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // One GUI frame running `draw` (mouse and typed text as set before).
  void frame(const std::function<void()>& draw);
  // A full click on the widget marked `name`: a layout frame, a hover frame, a press and a release.
  void click(const std::string& name, const std::function<void()>& draw);
  // Wheels the scrollable region under `at` to its end, over a few frames.
  void scroll_to_end(ImVec2 at, const std::function<void()>& draw);
  // Clicks the text field marked `name`, then types `text` into it, as the window hands typing over.
  void type(const std::string& name, const std::string& text, const std::function<void()>& draw);
  // The rectangle of a marked widget in the last frame.
  bool has(const std::string& name) const { return log_.rects.contains(name); }
  ui::ItemRect rect(const std::string& name) const;
  // The characters drawn inside the marked widget's rectangle in the last frame, in drawing order,
  // read back from where their glyphs sit in the font atlas: what the player sees, whatever the
  // widget's own state says. Spaces draw nothing and do not appear.
  std::string drawn_text(const std::string& name) const;
  // The marked labels of the last frame that would fit on one line `width` points wide in the body
  // font, yet stand on more than one: a label broken beside the widgets it names.
  std::vector<std::string> labels_broken_within(float width) const;

  FakeTextures textures;
  ui::Gui gui;
  int atlas_rebuilds = 0;  // between the frames so far, as ui::refresh_glyphs made them

 private:
  ImGuiContext* context_;
  ui::ItemLog log_;
};

// The painter's calls, in order.
struct Drawn {
  enum Kind { Image, Fill, Outline, Line, Text } kind;
  RectF rect;    // image destination, filled or outlined rectangle; a line's ends as x, y, x + w, y + h
  RectF source;  // image source
  Rgba colour;   // tint, fill or stroke colour
  float thickness = 0.0f;
  float size = 0.0f;  // text size
  std::string text;
};

class RecordingPainter final : public Painter {
 public:
  std::vector<Drawn> calls;
  void image(const Texture&, RectF source, RectF dest, Rgba tint) override {
    calls.push_back({Drawn::Image, dest, source, tint, 0.0f, 0.0f, {}});
  }
  void fill_rect(RectF rect, Rgba colour) override { calls.push_back({Drawn::Fill, rect, {}, colour, 0.0f, 0.0f, {}}); }
  void outline_rect(RectF rect, Rgba colour, float thickness) override {
    calls.push_back({Drawn::Outline, rect, {}, colour, thickness, 0.0f, {}});
  }
  void line(float x0, float y0, float x1, float y1, Rgba colour, float thickness) override {
    calls.push_back({Drawn::Line, {x0, y0, x1, y1}, {}, colour, thickness, 0.0f, {}});
  }
  void text(float x, float baseline_y, float size, Rgba colour, std::string_view text) override {
    calls.push_back({Drawn::Text, {x, baseline_y, 0, 0}, {}, colour, 0.0f, size, std::string(text)});
  }
  // Every character is 0.5 x size wide and the line `size` high: simple enough to check positions.
  std::pair<float, float> measure_text(float size, std::string_view text) override {
    return {0.5f * size * static_cast<float>(text.size()), size};
  }
  std::vector<Drawn> of(Drawn::Kind kind) const {
    std::vector<Drawn> out;
    for (const auto& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
};

}  // namespace qm::test
