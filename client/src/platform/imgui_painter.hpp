// The world layer's painter on an ImGui draw list (the window gives it the background list, so the
// world lies under every GUI window). Needs ImGui only.
#pragma once

#include <imgui.h>

#include "render/painter.hpp"

namespace qm::platform {

class ImguiPainter final : public Painter {
 public:
  // Starts drawing into `list`. Text is drawn and measured with the font baked large for the world
  // (ui::world_font): the body font scaled up to a zoomed-in label would come out blurred. Without
  // any font, text is not drawn and measures zero. Call once per ImGui frame, after ImGui::NewFrame.
  void begin(ImDrawList* list);
  // Leaves the list as ImGui expects it (its font texture current). Call before ImGui::Render and
  // before anyone else draws into the same list.
  void finish();

  // Textures are taken to hold straight alpha, as the sprite sheet does.
  void image(const Texture& texture, RectF source, RectF dest, Rgba tint) override;
  void fill_rect(RectF rect, Rgba colour) override;
  void outline_rect(RectF rect, Rgba colour, float thickness) override;
  void line(float x0, float y0, float x1, float y1, Rgba colour, float thickness) override;
  void text(float x, float baseline_y, float size, Rgba colour, std::string_view text) override;
  std::pair<float, float> measure_text(float size, std::string_view text) override;

 private:
  // Sprites of one texture follow each other by the thousand: the texture stays pushed until
  // something else is drawn, rather than being pushed and popped around every quad.
  void use_texture(ImTextureID texture);
  void use_font_texture();

  ImDrawList* list_ = nullptr;
  ImFont* font_ = nullptr;
  bool texture_pushed_ = false;
  // What image() needs of the texture it last drew from, asked of it when the texture changes rather
  // than for every sprite (a texture outlives every frame it is drawn in, so within a frame its address
  // names it; begin() forgets it).
  const Texture* sized_ = nullptr;
  ImTextureID sized_id_ = nullptr;
  float sized_width_ = 0.0f;
  float sized_height_ = 0.0f;
};

}  // namespace qm::platform
