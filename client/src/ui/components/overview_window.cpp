// The Map window.
#include "ui/components/overview_window.hpp"

#include <algorithm>
#include <cmath>

#include "ui/components/chrome_layout.hpp"
#include "ui/gui.hpp"
#include "ui/gui_draw.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::overview_window {
namespace {

constexpr ImU32 kViewOutline = IM_COL32(255, 255, 255, 230);
constexpr ImU32 kFrameOutline = IM_COL32(0, 0, 0, 255);
// The picture's side and 16 points more: 272.
constexpr float kWindowWidth = kPictureSide + 16.0f;

ImU32 colour_of(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// Lays the dot styles out in two columns: even indices start a row, odd ones continue it from half
// the window's width.
void legend() {
  const float swatch = ImGui::GetTextLineHeight() * 0.6f;
  for (size_t i = 0; i < kDotStyles.size(); ++i) {
    const DotStyle& style = kDotStyles[i];
    if (i % 2 == 1) ImGui::SameLine(kWindowWidth / 2.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Centres the swatch on the text line: a line of 20 points gives a swatch of 12, starting 4
    // below the line's top.
    const float top = at.y + (ImGui::GetTextLineHeight() - swatch) / 2.0f;
    ImGui::GetWindowDrawList()->AddRectFilled({at.x, top}, {at.x + swatch, top + swatch}, colour_of(style.colour));
    ImGui::SetCursorScreenPos({at.x + swatch + 5.0f, at.y});
    ImGui::TextUnformatted(style.legend.data(), style.legend.data() + style.legend.size());
  }
}

}  // namespace

// Turns the screen mapping round: with the map's origin at -320 points and 32 points a tile, the
// left edge of the window is at tile 10, and 1280 points of width are 40 tiles. The result is not
// cut to the map, so it may start below 0 or reach past the edge.
RectF view_in_tiles(const GameState& game, Vec2f window, float scale) {
  const ScreenMapping m = ScreenMapping::of(game, window, scale);
  return {-m.origin_x / m.tile_px, -m.origin_y / m.tile_px, window.x / m.tile_px, window.y / m.tile_px};
}

// Each axis is held to 0..tiles by itself, both ends included: on an area 200 tiles wide, 215
// becomes 200 and -3 becomes 0.
std::pair<float, float> kept_on_map(const OverviewSize& size, float x, float y) {
  // NaN from a degenerate picture goes to the corner, never into the camera.
  const auto keep = [](float v, uint32_t tiles) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, float(tiles)); };
  return {keep(x, size.tiles_wide), keep(y, size.tiles_high)};
}

RectF draw_picture(ImDrawList* list, const PanelContext& context, const Overview& overview,
                   const OverviewMapping& mapping) {
  const TextureRef& texture = overview.texture.texture();
  const OverviewSize& size = overview.image.size();
  const RectF f = mapping.frame;
  // Without a texture or pixels the image is left out, but both outlines are still drawn.
  if (texture && size.width() > 0 && size.height() > 0) {
    // The picture's last pixels may cover tiles past the map's edge when a pixel is several tiles.
    const float s = static_cast<float>(size.tiles_per_pixel);
    // Cuts off that surplus: 250 tiles at 4 a pixel, held in 63 pixels, cover 252, so the texture
    // is shown up to 250 / 252 of its width.
    const ImVec2 uv_max{static_cast<float>(size.tiles_wide) / (static_cast<float>(size.width()) * s),
                        static_cast<float>(size.tiles_high) / (static_cast<float>(size.height()) * s)};
    list->AddImage(texture_id(*texture), {f.x, f.y}, {f.x + f.w, f.y + f.h}, {0.0f, 0.0f}, uv_max);
  }
  // Drawn one point outside the frame, so the line does not hide the picture's edge.
  list->AddRect({f.x - 1.0f, f.y - 1.0f}, {f.x + f.w + 1.0f, f.y + f.h + 1.0f}, kFrameOutline);
  const RectF view = view_in_tiles(context.game, {context.input.window_width, context.input.window_height},
                                   context.input.scale_factor);
  // May reach outside the frame when the view goes past the map; clipping is left to the caller's
  // draw list.
  const RectF v = mapping.rect_of(view.x, view.y, view.w, view.h);
  list->AddRect({v.x, v.y}, {v.x + v.w, v.y + v.h}, kViewOutline, 0.0f, 0, 1.5f);
  return v;
}

void draw(PanelContext& context, const Overview& overview) {
  const GameState& game = context.game;
  if (!game.panels().layout.overview) return;
  const float right = context.input.window_width - kWindowWidth - 12.0f;
  const float bottom = context.input.window_height - context.bottom_bar_height();
  // The position applies on first use, so a window the player has moved stays put; the size below
  // is set each frame, with 0 leaving the height to the content.
  ImGui::SetNextWindowPos({right, std::max(below_hud(8.0f), bottom - 400.0f)}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({kWindowWidth, 0.0f});
  bool open = true;
  if (ImGui::Begin("Map", &open, kSideWindowFlags | ImGuiWindowFlags_AlwaysAutoResize)) {
    const ImVec2 corner = ImGui::GetWindowPos(), extent = ImGui::GetWindowSize();
    mark_rect("overview.window", {corner, {corner.x + extent.x, corner.y + extent.y}});
    const AreaCache* area = game.active_area();
    const OverviewSize& size = overview.image.size();
    // A picture made for another area than the active one must not be shown or clicked, as its
    // tiles would not match.
    if (!area || size.width() == 0 || overview.image.area_id() != game.world().active_area_id) {
      ImGui::TextUnformatted("No area in view.");
    } else {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      ImGui::InvisibleButton("##picture", {kPictureSide, kPictureSide});
      mark_item("overview.picture");
      const OverviewMapping mapping = OverviewMapping::fit(size, {at.x, at.y, kPictureSide, kPictureSide});
      // An item stays active while the button is held, even with the pointer outside it. The view
      // therefore follows a drag past the picture's edge, and the point has to be brought back
      // onto the map.
      if (ImGui::IsItemActive()) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const auto [x, y] = mapping.map_point(mouse.x, mouse.y);
        context.ask.centre_on(kept_on_map(size, x, y));
      }
      ImDrawList* list = ImGui::GetWindowDrawList();
      // Keeps the view's outline inside the square; true intersects the clip with the window's
      // own. It must be popped before the legend, which lies below the square.
      list->PushClipRect(at, {at.x + kPictureSide, at.y + kPictureSide}, true);
      const RectF view = draw_picture(list, context, overview, mapping);
      list->PopClipRect();
      mark_rect("overview.view", {{view.x, view.y}, {view.x + view.w, view.y + view.h}});
      legend();
    }
  }
  ImGui::End();
  // Begin clears the flag when the close button is pressed; the layout is changed through the
  // request, not here.
  if (!open) context.ask.toggle_overview();
}

}  // namespace qm::ui::overview_window
