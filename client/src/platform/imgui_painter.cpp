// Painting the world with ImGui draw-list primitives.
#include "platform/imgui_painter.hpp"

#include <cfloat>
#include <cstdint>

#include "ui/gui_draw.hpp"

namespace qm::platform {
namespace {

ImU32 to_imgui(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

}  // namespace

void ImguiPainter::begin(ImDrawList* list) {
  list_ = list;
  font_ = ui::world_font();
  texture_pushed_ = false;
  sized_ = nullptr;
}

void ImguiPainter::finish() {
  if (list_ != nullptr) use_font_texture();
}

void ImguiPainter::use_texture(ImTextureID texture) {
  if (list_->_CmdHeader.TextureId == texture) return;
  use_font_texture();
  list_->PushTextureID(texture);
  texture_pushed_ = true;
}

void ImguiPainter::use_font_texture() {
  if (!texture_pushed_) return;
  list_->PopTextureID();
  texture_pushed_ = false;
}

void ImguiPainter::image(const Texture& texture, RectF source, RectF dest, Rgba tint) {
  if (list_ == nullptr || tint.a == 0) return;
  if (&texture != sized_) {
    sized_ = &texture;
    sized_id_ = ui::texture_id(texture);
    sized_width_ = float(texture.width());
    sized_height_ = float(texture.height());
  }
  if (sized_width_ == 0.0f || sized_height_ == 0.0f) return;
  // Worked out before the calls below: across them the compiler kept the source rectangle on the stack
  // as two 8-byte halves and read it back as one 16-byte load, which stalls every sprite.
  const ImVec2 uv_min(source.x / sized_width_, source.y / sized_height_);
  const ImVec2 uv_max((source.x + source.w) / sized_width_, (source.y + source.h) / sized_height_);
  const ImVec2 p_min(dest.x, dest.y);
  const ImVec2 p_max(dest.x + dest.w, dest.y + dest.h);
  use_texture(sized_id_);
  list_->PrimReserve(6, 4);
  list_->PrimRectUV(p_min, p_max, uv_min, uv_max, to_imgui(tint));
}

void ImguiPainter::fill_rect(RectF rect, Rgba colour) {
  if (list_ == nullptr || colour.a == 0) return;
  use_font_texture();
  list_->PrimReserve(6, 4);
  list_->PrimRect(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.w, rect.y + rect.h), to_imgui(colour));
}

void ImguiPainter::outline_rect(RectF rect, Rgba colour, float thickness) {
  if (list_ == nullptr || colour.a == 0 || thickness <= 0.0f) return;
  use_font_texture();
  // Four bands that meet without overlapping, so a translucent outline is equally strong all round,
  // and with the hard edges of a filled rectangle rather than a stroke's feathering.
  const float h = thickness / 2.0f;
  const float left = rect.x - h;
  const float right = rect.x + rect.w + h;
  const float top = rect.y - h;
  const float bottom = rect.y + rect.h + h;
  const ImU32 col = to_imgui(colour);
  if (right - left <= 2.0f * thickness || bottom - top <= 2.0f * thickness) {
    list_->PrimReserve(6, 4);
    list_->PrimRect(ImVec2(left, top), ImVec2(right, bottom), col);  // the stroke leaves no hole
    return;
  }
  list_->PrimReserve(4 * 6, 4 * 4);
  list_->PrimRect(ImVec2(left, top), ImVec2(right, top + thickness), col);
  list_->PrimRect(ImVec2(left, bottom - thickness), ImVec2(right, bottom), col);
  list_->PrimRect(ImVec2(left, top + thickness), ImVec2(left + thickness, bottom - thickness), col);
  list_->PrimRect(ImVec2(right - thickness, top + thickness), ImVec2(right, bottom - thickness), col);
}

void ImguiPainter::line(float x0, float y0, float x1, float y1, Rgba colour, float thickness) {
  if (list_ == nullptr || colour.a == 0 || thickness <= 0.0f) return;
  use_font_texture();
  // Not AddLine: it moves the ends half a point to the right and down.
  list_->PathLineTo(ImVec2(x0, y0));
  list_->PathLineTo(ImVec2(x1, y1));
  list_->PathStroke(to_imgui(colour), ImDrawFlags_None, thickness);
}

void ImguiPainter::text(float x, float baseline_y, float size, Rgba colour, std::string_view text) {
  // AddText takes a size of 0 to mean the default size: a text that small is simply not drawn.
  if (list_ == nullptr || font_ == nullptr || colour.a == 0 || size <= 0.0f || text.empty()) return;
  use_font_texture();
  const float top = baseline_y - font_->Ascent * (size / font_->FontSize);
  list_->AddText(font_, size, ImVec2(x, top), to_imgui(colour), text.data(), text.data() + text.size());
}

std::pair<float, float> ImguiPainter::measure_text(float size, std::string_view text) {
  if (font_ == nullptr || size <= 0.0f) return {0.0f, 0.0f};
  const ImVec2 extent = font_->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return {extent.x, extent.y};
}

}  // namespace qm::platform
