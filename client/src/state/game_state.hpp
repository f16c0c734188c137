// The game in progress: the mirror of the subscribed world, what the player is doing with it, and
// the windows around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/area_cache.hpp"
#include "shared/messages.hpp"
#include "shared/world_mirror.hpp"
#include "state/interaction.hpp"
#include "state/panel_state.hpp"
#include "state/requests.hpp"

namespace qm {

// Replaced by a fresh one when the player leaves the game; main thread only.
//
// Everyone reads all of it. Nobody writes a field of it: the mirror changes only as the server's
// messages are applied (through MirrorAccess, which only the layer applying them can open); each
// panel writes only its own part of the panel state (handed to it through PanelAccess, which only the
// application opens); and everything else changes through the functions below, which keep together
// what belongs together (a new selection drops what the panels fetched for the old one, say).
class GameState {
 public:
  // ---- reading -----------------------------------------------------------------------------------

  // The world as the server told it.
  const WorldMirror& world() const { return world_; }
  const Interaction& interaction() const { return interaction_; }
  const PanelState& panels() const { return panels_; }

  const AreaCache* active_area() const { return world_.active_area(); }
  const SerializedEntity* find_entity(std::string_view id) const { return world_.find_entity(id); }
  const std::optional<std::string>& selected_id() const { return interaction_.selection.id(); }
  bool selected_is_own_pawn() const;
  const SerializedEntity* selected_path_entity() const;

  // ---- where the player looks, and the armed tool ------------------------------------------------
  // Each moves only through its own functions.
  Camera& camera() { return interaction_.camera; }
  Tools& tools() { return interaction_.tools; }

  // ---- the selection -----------------------------------------------------------------------------

  // Changes the selection. What the panels fetched for the selection (recipes, the portal list and
  // its picker) goes with it, and stays while the same entity is selected again. A workshop asks for
  // its recipes.
  [[nodiscard]] Requests select_entity(std::optional<std::string> id, SelectionOrigin origin);
  // The same for a click on `tile`, which is remembered: the next click there cycles.
  [[nodiscard]] Requests select_clicked(TileCoord tile, std::optional<std::string> id);
  // Selects `id` once the area holding it arrives.
  void expect_selection(std::string id);
  // The selection expected, taken: an area has arrived.
  std::optional<std::string> take_expected_selection();
  // The selected entity was destroyed: the selection goes, and its panel's tab.
  void selection_destroyed();

  // ---- the area in view --------------------------------------------------------------------------

  // Makes `area_id` the area in view. Switching to another area leaves the armed tool as Escape
  // would (its tiles belong to the area it was armed in), forgets the clicked tile and closes the
  // rename dialog of the old map; the selection stays.
  void show_area(std::string area_id);
  // A portal link was offered: the picker closes, and the statuses in its list are stale, so the next
  // opening asks anew.
  void offer_sent();

  // ---- the windows -------------------------------------------------------------------------------
  // The keys, the toolbar's buttons and the windows' own close buttons all come here. What a window
  // asks the server for when it opens is returned, for whoever acted to send.

  // Opens the flyout at `section`, or closes it when that section is already open. A build or plant
  // list opened without the server's list asks for it.
  [[nodiscard]] Requests toggle_flyout(OpenPanel section);
  void close_flyout();
  // Opens or closes the areas window; opening asks for the list of areas.
  [[nodiscard]] Requests toggle_areas_window();
  // Opens or closes the faction goals window, which asks for its list once per opening.
  void toggle_faction_goals();
  void toggle_overview();  // the Map window
  void toggle_messages();
  // Shows or leaves the full-window map view; it opens with the whole area in sight.
  void toggle_map_view();
  void leave_map_view();
  void toggle_population();
  void toggle_stockpile();
  void toggle_zone_overlays();
  void show_zone_overlays();
  void toggle_debug_tools();
  void enable_debug_tools();
  // The rename dialog of the map in view, holding its name as it is.
  void open_rename_dialog();
  void close_rename_dialog();

  // ---- what the windows wait for, and the notes they show ----------------------------------------

  // The toolbar's Save: the order, and "Saving..." until the server answers.
  [[nodiscard]] Requests save_world();
  void save_complete(double now);
  // A server error while playing: it answers a waiting save, and the goals window shows it.
  void server_error(std::string_view message, double now);
  void show_toast(std::string text, double now);
  void flash_hud(std::string text, double now);
  // The connection is lost: nothing waits for an answer that will not come, and a tool armed for
  // orders that cannot go is left.
  void connection_lost();
  // After a reconnect: what the open windows were waiting for when the old connection was lost,
  // asked again of the new one, since no answer will come on the old.
  [[nodiscard]] Requests ask_again();

  // ---- a replay's seek ---------------------------------------------------------------------------

  // After a seek built the game anew: the zoom, the places looked at in the areas still cached, and
  // the windows, as the player had them before.
  void keep_view_of(const Camera& camera, const PanelState& panels);

 private:
  friend class MirrorAccess;  // sync's door to the mirror
  friend class PanelAccess;   // the application's door to the panels' own parts

  WorldMirror world_;
  Interaction interaction_;
  PanelState panels_;
};

}  // namespace qm
