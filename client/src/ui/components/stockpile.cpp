// The Stockpile window.
#include "ui/components/stockpile.hpp"

#include <imgui.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "ui/components/chrome_layout.hpp"
#include "ui/widgets/atlas_sprite.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::stockpile {
namespace {

std::string area_name(const std::string& id, const AreaCache& area) {
  return area.map_display_name.empty() ? id : area.map_display_name;
}

// Draws the drop-down and writes a choice straight into area_filter. When text_combo returns false
// there is no open list, and EndCombo must not be reached.
void filter_combo(const GameState& game, std::optional<std::string>& area_filter) {
  ImGui::SetNextItemWidth(-1.0f);
  if (!text_combo("##stockpile_area", one_line(filter_label(game)), "stockpile.filter")) return;
  if (ImGui::Selectable("All", !area_filter)) area_filter.reset();
  // The ids are pointers to the keys of the world's area map, which saves copying them; they hold
  // as long as the map is not changed while the list is drawn.
  std::vector<std::pair<std::string, const std::string*>> entries;  // (label, area id)
  for (const auto& [id, area] : game.world().areas) entries.emplace_back(area.map_display_name, &id);
  // By name, then by id, so that areas sharing a name keep a fixed order. Areas without a name
  // sort first, since their label here is empty; the id is put in its place only when the row is
  // drawn. For example, ("Alpha", a2), ("", z9), ("Alpha", a1) become z9, a1, a2.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return std::tie(a.first, *a.second) < std::tie(b.first, *b.second); });
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(entries.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const auto& [name, id] = entries[static_cast<size_t>(i)];
      // The id, not the name, identifies the row, because two areas may have the same display
      // name.
      ImGui::PushID(id->data(), id->data() + id->size());
      if (text_selectable(one_line(name.empty() ? *id : name), area_filter == *id)) area_filter = *id;
      mark_item("stockpile.area:{}", *id);
      ImGui::PopID();
    }
  }
  ImGui::EndCombo();
}

// Draws one item kind: a sprite slot 36 wide, then the count. The group makes both parts one item,
// so the tooltip with the type answers over either.
void total_row(PanelContext& context, const std::string& type, const StockpileTotal& total) {
  const ImVec2 box_min = ImGui::GetCursorScreenPos();
  ImGui::PushID(type.data(), type.data() + type.size());
  ImGui::BeginGroup();
  // Reserves the slot even without a sprite, which keeps the counts in one column and the rows
  // equally high, as the clipper in draw expects.
  ImGui::Dummy({36.0f, kSpriteImageHeight});
  if (total.sprite) {
    const Render& r = *total.sprite;
    ImGui::SetCursorScreenPos(box_min);
    sprite_image(context.sheet, r.sprite_x, r.sprite_y, r.width, r.height);
  }
  ImGui::SetCursorScreenPos({box_min.x + 36.0f + ImGui::GetStyle().ItemSpacing.x, box_min.y});
  ImGui::PushFont(context.gui.fonts.monospace);
  ImGui::Text("%llu", static_cast<unsigned long long>(total.count));
  ImGui::PopFont();
  ImGui::EndGroup();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", type.c_str());
  ImGui::PopID();
}

}  // namespace

std::string filter_label(const GameState& game) {
  const std::optional<std::string>& filter = game.panels().layout.stockpile_area;
  if (!filter) return "All";
  const auto it = game.world().areas.find(*filter);
  return it == game.world().areas.end() ? *filter : area_name(it->first, it->second);
}

void draw(PanelContext& context, std::optional<std::string>& area_filter, StockpileTotalsCache& totals) {
  const GameState& game = context.game;
  if (!game.panels().layout.stockpile) return;
  // Must come before the drop-down and the count: a filter for an area that has left the world
  // falls back to all areas.
  if (area_filter && !game.world().areas.contains(*area_filter)) area_filter.reset();
  place_side_window(beside_toolbar(10.0f, 6.0f), 190.0f, context.input.window_height - 80.0f);
  if (ImGui::Begin("Stockpile", nullptr, kSideWindowFlags)) {
    const WrapAtEdge wrap;
    if (game.world().my_player_id.empty()) {
      ImGui::TextUnformatted("Connect to view stockpile.");
    } else {
      // Runs before the totals are asked for, so a choice made in this frame already decides the
      // rows listed below.
      filter_combo(game, area_filter);
      // Exactly 6 points below the drop-down: the cursor already stands a spacing below it.
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 6.0f);
      const StockpileTotalsCache::Rows& listed = totals.totals(game, area_filter);
      if (listed.empty()) {
        ImGui::TextDisabled("No items on stockpile tiles.");
      } else {
        ImGui::Separator();
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(listed.size()));
        while (clipper.Step()) {
          for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const auto& [type, total] = listed[static_cast<size_t>(i)];
            total_row(context, type, total);
          }
        }
      }
    }
  }
  ImGui::End();
}

}  // namespace qm::ui::stockpile
