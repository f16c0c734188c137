// The playing screen's windows: which are open, and what they remember.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "state/overview.hpp"
#include "state/stockpile_totals.hpp"

namespace qm {

// Which toolbar flyout is open.
enum class OpenPanel : uint8_t { Zones = 0, Orders = 1, BuildList = 2, PlantList = 3, None = 4 };

// The tabs of the entity info panel.
enum class InfoTab : uint8_t { Info = 0, Work = 1, Debug = 2 };

// The "Rename map" dialog while it is open.
struct RenameDialog {
  std::string area_id;
  std::string name;  // as edited so far
  // The field takes the keyboard once, when the dialog opens; after that the player decides.
  bool focus_pending = true;
  bool operator==(const RenameDialog&) const = default;
};

// How long a toast ("Save complete") shows, in seconds.
inline constexpr double kToastSeconds = 2.0;

// A short note over the map, for kToastSeconds of the frame clock; then it is gone by itself.
class Toast {
 public:
  void show(std::string text, double now) {
    text_ = std::move(text);
    until_ = now + kToastSeconds;
  }
  // The note while it shows at `now` (frame-clock seconds), else nothing.
  std::string_view at(double now) const { return now < until_ ? std::string_view{text_} : std::string_view{}; }

 private:
  std::string text_;
  double until_ = 0.0;
};

// What the replay bar asked in this frame's GUI pass, for the frame loop to do once the pass is over.
struct ReplayBarRequests {
  bool toggle_pause = false;
  int speed_steps = 0;         // up (positive) or down the replay's speeds
  std::optional<double> seek;  // seconds of the recording
  bool operator==(const ReplayBarRequests&) const = default;
};

// The full-window map view (Tab) while it shows.
struct MapView {
  float px_per_tile = 0.0f;  // points per tile; 0: the whole area fits the view
  std::optional<std::pair<float, float>> centre;  // the map point in the middle; none: the area's centre
};

// The overview's picture of the active area and its texture, kept while the Map window or the map
// view shows it.
struct Overview {
  OverviewImage image;
  OverviewTexture texture;
  std::optional<TerrainPalette> palette;  // of the sheet, worked out once
};

// What the playing screen's windows show and remember between frames.
struct PanelState {
  OpenPanel open_panel = OpenPanel::None;
  InfoTab info_tab = InfoTab::Info;
  bool show_zone_overlays = true;
  bool population_list_open = true;
  bool stockpile_panel_open = false;
  bool overview_open = false;  // the Map window
  std::optional<MapView> map_view;
  Overview overview;
  std::optional<std::string> stockpile_area_filter;
  StockpileTotalsCache stockpile_totals;
  bool portal_picker_open = false;
  std::optional<RenameDialog> rename_dialog;
  bool save_pending = false;
  Toast toast;
  Toast hud_flash;  // a moment's note in the HUD: "Marked 1:05"
  ReplayBarRequests replay_bar;

  // -- debug windows
  bool debug_windows_enabled = false;
  bool debug_meta_open = false;
  bool faction_goals_open = false;
  bool faction_goals_requested = false;
  std::string faction_goals_error;  // what became of the last change, or the server's error
  size_t goal_template_index = 0;
};

}  // namespace qm
