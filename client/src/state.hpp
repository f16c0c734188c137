// Everything the client knows: the application context, the mirror of the subscribed world and the
// interface state of the game in progress. Main thread only; nothing here is shared or locked.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "network.hpp"
#include "random.hpp"
#include "shared/messages.hpp"
#include "texture.hpp"

namespace qm {

using TileCoord = std::pair<int32_t, int32_t>;
using Cell = std::pair<uint32_t, uint32_t>;  // a sprite sheet cell (column, row)

// ---- areas ---------------------------------------------------------------------------------------

// Hashes any text the same way, so maps keyed by std::string can be searched with a string_view.
// Deliberately not noexcept: libstdc++ then stores each key's hash in its node, so a lookup walking
// a bucket compares stored hashes instead of hashing every key it passes.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Entities by id: hash lookups.
using EntityMap = std::unordered_map<std::string, SerializedEntity, TextHash, std::equal_to<>>;

struct AreaCache {
  // Terrain rows exactly as received: row y, column x. A malformed snapshot may hold fewer rows or
  // shorter rows than map_width x map_height say, so read it only through tile_at.
  std::vector<std::vector<TileKind>> grid;
  std::string map_display_name;
  std::optional<std::string> map_owner_id;
  EntityMap entities;
  uint32_t map_width = 0;
  uint32_t map_height = 0;
  std::pair<float, float> camera{0.0f, 0.0f};  // the map point, in tiles, at the window centre

  // The terrain of a tile; none outside the map or where the snapshot left the grid short.
  std::optional<TileKind> tile_at(int64_t x, int64_t y) const;
};

// Entities of replaced and evicted areas, freed a little each frame: freeing a snapshot of tens of
// thousands of entities at once would stall the frame that replaced it.
// Past kMaxHeld retired entities the excess is freed at once, so memory stays bounded whatever the
// server sends.
class RetiredEntities {
 public:
  using Map = EntityMap;
  static constexpr size_t kMaxHeld = 100000;

  void add(Map&& entities);
  void add(SerializedEntity&& entity);
  // Frees up to `budget` entities (more when over kMaxHeld), oldest first.
  void release(size_t budget);
  size_t size() const { return held_; }

 private:
  std::vector<Map> maps_;
  std::vector<SerializedEntity> singles_;
  size_t held_ = 0;
};

// ---- tools ---------------------------------------------------------------------------------------

namespace mode {
struct Normal {
  bool operator==(const Normal&) const = default;
};
struct ZoneArmed {
  bool operator==(const ZoneArmed&) const = default;
};
struct ZoneDrag {
  int32_t start_x = 0;
  int32_t start_y = 0;
  bool operator==(const ZoneDrag&) const = default;
};
struct BulkDesignate {
  std::string kind;
  bool operator==(const BulkDesignate&) const = default;
};
struct BulkDrag {
  std::string kind;
  int32_t start_x = 0;
  int32_t start_y = 0;
  bool operator==(const BulkDrag&) const = default;
};
struct PlaceBuilding {
  std::string building_type;
  std::optional<std::set<TileCoord>> dragged;
  bool operator==(const PlaceBuilding&) const = default;
};
struct PlacePlant {
  std::string plant_type;
  std::optional<std::set<TileCoord>> dragged;
  bool operator==(const PlacePlant&) const = default;
};
struct EditInterior {
  std::string building_type;
  InteriorLayout layout;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool door_tool = false;  // false: the wall tool is armed
  bool operator==(const EditInterior&) const = default;
};
struct DebugGoblin {
  bool operator==(const DebugGoblin&) const = default;
};
}  // namespace mode

using InputMode = std::variant<mode::Normal, mode::ZoneArmed, mode::ZoneDrag, mode::BulkDesignate, mode::BulkDrag,
                               mode::PlaceBuilding, mode::PlacePlant, mode::EditInterior, mode::DebugGoblin>;

// Which toolbar flyout is open.
enum class OpenPanel : uint8_t { Zones = 0, Orders = 1, BuildList = 2, PlantList = 3, None = 4 };

// The tabs of the entity info panel.
enum class InfoTab : uint8_t { Info = 0, Work = 1, Debug = 2 };

// Where a selection came from: a clicked tile, or no tile (a list, a panel, a snapshot).
using SelectionOrigin = std::optional<TileCoord>;

// ---- the game ------------------------------------------------------------------------------------

struct GameState {
  std::optional<double> toast_until;  // frame-clock seconds
  std::string my_player_id;
  std::string active_area_id;
  std::vector<std::string> my_colonist_ids;  // sorted, unique
  std::string toast;
  std::vector<std::string> debug_area_ids;
  std::string faction_goals_error;
  std::vector<FactionGoal> my_faction_goals;  // sorted
  std::optional<std::string> pending_select_id;
  std::optional<std::string> selected_entity_id;
  std::optional<std::string> stockpile_area_filter;
  std::optional<std::vector<BuildableInfo>> buildables;
  std::optional<std::vector<PlantableInfo>> plantables;
  std::optional<std::vector<RecipeInfo>> recipes;
  std::optional<std::vector<PortalSummary>> portals;
  std::optional<std::pair<std::string, std::string>> rename_dialog;
  InputMode input_mode = mode::Normal{};
  bool pan_active = false;
  std::pair<float, float> pan_last_mouse{0.0f, 0.0f};
  float pan_travel = 0.0f;
  std::map<std::string, AreaCache, std::less<>> areas;
  SpriteCache sprite_textures;
  RetiredEntities retired;
  uint64_t world_tick = 0;
  size_t goal_template_index = 0;
  std::optional<TileCoord> last_click_tile;
  std::optional<std::array<int32_t, 4>> drag_rect;  // start x, start y, current x, current y
  std::optional<TileCoord> placement_hover;
  float zoom = 3.0f;
  bool replant_trees = false;
  bool debug_windows_enabled = false;
  bool show_zone_overlays = true;
  bool population_list_open = true;
  bool stockpile_panel_open = false;
  bool portal_picker_open = false;
  bool pointer_over_gui = false;
  bool save_pending = false;
  bool debug_meta_open = false;
  bool faction_goals_open = false;
  bool faction_goals_requested = false;
  ZoneType zone_type = ZoneType::Stockpile;
  OpenPanel open_panel = OpenPanel::None;
  InfoTab info_tab = InfoTab::Info;

