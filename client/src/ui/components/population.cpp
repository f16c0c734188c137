// The Population window.
#include "ui/components/population.hpp"

#include <imgui.h>

#include <algorithm>
#include <tuple>

#include "base/text.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/widgets/atlas_sprite.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::population {
namespace {

std::string display_name(const SerializedEntity& e) {
  // One line each, so that every row of the clipped list is as tall as the others.
  if (e.name) return one_line(e.name->full);
  if (e.entity_type) return one_line(e.entity_type->text);
  return one_line(unnamed(e.id));
}

// A colonist in the area in view comes into view too: the list is how the player finds one. The
// camera's centre is a map point, so the colonist's middle is its corner and half its size.
void look_at(Asks& ask, const Row& row) {
  if (row.other_area || !row.entity->position) return;
  const Position& at = *row.entity->position;
  const float width = row.entity->size ? static_cast<float>(row.entity->size->width) : 1.0f;
  const float height = row.entity->size ? static_cast<float>(row.entity->size->height) : 1.0f;
  ask.centre_on({static_cast<float>(at.x) + width * 0.5f, static_cast<float>(at.y) + height * 0.5f});
}

// What a click on a row asks for.
struct Click {
  size_t row;
  bool follow;  // "->" rather than the name
};

std::optional<Click> draw_row(PanelContext& context, const Row& row, size_t index) {
  const GameState& game = context.game;
  std::optional<Click> click;
  ImGui::PushID(row.id.data(), row.id.data() + row.id.size());
  if (row.entity->render) {
    const Render& r = *row.entity->render;
    if (sprite_image(context.sheet, r.sprite_x, r.sprite_y, r.width, r.height)) ImGui::SameLine();
  }
  const bool selected = game.selected_id() == row.id;
  // The name leaves room for "->": a selectable reaching under the button would take its clicks.
  float width = 0.0f;
  if (row.other_area) {
    const ImGuiStyle& style = ImGui::GetStyle();
    width = std::max(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("->").x - 2.0f * style.FramePadding.x -
                         style.ItemSpacing.x,
                     1.0f);
  }
  if (text_selectable(row.display_name, selected, width)) click = Click{index, false};
  mark_item("population.row:{}", row.id);
  if (row.other_area) {
    ImGui::SameLine();
    if (ImGui::SmallButton("->")) click = Click{index, true};
    mark_item("population.follow:{}", row.id);
  }
  ImGui::PopID();
  return click;
}

}  // namespace

std::string unnamed(std::string_view id) {
  std::string prefix(id);
  cut_to_characters(prefix, 8);
  return prefix + "\u2026";
}

std::vector<Row> rows(const GameState& game) {
  std::vector<Row> out;
  for (const std::string& id : game.world().my_colonist_ids) {
    const SerializedEntity* e = game.find_entity(id);
    if (!e || !e->pawn || !e->owner_id) continue;
    Row row{id, display_name(*e), std::nullopt, e};
    if (e->position && e->position->area != game.world().active_area_id) row.other_area = e->position->area;
    out.push_back(std::move(row));
  }
  std::sort(out.begin(), out.end(),
            [](const Row& a, const Row& b) { return std::tie(a.display_name, a.id) < std::tie(b.display_name, b.id); });
  return out;
}

void draw(PanelContext& context) {
  if (!context.game.panels().layout.population) return;
  place_side_window(beside_toolbar(8.0f, 6.0f), 260.0f, context.input.window_height - 80.0f);
  if (ImGui::Begin("Population", nullptr, kSideWindowFlags)) {
    const WrapAtEdge wrap;
    const std::vector<Row> all = rows(context.game);
    if (all.empty()) ImGui::TextUnformatted("Empty");
    std::optional<Click> click;
    ImGuiListClipper clipper;
    clipper.Begin(clipper_count(all.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const auto index = static_cast<size_t>(i);
        if (auto clicked = draw_row(context, all[index], index)) click = clicked;
      }
    }
    if (click) {
      const Row& row = all[click->row];
      if (click->follow) {
        // Into its area: at once when the area is cached, else once the server has sent it.
        context.ask.follow(row.id, *row.other_area);
      } else {
        context.ask.select(row.id);
        look_at(context.ask, row);
      }
    }
  }
  ImGui::End();
}

}  // namespace qm::ui::population
