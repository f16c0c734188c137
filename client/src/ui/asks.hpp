// What a panel may ask of the owners of what it does not own. A panel reads the whole game but writes
// only its own part of the panel state; for the rest (the selection, the camera, the windows, the
// tools, a replay's clock, the connection) it asks here, and the owner carries the ask out with its
// own functions.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "net/orders.hpp"
#include "state/camera.hpp"
#include "state/game_state.hpp"

namespace qm::ui {

// What the panels asked of the application in this frame's GUI pass, for the frame loop to do once
// the pass is over: a seek replaces the whole game under the panels.
struct AppAsks {
  bool toggle_pause = false;
  int speed_steps = 0;         // up (positive) or down the replay's speeds
  std::optional<double> seek;  // seconds of the recording
  bool reconnect = false;      // the lost connection's banner
  bool leave = false;
  bool operator==(const AppAsks&) const = default;
};

class Asks {
 public:
  Asks(GameState& game, Orders& orders, AppAsks& app) : game_(game), orders_(orders), app_(app) {}

  // ---- the game's owners, at once; what they ask of the server is sent --------------------------

  void select(std::optional<std::string> id);
  // Selects a colonist and follows it into its area: at once when the area is cached, else once the
  // server has sent it.
  void follow(const std::string& id, const std::string& area_id);
  // Puts a point of the area in view at the window's centre; or the middle of one of its tiles.
  void centre_on(MapPoint point);
  void centre_on_tile(TileCoord tile);
  void show_area(std::string area_id);
  void offer_sent() { game_.offer_sent(); }

  void toggle_flyout(OpenPanel section) { orders_.send_all(game_.toggle_flyout(section)); }
  void toggle_areas_window() { orders_.send_all(game_.toggle_areas_window()); }
  void toggle_faction_goals() { game_.toggle_faction_goals(); }
  void toggle_overview() { game_.toggle_overview(); }
  void toggle_messages() { game_.toggle_messages(); }
  void leave_map_view() { game_.leave_map_view(); }
  void toggle_population() { game_.toggle_population(); }
  void toggle_stockpile() { game_.toggle_stockpile(); }
  void toggle_zone_overlays() { game_.toggle_zone_overlays(); }
  void toggle_debug_tools() { game_.toggle_debug_tools(); }
  void open_rename_dialog() { game_.open_rename_dialog(); }
  void save_world() { orders_.send_all(game_.save_world()); }

  void arm_zone(ZoneType type);
  void arm_designation(DesignationKind kind);
  void arm_placement(std::variant<mode::PlaceBuilding, mode::PlacePlant> placement);
  void set_replant_trees(bool replant) { game_.tools().set_replant_trees(replant); }
  void set_door_tool(bool door_tool) { game_.tools().set_door_tool(door_tool); }
  void set_interior_layout(InteriorLayout layout) { game_.tools().set_interior_layout(std::move(layout)); }
  void disarm();
  void leave_tool();

  // ---- the application's, once the frame's panels are drawn -------------------------------------

  void seek(double seconds) { app_.seek = seconds; }
  void toggle_pause() { app_.toggle_pause = true; }
  void change_speed(int steps) { app_.speed_steps += steps; }
  void reconnect() { app_.reconnect = true; }
  void leave_game() { app_.leave = true; }

 private:
  GameState& game_;
  Orders& orders_;
  AppAsks& app_;
};

}  // namespace qm::ui
