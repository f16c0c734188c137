// The playing screen's windows: which are open, and what each remembers between frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// The full-window map view (Tab) while it shows.
struct MapView {
  float px_per_tile = 0.0f;                       // points per tile; 0: the whole area fits the view
  std::optional<std::pair<float, float>> centre;  // the map point in the middle; none: the area's centre
  bool operator==(const MapView&) const = default;
};

// Which windows show, and how the player left them: what a replay's seek keeps.
struct WindowLayout {
  OpenPanel flyout = OpenPanel::None;
  bool zone_overlays = true;
  bool population = true;
  bool stockpile = false;
  std::optional<std::string> stockpile_area;  // the Stockpile window counts only there; none: everywhere
  bool overview = false;                      // the Map window
  bool messages = false;                      // the session's errors and ends
  std::optional<MapView> map_view;
  // The debug tools: their toolbar buttons, and the areas and faction goals windows.
  bool debug_tools = false;
  bool areas = false;
  bool goals = false;
  bool operator==(const WindowLayout&) const = default;
};

// The entity info panel's own fields: they belong to the selection, and go with it.
struct InfoPanelState {
  InfoTab tab = InfoTab::Info;
  bool portal_picker_open = false;
};

// The faction goals window's own fields.
struct GoalsPanelState {
  bool requested = false;  // its list was asked for since it opened
  std::string note;        // what became of the last change, or the server's error
  size_t template_index = 0;
};

// What the playing screen's windows show and remember between frames. The game holds it: each panel
// is handed only its own part to write, and everything else changes it through the game's functions
// (GameState), never field by field.
struct PanelState {
  WindowLayout layout;
  InfoPanelState info;
  GoalsPanelState goals;
  std::optional<RenameDialog> rename_dialog;
  bool save_pending = false;
  Toast toast;
  Toast hud_flash;  // a moment's note in the HUD: "Marked 1:05"

  // After a replay's seek built the game anew: the windows as the player had them before.
  void keep_layout_of(const PanelState& before) { layout = before.layout; }
};

}  // namespace qm
