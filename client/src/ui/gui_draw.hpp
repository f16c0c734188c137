// Drawing helpers shared by the GUI and the world painter: premultiplied colour, and the font world
// text is drawn with. Needs ImGui only: GUI code, the platform layer and headless tests include it.
//
// A premultiplied texel (c·a, a) must be blended as src + dst·(1 − a); ImGui's renderer blends every
// draw as src·a + dst·(1 − a), which darkens half-transparent texels a second time. The helpers
// below put two draw callbacks around the textured quads: the first switches the renderer's blend
// function to premultiplied, the second (ImDrawCallback_ResetRenderState) restores ImGui's own.
// Without a renderer (headless ImGui) the callbacks are only recorded and never run.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "base/texture.hpp"

namespace qm::ui {

// The handle ImGui's draw lists carry for a texture.
inline ImTextureID texture_id(const Texture& texture) {
  return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture.native_handle()));
}

// Converts an ImGui colour (straight alpha, as every ImU32 in ImGui) to premultiplied form, the way
// a tint must reach a premultiplied texture.
ImU32 premultiply(ImU32 straight);

// A texture of premultiplied colour drawn into [p_min, p_max], sampled at [uv_min, uv_max], tinted
// by `tint` (straight alpha; it is premultiplied here).
void premultiplied_image(ImDrawList* list, ImTextureID texture, const ImVec2& p_min, const ImVec2& p_max,
                         const ImVec2& uv_min = ImVec2(0, 0), const ImVec2& uv_max = ImVec2(1, 1),
                         ImU32 tint = IM_COL32_WHITE);

// Everything added to `list` between the two calls blends as premultiplied colour, for widgets that
// draw a texture themselves (ImGui::Image). Keep only premultiplied textures inside: the straight
// colours of frames and text would come out too bright, and an ImU32 or ImVec4 tint given to a widget
// in between must already be premultiplied.
void begin_premultiplied(ImDrawList* list);
void end_premultiplied(ImDrawList* list);

// begin_premultiplied and end_premultiplied for one scope.
class PremultipliedScope {
 public:
  explicit PremultipliedScope(ImDrawList* list) : list_(list) { begin_premultiplied(list_); }
  ~PremultipliedScope() { end_premultiplied(list_); }
  PremultipliedScope(const PremultipliedScope&) = delete;
  PremultipliedScope& operator=(const PremultipliedScope&) = delete;

 private:
  ImDrawList* list_;
};

// The font set-up gives the font baked for world text this name; the world painter finds it by the
// name in the current context's atlas, so the platform layer needs nothing from the GUI's set-up.
inline constexpr const char kWorldFontName[] = "world text";

// The font world text is drawn and measured with: the current atlas's font named kWorldFontName,
// else the default font (null when the atlas holds no font at all).
ImFont* world_font();

// For the window's renderer: the function that switches the graphics API to premultiplied blending
// when ImGui's renderer reaches the callback. Null (the default, and after the window closes) leaves
// the callbacks without effect.
void set_premultiplied_blend_switch(void (*switch_blend)());

}  // namespace qm::ui
