// The overview: the whole active area as one picture, a pixel for each tile (or, on a map wider than a
// texture can be, for each square of tiles), kept up to date from what the entity map says changed,
// and the mapping between that picture, the rectangle it is shown in and the map's tiles.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/draw_types.hpp"
#include "base/texture.hpp"
#include "shared/area_cache.hpp"
#include "shared/entity_map.hpp"
#include "shared/messages.hpp"
#include "shared/world_mirror.hpp"
#include "state/input_mode.hpp"
#include "state/terrain.hpp"

namespace qm {

// What an entity shows as on the overview, in order of precedence: where several share a tile, the
// first of them in this order is the one seen.
enum class DotKind : uint8_t { OwnColonist, Goblin, OtherColonist, Building, Item, Tree, Rock };

struct DotStyle {
  DotKind kind;
  Rgba colour;
  std::string_view legend;
};

// One row per kind, in DotKind's order: the overview paints and the legend names from here.
inline constexpr std::array<DotStyle, 7> kDotStyles{{
    {DotKind::OwnColonist, {255, 236, 64, 255}, "Your colonists"},
    {DotKind::Goblin, {235, 48, 48, 255}, "Goblins"},
    {DotKind::OtherColonist, {80, 200, 255, 255}, "Other colonists"},
    {DotKind::Building, {236, 236, 236, 255}, "Buildings"},
    {DotKind::Item, {230, 150, 60, 255}, "Items"},
    {DotKind::Tree, {40, 150, 60, 255}, "Trees"},
    {DotKind::Rock, {70, 74, 92, 255}, "Rocks"},
}};

inline constexpr size_t kDotKinds = kDotStyles.size();

// What `e` shows as, for the player `my_player_id`; none for what has no dot (zones, plants, marks).
// Goblins are the hostile pawns, or the pawns of that type.
std::optional<DotKind> dot_kind(const SerializedEntity& e, std::string_view my_player_id);

// The colour of each tile kind on the overview: the mean of the kind's cell in the sprite sheet, its
// transparent pixels showing the cleared window as the map shows them; grass is the cleared window.
struct TerrainPalette {
  std::array<Rgba, 5> colours{};  // by TileKind
  Rgba of(TileKind kind) const { return colours[static_cast<size_t>(kind)]; }
  bool operator==(const TerrainPalette&) const = default;
};
// `pixels` is the sheet's straight RGBA, `width` x `height`.
TerrainPalette terrain_palette(std::span<const uint8_t> pixels, uint32_t width, uint32_t height);

// The colour `over` (straight alpha) gives when drawn over the opaque `under`.
Rgba blend(Rgba under, Rgba over);

// The overview's colour for a zone: its overlay's, strong enough to be seen a pixel a tile.
Rgba zone_tint(const Zone& zone);

// Which tiles the picture covers and how many to a pixel. Built from what the snapshot actually
// holds, not from the sizes it claims: a picture never costs more than the grid's own bytes did.
struct OverviewSize {
  uint32_t tiles_wide = 0;  // of the map the picture covers
  uint32_t tiles_high = 0;
  uint32_t tiles_per_pixel = 1;  // along each side
  uint32_t width() const { return (tiles_wide + tiles_per_pixel - 1) / tiles_per_pixel; }
  uint32_t height() const { return (tiles_high + tiles_per_pixel - 1) / tiles_per_pixel; }
  bool operator==(const OverviewSize&) const = default;
};
// The widest picture: a texture every OpenGL 3 driver takes.
inline constexpr uint32_t kMaxOverviewSide = 4096;
OverviewSize overview_size(const AreaCache& area);

// The overview of one area as RGBA pixels, brought up to date from the entity map's changes: a
// snapshot or another area fills it anew; after that only the pixels of the tiles whose entities or
// zones changed are painted again, and the rows they lie on are reported for the texture.
class OverviewImage {
 public:
  // Brings the picture up to date with `area`, the area `area_id`, as `my_player_id` sees it.
  void update(const AreaCache& area, std::string_view area_id, std::string_view my_player_id,
              const TerrainPalette& palette);
  // The picture as it would be painted from scratch, for checking the kept one.
  static OverviewImage from_scratch(const AreaCache& area, std::string_view area_id, std::string_view my_player_id,
                                    const TerrainPalette& palette);