  AreaCache* active_area();
  const AreaCache* active_area() const;

  // The entity in the active area, else in the other areas by ascending id, preferring one that
  // stands in the area that holds it.
  const SerializedEntity* find_entity(std::string_view id) const;

  void select_entity(const Network& network, std::optional<std::string> id, SelectionOrigin origin);
  bool selected_is_own_pawn() const;
  const SerializedEntity* selected_path_entity() const;
  void set_my_faction_goals(std::vector<FactionGoal> goals);
  void try_arm_zone_placement(ZoneType type);
  void try_bulk_designate_tool(std::string_view kind);
  void set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists);
  static bool entity_footprint_contains_active_tile(std::string_view area_id, const SerializedEntity& entity,
                                                    int32_t x, int32_t y);
  // Ids of the active area's entities whose footprint holds the tile, topmost first.
  std::vector<std::string> entities_at(TileCoord tile) const;
};

// ---- embarking -----------------------------------------------------------------------------------

inline constexpr uint32_t kAppearanceCount = 35;

struct ColonistInput {
  std::string first_name;
  std::string last_name;
  uint32_t appearance = 0;  // index into the appearance cells

  static ColonistInput random(Pcg32& rng);
  bool operator==(const ColonistInput&) const = default;
};

struct EmbarkState {
  std::string island_name;
  std::array<ColonistInput, 3> colonists;
  bool operator==(const EmbarkState&) const = default;
};

// The island roll: a random island name and three random colonists, in that order.
EmbarkState roll_embark(Pcg32& rng);
std::string roll_island_name(Pcg32& rng);

// The sheet cell of a colonist appearance.
Cell appearance_cell(uint32_t appearance);

// Six distinct title splash cells.
std::array<Cell, 6> roll_title_splash(Pcg32& rng);

extern const std::array<std::string_view, 223> kFirstNames;
extern const std::array<std::string_view, 123> kLastNames;
extern const std::array<std::string_view, 50> kIslandNames;
extern const std::array<Cell, 19> kTitleSplashCells;

// ---- the application -----------------------------------------------------------------------------

enum class Screen : uint8_t { Title = 0, Connecting = 1, Embark = 2, Playing = 3 };

namespace transition {
struct Connect {
  std::string url;
  std::string player_name;
  bool operator==(const Connect&) const = default;
};
struct ToEmbark {
  bool operator==(const ToEmbark&) const = default;
};
struct ToPlaying {
  bool operator==(const ToPlaying&) const = default;
};
struct ToTitle {
  bool operator==(const ToTitle&) const = default;
};
struct ToConnecting {
  std::string message;
  bool operator==(const ToConnecting&) const = default;
};
}  // namespace transition

using ScreenTransition = std::variant<transition::Connect, transition::ToEmbark, transition::ToPlaying,
                                      transition::ToTitle, transition::ToConnecting>;

struct AppContext {
  GameState game;
  std::string server_address = "127.0.0.1";
  std::string player_name;
  std::string status_line;
  std::array<Cell, 6> title_splash{};
  std::optional<EmbarkState> embark;
  SpriteSheet atlas;
  std::optional<Network> network;
  bool connect_requested = false;
  bool embark_requested = false;
  Pcg32 rng;
};

// "Some(\"id\")" or "None", the way the client's log lines show an optional id.
std::string debug_form(const std::optional<std::string>& id);

}  // namespace qm
