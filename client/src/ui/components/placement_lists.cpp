// The tool flyout's build and plant lists.
#include "ui/components/placement_lists.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>
#include <functional>
#include <iterator>

#include <fmt/format.h>

#include "base/log.hpp"
#include "state/tools.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/widgets/atlas_sprite.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::placement_lists {
namespace {

// Walks UTF-8 one lower-cased character at a time; a malformed sequence reads as U+FFFD, so any
// bytes the server sends still give a consistent order.
class LowerCursor {
 public:
  // Keeps a pointer into `text` rather than a copy, so the text must outlive the cursor. ICU's
  // macros index with int32_t, so the length is capped there and bytes past INT32_MAX are never
  // compared.
  explicit LowerCursor(std::string_view text)
      : bytes_(reinterpret_cast<const uint8_t*>(text.data())),
        length_(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX))) {}
  bool done() const { return at_ >= length_; }
  // Call only while done() is false. U8_NEXT moves `at_` past at least one byte even on malformed
  // input, so a loop on done() ends.
  UChar32 next() {
    UChar32 c = 0;
    U8_NEXT(bytes_, at_, length_, c);
    return c < 0 ? 0xFFFD : u_tolower(c);
  }

 private:
  const uint8_t* bytes_;
  int32_t length_;
  int32_t at_ = 0;
};

// An empty region gives width 0 before the division by its height. A region of 2 x 1 cells comes
// out twice as wide as kSpriteImageHeight.
float icon_width(const IconRegion& region) {
  if (region.w == 0 || region.h == 0) return 0.0f;
  return kSpriteImageHeight * static_cast<float>(region.w) / static_cast<float>(region.h);
}

// `arm` runs at most once a call, after the scrolling area is closed.
template <class Info>
void draw_list(PanelContext& context, const std::optional<std::vector<Info>>& list, const char* heading,
               std::string_view key_prefix, const char* area_id, const std::function<void(const Info&)>& arm) {
  // The heading stands 4 points below the section's top, whatever the style's item spacing.
  ImGui::Dummy({kSectionMinWidth, std::max(0.0f, 4.0f - ImGui::GetStyle().ItemSpacing.y)});
  if (context.gui.fonts.heading) ImGui::PushFont(context.gui.fonts.heading);
  ImGui::TextUnformatted(heading);
  if (context.gui.fonts.heading) ImGui::PopFont();
  mark_item(heading);
  if (!list) {
    // No answer comes on a lost connection: the list is asked for again once the player is back.
    const char* waiting = context.loss ? kNotLoaded : "Loading...";
    ImGui::TextUnformatted(waiting);
    mark_item(waiting);
    return;
  }
  // With no rows `content` below would be negative, which ImGui takes as a distance from the
  // window's edge and not as a height.
  if (list->empty()) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float row_height = std::max(kSpriteImageHeight, ImGui::GetFrameHeight());
  const float row_pitch = row_height + style.ItemSpacing.y;
  // The last row has no gap after it: three rows 24 high with a spacing of 4 have a pitch of 28
  // and take 3 * 28 - 4 = 80.
  const float content = static_cast<float>(list->size()) * row_pitch - style.ItemSpacing.y;
  const std::vector<size_t> order = list_order(*list);
  // icon_region counts in cells, so the sheet's pixels are turned into whole cells; a partial cell
  // at the edge is dropped.
  const uint32_t sheet_w = context.sheet.width / kCellPixels;
  const uint32_t sheet_h = context.sheet.height / kCellPixels;
  std::optional<size_t> picked;
  if (ImGui::BeginChild(area_id, {kListWidth, std::min(content, kListMaxHeight)}, false)) {
    ImGuiListClipper clipper;
    // The clipper trusts this pitch instead of measuring a row, so every row must be exactly
    // `row_height` tall or the scroll position drifts from what is drawn.
    clipper.Begin(static_cast<int>(order.size()), row_pitch);
    while (clipper.Step()) {
      for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
        const size_t index = order[static_cast<size_t>(row)];
        const Info& info = (*list)[index];
        const IconRegion icon =
            icon_region(info.sprite_x, info.sprite_y, info.render_w, info.render_h, sheet_w, sheet_h);
        const std::string key = fmt::format("{}{}", key_prefix, info.id);
        const std::string label = one_line(entry_label(info.name, info.requirements));
        const float icon_room = icon.w == 0 ? 0.0f : icon_width(icon) + style.ItemSpacing.x;
        // The button pads its content on both sides, hence two paddings off the room for text.
        const float text_room = ImGui::GetContentRegionAvail().x - icon_room - 2.0f * style.FramePadding.x;
        // Ids may repeat in a bad list; the position keeps each row's widgets apart.
        ImGui::PushID(static_cast<int>(index));
        // Rows with and without an icon stand equally tall.
        ImGui::Dummy({0.0f, row_height});
        ImGui::SameLine(0.0f, 0.0f);
        const std::string shown = fitted(label, text_room);
        const bool clicked = button_with_label(context.sheet, key, icon.x, icon.y, icon.w, icon.h, shown);
        mark_item(key);
        // A length that differs from the label's is the sign that the text was shortened; only
        // then does the tooltip give it in full.
        if (shown.size() != label.size() && ImGui::IsItemHovered()) {
          ImGui::BeginTooltip();
          ImGui::PushTextWrapPos(kListWidth);
          ImGui::TextUnformatted(label.data(), label.data() + label.size());
          ImGui::PopTextWrapPos();
          ImGui::EndTooltip();
        }
        ImGui::PopID();
        if (clicked) picked = index;
      }
    }
  }
  // ImGui wants EndChild even when BeginChild returned false, so it stands outside the `if`.
  ImGui::EndChild();
  mark_item(area_id);
  if (picked) arm((*list)[*picked]);
}

}  // namespace

