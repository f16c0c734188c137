// The game in progress: the mirror of the subscribed world and the interface state around it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/messages.hpp"
#include "state/area_cache.hpp"
#include "state/input_mode.hpp"
#include "state/panel_flags.hpp"
#include "state/requests.hpp"
#include "state/retired_entities.hpp"
#include "state/stockpile_totals.hpp"

namespace qm {

// Replaced by a fresh one when the player leaves the game; main thread only.
struct GameState {
  // -- the player, set by the login and the server's lists of them
  std::string my_player_id;
  std::vector<std::string> my_colonist_ids;  // sorted, unique
  uint64_t world_tick = 0;

  // -- the world mirror, written only by message application
  std::map<std::string, AreaCache, std::less<>> areas;
  std::string active_area_id;
  RetiredEntities retired;

  // -- lists the server sent on request, kept for the panels that show them
  std::optional<std::vector<BuildableInfo>> buildables;
  std::optional<std::vector<PlantableInfo>> plantables;
  std::optional<std::vector<RecipeInfo>> recipes;
  std::optional<std::vector<PortalSummary>> portals;
  std::vector<std::string> debug_area_ids;
  std::vector<FactionGoal> my_faction_goals;  // sorted
  std::string faction_goals_error;

  // -- selection
  std::optional<std::string> selected_entity_id;
  std::optional<std::string> pending_select_id;
  std::optional<TileCoord> last_click_tile;

  // -- tools and camera, owned by input (the camera itself is per area, in AreaCache)
  InputMode input_mode = mode::Normal{};
  float zoom = 3.0f;
  bool pan_active = false;
  std::pair<float, float> pan_last_mouse{0.0f, 0.0f};
  float pan_travel = 0.0f;
  std::optional<TileCoord> placement_hover;
  ZoneType zone_type = ZoneType::Stockpile;
  bool replant_trees = false;
  bool pointer_over_gui = false;  // as the last GUI pass left it
  bool typing_in_gui = false;     // a text field had the keyboard at the end of the last GUI pass

  // -- panels: which are open and what they remember between frames
  OpenPanel open_panel = OpenPanel::None;
  InfoTab info_tab = InfoTab::Info;
  bool show_zone_overlays = true;
  bool population_list_open = true;
  bool stockpile_panel_open = false;
  std::optional<std::string> stockpile_area_filter;
  StockpileTotalsCache stockpile_totals;
  bool portal_picker_open = false;
  std::optional<RenameDialog> rename_dialog;
  bool save_pending = false;
  FrameRateMeter frame_rate;
  std::string toast;
  std::optional<double> toast_until;  // frame-clock seconds

  // -- debug windows
  bool debug_windows_enabled = false;
  bool debug_meta_open = false;
  bool faction_goals_open = false;
  bool faction_goals_requested = false;
  size_t goal_template_index = 0;

  AreaCache* active_area();
  const AreaCache* active_area() const;

  // The entity in the active area, else in the other areas by ascending id, preferring one that
  // stands in the area that holds it.
  const SerializedEntity* find_entity(std::string_view id) const;

  // Changes the selection. What the panels fetched for the selection (recipes, the portal list and
  // its picker) goes with it, and stays while the same entity is selected again. A workshop asks for
  // its recipes.
  [[nodiscard]] Requests select_entity(std::optional<std::string> id, SelectionOrigin origin);
  // Makes `area_id` the area in view. Switching to another area leaves the armed tool as Escape
  // would (its tiles belong to the area it was armed in), forgets the clicked tile and closes the
  // rename dialog of the old map; the selection stays.
  void show_area(std::string area_id);
  bool selected_is_own_pawn() const;
  const SerializedEntity* selected_path_entity() const;
  void set_my_faction_goals(std::vector<FactionGoal> goals);
  void set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists);
  // Ids of the active area's entities whose footprint holds the tile, topmost first.
  std::vector<std::string> entities_at(TileCoord tile) const;
};

}  // namespace qm
