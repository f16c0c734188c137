// The mirror's lookups, and the selection and the area in view.
#include "state/game_state.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "base/log.hpp"
#include "state/debug_form.hpp"
#include "state/footprint.hpp"
#include "state/tools.hpp"

namespace qm {

// ---- lookups -------------------------------------------------------------------------------------

AreaCache* WorldMirror::active_area() {
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const AreaCache* WorldMirror::active_area() const {
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const SerializedEntity* WorldMirror::find_entity(std::string_view id) const {
  if (const AreaCache* active = active_area()) {
    if (const auto it = active->entities.find(id); it != active->entities.end()) return &it->second;
  }
  // `areas` iterates in ascending byte order of the ids.
  const SerializedEntity* remembered = nullptr;
  for (const auto& [area_id, area] : areas) {
    if (area_id == active_area_id) continue;
    const auto it = area.entities.find(id);
    if (it == area.entities.end()) continue;
    if (it->second.position && it->second.position->area == area_id) return &it->second;
    if (!remembered) remembered = &it->second;
  }
  return remembered;
}

Requests GameState::select_entity(std::optional<std::string> id, SelectionOrigin origin) {
  std::optional<std::string>& selected_entity_id = interaction.selected_entity_id;
  if (id == selected_entity_id) return {};
  world_.recipes.reset();
  world_.portals.reset();
  panels.portal_picker_open = false;
  selected_entity_id = std::move(id);

  panels.info_tab = InfoTab::Info;
  if (origin) {
    log_line(
        fmt::format("[input] Selected: {} at ({}, {})", debug_form(selected_entity_id), origin->first, origin->second));
  } else {
    log_line(fmt::format("[input] Selected: {}", debug_form(selected_entity_id)));
  }
  if (!selected_entity_id) return {};
  if (const AreaCache* area = active_area()) {
    const auto it = area->entities.find(*selected_entity_id);
    if (it != area->entities.end() && it->second.workshop) return {msg::GetRecipes{*selected_entity_id}};
  }
  return {};
}

void GameState::show_area(std::string area_id) {
  if (area_id != world_.active_area_id) {
    if (interaction.tools.armed()) leave_tool(*this);
    panels.rename_dialog.reset();
  }
  world_.active_area_id = std::move(area_id);
  interaction.last_click_tile.reset();
}

void GameState::offer_sent() {
  panels.portal_picker_open = false;
  world_.portals.reset();
}

bool GameState::selected_is_own_pawn() const {
  const std::optional<std::string>& selected_entity_id = interaction.selected_entity_id;
  if (!selected_entity_id) return false;
  const std::vector<std::string>& mine = world_.my_colonist_ids;
  if (!std::binary_search(mine.begin(), mine.end(), *selected_entity_id)) return false;
  const SerializedEntity* e = find_entity(*selected_entity_id);
  return e && e->pawn && e->owner_id == world_.my_player_id;
}

const SerializedEntity* GameState::selected_path_entity() const {
  const std::optional<std::string>& selected_entity_id = interaction.selected_entity_id;
  const std::string& active_area_id = world_.active_area_id;
  const AreaCache* area = active_area();
  if (!area || !selected_entity_id) return nullptr;
  const auto it = area->entities.find(*selected_entity_id);
  if (it == area->entities.end()) return nullptr;
  const SerializedEntity& e = it->second;
  if (!e.position || !e.pawn || !e.move_path || e.position->area != active_area_id) return nullptr;
  return &e;
}

void WorldMirror::set_my_faction_goals(std::vector<FactionGoal> goals) {
  std::stable_sort(goals.begin(), goals.end(), [](const FactionGoal& a, const FactionGoal& b) {
    return std::tie(a.def_id, a.area_id) < std::tie(b.def_id, b.area_id);
  });
  my_faction_goals = std::move(goals);
}

void WorldMirror::set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists) {
  std::vector<std::string> ids;
  for (const auto& e : colonists) {
    if (e.pawn && e.owner_id == my_player_id) ids.push_back(e.id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  my_colonist_ids = std::move(ids);
}

// ---- the clicked tile ----------------------------------------------------------------------------

std::vector<std::string> WorldMirror::entities_at(TileCoord tile) const {
  const AreaCache* area = active_area();
  if (!area) return {};
  std::vector<const SerializedEntity*> colonists;
  std::vector<const SerializedEntity*> teleporters;
  std::vector<const SerializedEntity*> others;
  for (const auto& [id, e] : area->entities) {
    const auto covered = footprint_in(e, active_area_id);
    if (!covered || !covered->contains(tile)) continue;
    if (e.pawn) {
      colonists.push_back(&e);
    } else if (e.teleporter) {
      teleporters.push_back(&e);
    } else {
      others.push_back(&e);
    }
  }
  auto by_id = [](const SerializedEntity* a, const SerializedEntity* b) { return a->id < b->id; };
  std::sort(colonists.begin(), colonists.end(), by_id);
  std::sort(teleporters.begin(), teleporters.end(), by_id);
  std::sort(others.begin(), others.end(), [](const SerializedEntity* a, const SerializedEntity* b) {
    const uint32_t la = a->render ? a->render->layer : 0;
    const uint32_t lb = b->render ? b->render->layer : 0;
    if (la != lb) return la > lb;
    if (a->position->y != b->position->y) return a->position->y > b->position->y;
    return a->id < b->id;
  });
  std::vector<std::string> ids;
  for (const auto* e : colonists) ids.push_back(e->id);
  // A tile with a teleporter offers only its colonists and teleporters.
  for (const auto* e : teleporters.empty() ? others : teleporters) ids.push_back(e->id);
  return ids;
}

}  // namespace qm