std::string requirements_text(const Requirements& requirements) {
  std::string out;
  for (const auto& [type, count] : requirements) {
    if (!out.empty()) out += ", ";
    fmt::format_to(std::back_inserter(out), "{}x{}", count, type.display());
  }
  return out;
}

std::string entry_label(std::string_view name, const Requirements& requirements) {
  const std::string needed = requirements_text(requirements);
  if (needed.empty()) return std::string(name);
  return fmt::format("{} ({})", name, needed);
}

bool name_less(std::string_view a, std::string_view b) {
  LowerCursor x(a);
  LowerCursor y(b);
  while (!x.done() && !y.done()) {
    const UChar32 cx = x.next();
    const UChar32 cy = y.next();
    if (cx != cy) return cx < cy;
  }
  // Reached when one name is a prefix of the other: the shorter sorts first, so "Ab" comes before
  // "abc". Equal names give false both ways, as std::stable_sort requires.
  return x.done() && !y.done();
}

IconRegion icon_region(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t sheet_w, uint32_t sheet_h) {
  // Also keeps the unsigned subtractions below from wrapping.
  if (x >= sheet_w || y >= sheet_h) return {x, y, 0, 0};
  w = std::min(w, sheet_w - x);
  h = std::min(h, sheet_h - y);
  // Uses the height already cut to the sheet: a region 10 wide and 1 high shrinks to 4 wide. A
  // height of 0 makes the width 0 too, so an empty region always has both at 0.
  w = static_cast<uint32_t>(std::min<uint64_t>(w, uint64_t{h} * kMaxIconAspect));
  return {x, y, w, w == 0 ? 0 : h};
}

void draw_build_list(PanelContext& context) {
  // The type is named because a lambda cannot be deduced as a std::function parameter.
  draw_list<BuildableInfo>(context, context.game.world().buildables, "Build", "build:", "build_list",
                           [&](const BuildableInfo& info) {
                             context.ask.arm_placement(mode::PlaceBuilding{info.id, std::nullopt});
                             log_line(fmt::format("[input] Build place mode: {}", info.name));
                           });
}

void draw_plant_list(PanelContext& context) {
  draw_list<PlantableInfo>(context, context.game.world().plantables, "Plant", "plant:", "plant_list",
                           [&](const PlantableInfo& info) {
                             context.ask.arm_placement(mode::PlacePlant{info.id, std::nullopt});
                             log_line(fmt::format("[input] Plant place mode: {}", info.name));
                           });
}

}  // namespace qm::ui::placement_lists
