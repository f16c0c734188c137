// The full-window map view.
#include "ui/components/map_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "state/footprint.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/components/overview_window.hpp"
#include "ui/gui.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::map_view {
namespace {

// NoScrollWithMouse leaves the wheel to the zoom, and NoBringToFrontOnFocus keeps a click on the
// picture from raising this window over the others.
constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing;

// The middle of the area, or a centre kept where the picture still covers the box: the view never
// wanders off into nothing.
float kept_centre(float centre, uint32_t tiles, float half_box_tiles) {
  // With 200 tiles and half a box of 60, the centre is held to 60..140; with half a box of 120 the
  // box outspans the area and the middle, 100, is used.
  const float whole = static_cast<float>(tiles);
  // Besides centring a small area, this keeps the lower bound of the clamp from passing the upper
  // one, which std::clamp requires, and stops a NaN that the clamp would let through.
  if (whole <= 2.0f * half_box_tiles || std::isnan(centre)) return whole / 2.0f;
  return std::clamp(centre, half_box_tiles, whole - half_box_tiles);
}

// An empty result means there is nothing to say about the entity, and hover_text then goes on to
// the next one.
std::string what_stands(const SerializedEntity& e) {
  if (e.name && !e.name->full.empty()) return e.name->full;
  if (e.entity_type && !e.entity_type->text.empty()) return e.entity_type->text;
  if (e.zone) return fmt::format("{} zone", display_name(e.zone->zone_type));
  return {};
}

}  // namespace

RectF box(const PanelContext& context) {
  const float top = kHudHeight;
  const float bottom = context.input.window_height - context.bottom_bar_height();
  // A window smaller than the bars around the map gives a side of 0, never a negative one.
  return {kToolbarWidth, top, std::max(context.input.window_width - kToolbarWidth, 0.0f), std::max(bottom - top, 0.0f)};
}

float px_per_tile(const OverviewSize& size, RectF box, const MapView& view) {
  const float fit = OverviewMapping::fit(size, box).px_per_tile;
  // Written as a negated test so that NaN takes the fit too, along with 0 and below.
  if (!(view.px_per_tile > 0.0f)) return fit;
  // The upper bound is raised to the fit when a small area already fits at more than
  // kMaxPxPerTile: a fit of 6 gives the range 6..6, a fit of 0.5 gives 0.5..4.
  return std::clamp(view.px_per_tile, fit, std::max(fit, kMaxPxPerTile));
}

OverviewMapping mapping(const OverviewSize& size, RectF box, const MapView& view) {
  const float z = px_per_tile(size, box, view);
  // Has to come before the divisions by z below.
  if (!(z > 0.0f)) return OverviewMapping::fit(size, box);
  const auto [cx, cy] = view.centre.value_or(
      std::pair{static_cast<float>(size.tiles_wide) / 2.0f, static_cast<float>(size.tiles_high) / 2.0f});
  // Half the box is converted from points to tiles here: 800 points at 4 a tile are 200 tiles, so
  // the centre stays at least 100 tiles from either side.
  const std::pair centre{kept_centre(cx, size.tiles_wide, box.w / 2.0f / z),
                         kept_centre(cy, size.tiles_high, box.h / 2.0f / z)};
  return OverviewMapping::at(size, box, z, centre);
}

// Worked through: from 2 to 2.5 points a tile, with the pointer 100 points right of a centre at
// tile 50, the pointer is over tile 100; the new centre is 100 - 100 / 2.5 = 60, and 60 + 40 is
// tile 100 again.
MapView zoomed(const OverviewSize& size, RectF box, const MapView& view, float notches, Vec2f pointer) {
  if (notches == 0.0f || std::isnan(notches)) return view;
  const OverviewMapping before = mapping(size, box, view);
  const auto [px, py] = before.map_point(pointer.x, pointer.y);
  MapView after = view;
  // Starts from the zoom in effect, not from the view's own field, whose 0 stands for the fit and
  // would stay 0 under any factor. A negative notch divides by the step.
  after.px_per_tile = before.px_per_tile * std::pow(kWheelStep, notches);
  // Limited before the centre is worked out, so that the pointer's offset is taken at the zoom
  // that will be drawn.
  after.px_per_tile = px_per_tile(size, box, after);
  // The point under the pointer stays there: the centre moves by the pointer's offset at the new zoom.
  after.centre = std::pair{px - (pointer.x - (box.x + box.w / 2.0f)) / after.px_per_tile,
                           py - (pointer.y - (box.y + box.h / 2.0f)) / after.px_per_tile};
  return after;
}

std::string hover_text(const GameState& game, TileCoord tile) {
  std::string text = fmt::format("{}, {}", tile.first, tile.second);
  const AreaCache* area = game.active_area();
  if (!area) return text;
  // The first entity with something to say ends the search, so the ground's kind is added only
  // when none has.
  for (const std::string& id : entities_at(game.world(), tile)) {
    const auto it = area->entities.find(id);
    if (it == area->entities.end()) continue;
    if (std::string what = what_stands(it->second); !what.empty()) return text + "\n" + one_line(std::move(what));
  }
  if (const auto kind = area->tile_at(tile.first, tile.second)) text += fmt::format("\n{}", codec::enum_name(*kind));
  return text;
}

void draw(PanelContext& context, std::optional<MapView>& view, const Overview& overview) {
  const GameState& game = context.game;
  if (!view) return;
  const RectF b = box(context);
  ImGui::SetNextWindowPos({b.x, b.y});
  ImGui::SetNextWindowSize({b.w, b.h});
  // These three style pushes and the colour after them are popped at the end of the function; a
  // return added in between would leave them on the stack.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(kClearColour.r, kClearColour.g, kClearColour.b, 255));
  if (ImGui::Begin("##map_view", nullptr, kFlags)) {
    const OverviewSize& size = overview.image.size();
    // The picture may still be that of another area, so its id is compared as well.
    if (!game.active_area() || size.width() == 0 || overview.image.area_id() != game.world().active_area_id) {
      ImGui::SetCursorPos({12.0f, 12.0f});
      ImGui::TextUnformatted("No area in view.");
    } else {
      // ImGui does not accept an item with a zero side, and box() can give one.
      ImGui::InvisibleButton("##picture", {std::max(b.w, 1.0f), std::max(b.h, 1.0f)});
      mark_item("map_view.picture");
      const ImGuiIO& io = ImGui::GetIO();
      const bool hovered = ImGui::IsItemHovered();
      if (hovered && io.MouseWheel != 0.0f)
        *view = zoomed(size, b, *view, io.MouseWheel, {io.MousePos.x, io.MousePos.y});
      // Taken after the wheel has been applied, so picture, tooltip and click all use the new zoom
      // in this same frame.
      const OverviewMapping m = mapping(size, b, *view);
      overview_window::draw_picture(ImGui::GetWindowDrawList(), context, overview, m);
      mark_rect("map_view.frame", {{m.frame.x, m.frame.y}, {m.frame.x + m.frame.w, m.frame.y + m.frame.h}});
      const std::optional<TileCoord> tile = hovered ? m.tile_at(size, io.MousePos.x, io.MousePos.y) : std::nullopt;
      // Passed through "%s" because a name may hold a percent sign.
      if (tile) ImGui::SetTooltip("%s", hover_text(game, *tile).c_str());
      if (tile && ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        // The map opens with what was clicked in the centre of the window.
        context.ask.centre_on_tile(*tile);
        // Closes the view. Nothing below may read *view after this.
        view.reset();
      }
    }
  }
  // Called whatever Begin returned, as ImGui requires.
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

}  // namespace qm::ui::map_view
