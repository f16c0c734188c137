// The Population window.
#include "ui/components/population.hpp"

#include <imgui.h>

#include <algorithm>
#include <tuple>

#include "text.hpp"
#include "ui/widgets/atlas_sprite.hpp"

namespace qm::ui::population {
namespace {

std::string display_name(const SerializedEntity& e) {
  if (e.name) return e.name->full;
  if (e.entity_type) return e.entity_type->text;
  return unnamed(e.id);
}

// Selects the colonist and follows it: at once when its area is cached, else once the server has
// sent that area.
void follow(PanelContext& context, const Row& row) {
  GameState& game = context.game;
  game.select_entity(context.network, row.id, std::nullopt);
  if (game.areas.contains(*row.other_area)) {
    game.active_area_id = *row.other_area;
    game.last_click_tile.reset();
  } else {
    game.pending_select_id = row.id;
    context.network.send(msg::GoToArea{*row.other_area});
  }
}

void draw_row(PanelContext& context, const Row& row) {
  GameState& game = context.game;
  ImGui::PushID(row.id.data(), row.id.data() + row.id.size());
  if (row.entity->render) {
    const Render& r = *row.entity->render;
    if (sprite_image(context.sheet, r.sprite_x, r.sprite_y, r.width, r.height)) ImGui::SameLine();
  }
  const bool selected = game.selected_entity_id == row.id;
  // The name leaves room for "->": a selectable reaching under the button would take its clicks.
  float width = 0.0f;
  if (row.other_area) {
    const ImGuiStyle& style = ImGui::GetStyle();
    width = std::max(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("->").x - 2.0f * style.FramePadding.x -
                         style.ItemSpacing.x,
                     1.0f);
  }
  const bool clicked = ImGui::Selectable(row.display_name.c_str(), selected, 0, {width, 0.0f});
  mark_item("population.row:" + row.id);
  if (clicked) game.select_entity(context.network, row.id, std::nullopt);
  if (row.other_area) {
    ImGui::SameLine();
    const bool follow_clicked = ImGui::SmallButton("->");
    mark_item("population.follow:" + row.id);
    if (follow_clicked) follow(context, row);
  }
  ImGui::PopID();
}

}  // namespace

std::string unnamed(std::string_view id) {
  std::string prefix(id);
  cut_to_characters(prefix, 8);
  return prefix + "\u2026";
}

std::vector<Row> rows(const GameState& game) {
  std::vector<Row> out;
  for (const std::string& id : game.my_colonist_ids) {
    const SerializedEntity* e = game.find_entity(id);
    if (!e || !e->pawn || !e->owner_id) continue;
    Row row{id, display_name(*e), std::nullopt, e};
    if (e->position && e->position->area != game.active_area_id) row.other_area = e->position->area;
    out.push_back(std::move(row));
  }
  std::sort(out.begin(), out.end(),
            [](const Row& a, const Row& b) { return std::tie(a.display_name, a.id) < std::tie(b.display_name, b.id); });
  return out;
}

void draw(PanelContext& context) {
  if (!context.game.population_list_open) return;
  ImGui::SetNextWindowPos({158.0f, 40.0f}, ImGuiCond_FirstUseEver);
  // As tall as its rows, up to the window's height: past that it scrolls.
  ImGui::SetNextWindowSize({260.0f, 0.0f});
  ImGui::SetNextWindowSizeConstraints({260.0f, 0.0f}, {260.0f, std::max(context.input.window_height - 80.0f, 120.0f)});
  constexpr ImGuiWindowFlags kFlags =
      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Population", nullptr, kFlags)) {
    // Built before drawing: a click may change the selection or the active area mid-list.
    const std::vector<Row> all = rows(context.game);
    if (all.empty()) ImGui::TextUnformatted("Empty");
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(all.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) draw_row(context, all[static_cast<size_t>(i)]);
    }
  }
  ImGui::End();
}

}  // namespace qm::ui::population