  const OverviewSize& size() const { return size_; }
  std::span<const uint8_t> pixels() const { return rgba_; }
  const std::string& area_id() const { return area_id_; }
  // Since the last take: true when the picture was filled anew (its size may have changed).
  bool take_refilled() { return std::exchange(refilled_, false); }
  // The rows painted since the last take, [first, end); none when none were.
  std::optional<std::pair<uint32_t, uint32_t>> take_dirty_rows();

 private:
  // What a place of the entity map last put on the picture.
  struct Placed {
    enum Kind : uint8_t { Nothing, Dot, Zone } kind = Nothing;
    DotKind dot = DotKind::OwnColonist;
    uint32_t pixel = 0;  // a dot's
  };
  struct ZoneRect {
    uint32_t x0, y0, x1, y1;  // in pixels, half-open
    Rgba tint;
  };

  // A pixel's dot counts by kind, and the pixel they belong to.
  struct DotCounts {
    uint32_t pixel = 0;
    std::array<uint32_t, kDotKinds> of{};
  };

  void fill(const AreaCache& area);
  void apply_changes(const AreaCache& area, std::span<const size_t> changed_places);
  Placed place_of(const SerializedEntity& e, size_t place);
  void take_in(const Placed& placed, int sign);
  // Paints the ground of [x0, x1) x [y0, y1) again (terrain, the zones over it in place order), and
  // the pixels there.
  void repaint_ground(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
  // Paints one pixel from its ground and its dots.
  void repaint(uint32_t pixel);
  void touched_rows(uint32_t first, uint32_t end);

  std::string area_id_;
  std::string my_player_id_;
  TerrainPalette palette_;
  OverviewSize size_;
  const AreaCache* area_ = nullptr;  // while updating
  EntityMap::Version seen_;
  std::vector<uint8_t> rgba_;
  // Each pixel's ground, RGBA as in rgba_: what a dot leaving it shows again, without reading the
  // terrain and the zones.
  std::vector<uint32_t> ground_;
  std::vector<Placed> placed_;        // by place in the entity map
  std::map<size_t, ZoneRect> zones_;  // by place: drawn in this order, as the map draws them
  // For each pixel, 0 or 1 + the index of its dot counts in counts_: only pixels with something on
  // them hold counts, and the counts of emptied pixels are reused.
  std::vector<uint32_t> count_of_pixel_;
  std::vector<DotCounts> counts_;
  std::vector<uint32_t> free_counts_;
  bool refilled_ = false;
  std::optional<std::pair<uint32_t, uint32_t>> dirty_;
};

// The picture of the active area as a texture, its changed rows uploaded once a frame.
class OverviewTexture {
 public:
  // Brings `image` up to date with the active area and the texture with `image`. False when the
  // texture could not be made (no area, or the graphics driver refused it).
  bool sync(OverviewImage& image, TextureFactory& textures);
  const TextureRef& texture() const { return texture_; }

 private:
  TextureRef texture_;
};

// Where the overview is shown: the picture of `size` scaled into `frame` (window points), and the
// tiles under its points.
struct OverviewMapping {
  RectF frame;        // where the whole map's picture is drawn
  float px_per_tile;  // window points per tile

  // The picture of `size` as large as fits into `box`, keeping its proportions, centred.
  static OverviewMapping fit(const OverviewSize& size, RectF box);
  // The picture at `px_per_tile`, with the map point `centre` (in tiles) at the centre of `box`.
  static OverviewMapping at(const OverviewSize& size, RectF box, float px_per_tile, std::pair<float, float> centre);
  // The map point, in tiles, under the window point (x, y).
  std::pair<float, float> map_point(float x, float y) const;
  // The tile under the window point; none off the map.
  std::optional<TileCoord> tile_at(const OverviewSize& size, float x, float y) const;
  // The window rectangle of the map rectangle from (x, y), `w` x `h` tiles.
  RectF rect_of(float x, float y, float w, float h) const;
};

// What the Map window and the map view draw from: the picture of the active area and its texture,
// kept between frames while either shows. A view of the mirror, never part of it.
struct Overview {
  OverviewImage image;
  OverviewTexture texture;
  std::optional<TerrainPalette> palette;  // of the sheet, worked out once
};

// Brings the picture up to date with the active area of `mirror`, and its texture with the picture.
// Without an active area there is no texture.
void update_overview(Overview& overview, const WorldMirror& mirror, const SpriteSheet& sheet, TextureFactory& textures);

}  // namespace qm
