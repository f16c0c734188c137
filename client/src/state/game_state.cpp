// The selection, the area in view, what the windows wait for, and a seek's view of the game.
#include "state/game_state.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "state/debug_form.hpp"
#include "state/tools.hpp"

namespace qm {

Requests GameState::select_entity(std::optional<std::string> id, SelectionOrigin origin) {
  Selection& selection = interaction_.selection;
  // Selecting the same entity again, or nothing twice, keeps the recipes, portals and info panel,
  // and neither logs nor asks the server.
  if (id == selection.id_) return {};
  // These belong to the entity selected before, so they go before the new id is stored.
  world_.recipes.reset();
  world_.portals.reset();
  panels_.info = {};
  selection.id_ = std::move(id);

  if (origin) {
    log_line(fmt::format("[input] Selected: {} at ({}, {})", debug_form(selection.id_), origin->first, origin->second));
  } else {
    log_line(fmt::format("[input] Selected: {}", debug_form(selection.id_)));
  }
  if (!selection.id_) return {};
  // Only a workshop in the active area leads to a request; an id not found there is still
  // selected.
  if (const AreaCache* area = active_area()) {
    const auto it = area->entities.find(*selection.id_);
    if (it != area->entities.end() && it->second.workshop) return {msg::GetRecipes{*selection.id_}};
  }
  return {};
}

Requests GameState::select_clicked(TileCoord tile, std::optional<std::string> id) {
  // Set before the call, as select_entity returns early when the click hits what is already
  // selected.
  interaction_.selection.last_click_tile_ = tile;
  return select_entity(std::move(id), tile);
}

void GameState::expect_selection(std::string id) { interaction_.selection.expected_ = std::move(id); }

std::optional<std::string> GameState::take_expected_selection() {
  // Hands the id over and clears it, so a second call gets nothing.
  return std::exchange(interaction_.selection.expected_, std::nullopt);
}

// Goes around select_entity: nothing is logged, and of the info panel only the tab changes.
void GameState::selection_destroyed() {
  interaction_.selection.id_.reset();
  panels_.info.tab = InfoTab::Info;
}

void GameState::show_area(std::string area_id) {
  // Showing the same area again keeps the armed tool and the rename dialog. The comparison and
  // leave_tool both run while active_area_id still names the old area, so the assignment has to
  // come after them.
  if (area_id != world_.active_area_id) {
    if (interaction_.tools.armed()) leave_tool(*this);
    panels_.rename_dialog.reset();
  }
  world_.active_area_id = std::move(area_id);
  interaction_.selection.last_click_tile_.reset();
}

void GameState::offer_sent() {
  panels_.info.portal_picker_open = false;
  world_.portals.reset();
}

bool GameState::selected_is_own_pawn() const {
  const std::optional<std::string>& selected_entity_id = interaction_.selection.id();
  if (!selected_entity_id) return false;
  const std::vector<std::string>& mine = world_.my_colonist_ids;
  // The binary search needs my_colonist_ids sorted; in an unsorted list it could miss an id that
  // is there.
  if (!std::binary_search(mine.begin(), mine.end(), *selected_entity_id)) return false;
  // Being listed is not enough: the entity must also be known, be a pawn and carry this player's
  // id as its owner.
  const SerializedEntity* e = find_entity(*selected_entity_id);
  return e && e->pawn && e->owner_id == world_.my_player_id;
}

// The result points into the area's own entity map, so it must not be kept once that entry may be
// erased.
const SerializedEntity* GameState::selected_path_entity() const {
  const std::optional<std::string>& selected_entity_id = interaction_.selection.id();
  const std::string& active_area_id = world_.active_area_id;
  const AreaCache* area = active_area();
  if (!area || !selected_entity_id) return nullptr;
  const auto it = area->entities.find(*selected_entity_id);
  if (it == area->entities.end()) return nullptr;
  const SerializedEntity& e = it->second;
  if (!e.position || !e.pawn || !e.move_path || e.position->area != active_area_id) return nullptr;
  return &e;
}

// ---- what the windows wait for, and their notes ----------------------------------------------------

Requests GameState::save_world() {
  // Stays set until save_complete, server_error or connection_lost clears it.
  panels_.save_pending = true;
  return {msg::SaveGame{}};
}

void GameState::save_complete(double now) {
  panels_.save_pending = false;
  panels_.toast.show("Save complete", now);
}

void GameState::server_error(std::string_view message, double now) {
  // The message names no request, so while a save is pending an error counts as its outcome. The
  // goals note below is separate, and one error can show in both places.
  if (panels_.save_pending) {
    panels_.save_pending = false;
    panels_.toast.show(fmt::format("Error: {}", message), now);
  }
  if (panels_.layout.goals) panels_.goals.note = fmt::format("Error: {}", message);
}

void GameState::show_toast(std::string text, double now) { panels_.toast.show(std::move(text), now); }

void GameState::flash_hud(std::string text, double now) { panels_.hud_flash.show(std::move(text), now); }

void GameState::connection_lost() {
  if (interaction_.tools.armed()) leave_tool(*this);
  // The reply will not come over a lost connection, so the wait ends here, without a toast.
  panels_.save_pending = false;
}

// ---- a replay's seek -------------------------------------------------------------------------------

void GameState::keep_view_of(const Camera& camera, const PanelState& panels) {
  // The lambda looks in this state's own world, so its areas must be filled in before this call.
  interaction_.camera.keep_view_of(camera, [&](std::string_view area) { return world_.areas.contains(area); });
  panels_.keep_layout_of(panels);
}

}  // namespace qm
