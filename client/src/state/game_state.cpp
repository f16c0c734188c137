// The game state's lookups, selection and tool switching.
#include "state/game_state.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "log.hpp"
#include "state/debug_form.hpp"

namespace qm {

// ---- lookups -------------------------------------------------------------------------------------

AreaCache* GameState::active_area() {
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const AreaCache* GameState::active_area() const {
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const SerializedEntity* GameState::find_entity(std::string_view id) const {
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

void GameState::select_entity(const Network& network, std::optional<std::string> id, SelectionOrigin origin) {
  std::optional<std::string> previous = std::move(selected_entity_id);
  recipes.reset();
  portals.reset();
  portal_picker_open = false;
  selected_entity_id = std::move(id);
  if (previous == selected_entity_id) return;

  info_tab = InfoTab::Info;
  if (origin) {
    log_line(
        fmt::format("[input] Selected: {} at ({}, {})", debug_form(selected_entity_id), origin->first, origin->second));
  } else {
    log_line(fmt::format("[input] Selected: {}", debug_form(selected_entity_id)));
  }
  if (!selected_entity_id) return;
  if (const AreaCache* area = active_area()) {
    const auto it = area->entities.find(*selected_entity_id);
    if (it != area->entities.end() && it->second.workshop) network.send(msg::GetRecipes{*selected_entity_id});
  }
}

void GameState::leave_tool() {
  input_mode = mode::Normal{};
  drag_rect.reset();
  placement_hover.reset();
  open_panel = OpenPanel::None;
}

bool GameState::selected_is_own_pawn() const {
  if (!selected_entity_id) return false;
  if (!std::binary_search(my_colonist_ids.begin(), my_colonist_ids.end(), *selected_entity_id)) return false;
  const SerializedEntity* e = find_entity(*selected_entity_id);
  return e && e->pawn && e->owner_id == my_player_id;
}

const SerializedEntity* GameState::selected_path_entity() const {
  const AreaCache* area = active_area();
  if (!area || !selected_entity_id) return nullptr;
  const auto it = area->entities.find(*selected_entity_id);
  if (it == area->entities.end()) return nullptr;
  const SerializedEntity& e = it->second;
  if (!e.position || !e.pawn || !e.move_path || e.position->area != active_area_id) return nullptr;
  return &e;
}

void GameState::set_my_faction_goals(std::vector<FactionGoal> goals) {
  std::stable_sort(goals.begin(), goals.end(), [](const FactionGoal& a, const FactionGoal& b) {
    return std::tie(a.def_id, a.area_id) < std::tie(b.def_id, b.area_id);
  });
  my_faction_goals = std::move(goals);
}

void GameState::set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists) {
  std::vector<std::string> ids;
  for (const auto& e : colonists) {
    if (e.pawn && e.owner_id == my_player_id) ids.push_back(e.id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  my_colonist_ids = std::move(ids);
}

// ---- tools ---------------------------------------------------------------------------------------

void GameState::try_arm_zone_placement(ZoneType type) {
  const InputMode current = input_mode;
  auto arm = [&] {
    show_zone_overlays = true;
    if (type != ZoneType::Forestry) replant_trees = false;
    zone_type = type;
    input_mode = mode::ZoneArmed{};
  };
  auto disarm = [&] {
    input_mode = mode::Normal{};
    drag_rect.reset();
    replant_trees = false;
  };
  if (std::holds_alternative<mode::Normal>(current)) {
    arm();
  } else if (std::holds_alternative<mode::ZoneArmed>(current) || std::holds_alternative<mode::ZoneDrag>(current)) {
    if (type == zone_type) {
      disarm();
      return;
    }
    if (std::holds_alternative<mode::ZoneDrag>(current)) drag_rect.reset();
    arm();
  } else if (std::holds_alternative<mode::BulkDesignate>(current) || std::holds_alternative<mode::BulkDrag>(current)) {
    input_mode = mode::Normal{};
    drag_rect.reset();
    arm();
  }
  // Placement, the interior editor and the goblin tool keep the tool they have.
}

void GameState::try_bulk_designate_tool(std::string_view kind) {
  const InputMode current = input_mode;
  auto arm = [&] { input_mode = mode::BulkDesignate{std::string(kind)}; };
  if (std::holds_alternative<mode::ZoneArmed>(current) || std::holds_alternative<mode::ZoneDrag>(current)) {
    input_mode = mode::Normal{};
    drag_rect.reset();
    replant_trees = false;
    arm();
  } else if (const auto* bulk = std::get_if<mode::BulkDesignate>(&current)) {
    if (bulk->kind == kind) {
      input_mode = mode::Normal{};
      drag_rect.reset();
      return;
    }
    arm();
  } else if (std::holds_alternative<mode::Normal>(current)) {
    arm();
  }
}

// ---- footprints ----------------------------------------------------------------------------------

std::pair<uint32_t, uint32_t> entity_footprint_size(const SerializedEntity& entity) {
  uint32_t width = 1;
  uint32_t height = 1;
  if (entity.zone) {
    width = entity.zone->width;
    height = entity.zone->height;
  } else if (entity.size) {
    width = entity.size->width;
    height = entity.size->height;
  } else if (entity.render) {
    width = entity.render->width;
    height = entity.render->height;
  }
  return {std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1)};
}

bool GameState::entity_footprint_contains_active_tile(std::string_view area_id, const SerializedEntity& entity,
                                                      int32_t x, int32_t y) {
  if (!entity.position || entity.position->area != area_id) return false;
  const auto [width, height] = entity_footprint_size(entity);
  // 64-bit, so a footprint near the edge of the coordinate range cannot wrap around.
  const int64_t px = entity.position->x;
  const int64_t py = entity.position->y;
  return px <= x && x < px + width && py <= y && y < py + height;
}

std::vector<std::string> GameState::entities_at(TileCoord tile) const {
  const AreaCache* area = active_area();
  if (!area) return {};
  std::vector<const SerializedEntity*> colonists;
  std::vector<const SerializedEntity*> teleporters;
  std::vector<const SerializedEntity*> others;
  for (const auto& [id, e] : area->entities) {
    if (!entity_footprint_contains_active_tile(active_area_id, e, tile.first, tile.second)) continue;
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
