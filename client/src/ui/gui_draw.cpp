// Premultiplied-colour drawing through ImGui draw callbacks, and the world text font.
#include "ui/gui_draw.hpp"

#include <cstring>

namespace qm::ui {
namespace {

// One window at a time renders ImGui, on the main thread: a plain pointer is all the state needed.
void (*g_switch_blend)() = nullptr;

void switch_to_premultiplied(const ImDrawList*, const ImDrawCmd*) {
  if (g_switch_blend != nullptr) g_switch_blend();
}

}  // namespace

ImU32 premultiply(ImU32 straight) {
  const unsigned a = (straight >> IM_COL32_A_SHIFT) & 0xFF;
  const auto channel = [&](unsigned shift) {
    const unsigned c = (straight >> shift) & 0xFF;
    return ((c * a + 127) / 255) << shift;
  };
  return channel(IM_COL32_R_SHIFT) | channel(IM_COL32_G_SHIFT) | channel(IM_COL32_B_SHIFT) | (a << IM_COL32_A_SHIFT);
}

void premultiplied_image(ImDrawList* list, ImTextureID texture, const ImVec2& p_min, const ImVec2& p_max,
                         const ImVec2& uv_min, const ImVec2& uv_max, ImU32 tint) {
  if ((tint & IM_COL32_A_MASK) == 0) return;
  begin_premultiplied(list);
  list->AddImage(texture, p_min, p_max, uv_min, uv_max, premultiply(tint));
  end_premultiplied(list);
}

void begin_premultiplied(ImDrawList* list) { list->AddCallback(switch_to_premultiplied, nullptr); }

void end_premultiplied(ImDrawList* list) { list->AddCallback(ImDrawCallback_ResetRenderState, nullptr); }

ImFont* world_font() {
  const ImGuiIO& io = ImGui::GetIO();
  // The configurations, not the fonts: a font learns its configuration only when the atlas is built.
  for (const ImFontConfig& config : io.Fonts->ConfigData) {
    if (std::strcmp(config.Name, kWorldFontName) == 0) return config.DstFont;
  }
  if (io.FontDefault != nullptr) return io.FontDefault;
  return io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0];
}

void set_premultiplied_blend_switch(void (*switch_blend)()) { g_switch_blend = switch_blend; }

}  // namespace qm::ui
