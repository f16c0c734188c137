// The overview's picture, painted once and then only where something changed.
#include "ui/overview.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "state/tools.hpp"

namespace qm {

// Gives the one dot an entity is drawn as, by the first test that matches, so the order of the
// tests decides for a record with several fields set. A zone gets none: place_of turns it into a
// rectangle before it asks here.
std::optional<DotKind> dot_kind(const SerializedEntity& e, std::string_view my_player_id) {
  // The fields drawing reads first, side by side in the record; a tree or a rock is told by the
  // fields further on, read only when nothing before has answered.
  if (e.zone) return std::nullopt;
  if (e.pawn) {
    // Either sign is enough: a pawn typed "Goblin" counts even when hostile is absent or false,
    // and a hostile pawn counts whoever owns it.
    if ((e.hostile && *e.hostile) || (e.entity_type && e.entity_type->text == "Goblin")) return DotKind::Goblin;
    return e.owner_id && *e.owner_id == my_player_id ? DotKind::OwnColonist : DotKind::OtherColonist;
  }
  if (e.buildable || e.under_construction || e.teleporter) return DotKind::Building;
  // Tested before workshop, so a record with both fields shows as an Item.
  if (e.item_stack) return DotKind::Item;
  if (e.workshop) return DotKind::Building;
  if (e.choppable) return DotKind::Tree;
  if (e.mineable) return DotKind::Rock;
  return std::nullopt;
}

Rgba blend(Rgba under, Rgba over) {
  const auto mix = [&](uint8_t u, uint8_t o) {
    // The two weights add up to 255 and the 127 rounds to nearest: 49 under 255 at alpha 128 gives
    // (49·127 + 255·128 + 127) / 255 = 152.
    return static_cast<uint8_t>((u * (255 - over.a) + o * over.a + 127) / 255);
  };
  return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), 255};
}

TerrainPalette terrain_palette(std::span<const uint8_t> pixels, uint32_t width, uint32_t height) {
  TerrainPalette palette;
  for (size_t k = 0; k < palette.colours.size(); ++k) {
    const auto kind = static_cast<TileKind>(k);
    // The fallback for a kind without a cell, a pixel buffer shorter than its stated size, or a
    // cell wholly outside the sheet: each of these leaves the loop body early.
    palette.colours[k] = kClearColour;
    const std::optional<RectF> cell = terrain_source(kind);
    if (!cell) continue;
    const auto x0 = static_cast<uint32_t>(cell->x), y0 = static_cast<uint32_t>(cell->y);
    // Clipped to the sheet so that the reads below stay inside it; a cell that starts past the
    // edge gives an empty loop and a count of 0.
    const uint32_t x1 = std::min(x0 + static_cast<uint32_t>(cell->w), width);
    const uint32_t y1 = std::min(y0 + static_cast<uint32_t>(cell->h), height);
    if (pixels.size() < size_t{width} * height * 4) continue;
    // Each pixel as the map shows it, over the cleared window; then their mean.
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    for (uint32_t y = y0; y < y1; ++y) {
      for (uint32_t x = x0; x < x1; ++x) {
        const uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
        const Rgba shown = blend(kClearColour, {p[0], p[1], p[2], p[3]});
        sum[0] += shown.r;
        sum[1] += shown.g;
        sum[2] += shown.b;
        ++count;
      }
    }
    if (count == 0) continue;
    // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
    const auto mean = [&](uint64_t s) { return static_cast<uint8_t>((s + count / 2) / count); };
    palette.colours[k] = {mean(sum[0]), mean(sum[1]), mean(sum[2]), 255};
  }
  return palette;
}

// The alpha of the outline matters as well as its colour: blend uses it as the strength of the
// tint over the terrain.
Rgba zone_tint(const Zone& zone) { return zone_overlay(zone).outline; }

OverviewSize overview_size(const AreaCache& area) {
  OverviewSize size;
  // The smaller of the stated height and the rows that exist, so a row below tiles_high can be
  // indexed without a check. Rows may differ in length; the widest one bounds the width.
  size.tiles_high = static_cast<uint32_t>(std::min<size_t>(area.map_height, area.grid.size()));
  size_t widest = 0;
  for (size_t row = 0; row < size.tiles_high; ++row) widest = std::max(widest, area.grid[row].size());
  size.tiles_wide = static_cast<uint32_t>(std::min<size_t>(area.map_width, widest));
  const uint32_t longest = std::max(size.tiles_wide, size.tiles_high);
  // Rounds up, so the longer side fits in kMaxOverviewSide pixels: a side of exactly that many
  // tiles gives 1, one tile more gives 2. The outer max keeps an empty map at 1, since the value
  // is used as a divisor.
  size.tiles_per_pixel = std::max<uint32_t>(1, (longest + kMaxOverviewSide - 1) / kMaxOverviewSide);
  return size;
}

// ---- OverviewImage ----------------------------------------------------------------------------------

void OverviewImage::update(const AreaCache& area, std::string_view area_id, std::string_view my_player_id,
                           const TerrainPalette& palette) {
  // Lent to repaint_ground for the length of this call and cleared at the end, so no pointer to
  // the caller's area is kept between updates.
  area_ = &area;
  const std::optional<std::span<const size_t>> changes = area.entities.changes_since(seen_);
  // Without a usable list of changes, or when the area, player or palette differs, nothing painted
  // can be reused: ownership decides dot kinds, and the palette colours all the ground. Otherwise
  // an empty list means no painting at all.
  if (!changes || area_id != area_id_ || my_player_id != my_player_id_ || !(palette == palette_)) {
    area_id_ = area_id;
    my_player_id_ = my_player_id;
    palette_ = palette;
    fill(area);
  } else if (!changes->empty()) {
    apply_changes(area, *changes);
  }
  seen_ = area.entities.version();
  area_ = nullptr;
}

OverviewImage OverviewImage::from_scratch(const AreaCache& area, std::string_view area_id,
                                          std::string_view my_player_id, const TerrainPalette& palette) {
  OverviewImage image;
  image.update(area, area_id, my_player_id, palette);
  return image;
}

// Hands the range over and clears it, so the same rows are not reported twice.
std::optional<std::pair<uint32_t, uint32_t>> OverviewImage::take_dirty_rows() { return std::exchange(dirty_, {}); }

void OverviewImage::touched_rows(uint32_t first, uint32_t end) {
  if (first >= end) return;
  // Keeps one half-open range that spans everything touched, including untouched rows between:
  // rows 2..3 and then 10..11 become 2..11.
  dirty_ = dirty_ ? std::pair{std::min(dirty_->first, first), std::max(dirty_->second, end)} : std::pair{first, end};
}

// Works out where an entity shows, using size_, area_id_ and my_player_id_, which must be current.
// For a zone it also stores the rectangle in zones_ under `place`; a dot is only returned, and the
// caller counts it with take_in.
OverviewImage::Placed OverviewImage::place_of(const SerializedEntity& e, size_t place) {
  Placed placed;
  if (!e.position || e.position->area != area_id_) return placed;
  const Position& at = *e.position;
  const int64_t s = size_.tiles_per_pixel;
  if (e.zone) {
    // Clipped to the map in 64 bits: a zone's corner and size are the server's to choose.
    const int64_t x0 = std::clamp<int64_t>(at.x, 0, size_.tiles_wide);
    const int64_t y0 = std::clamp<int64_t>(at.y, 0, size_.tiles_high);
    const int64_t x1 = std::clamp<int64_t>(int64_t{at.x} + e.zone->width, 0, size_.tiles_wide);
    const int64_t y1 = std::clamp<int64_t>(int64_t{at.y} + e.zone->height, 0, size_.tiles_high);
    if (x0 >= x1 || y0 >= y1) return placed;
    placed.kind = Placed::Zone;
    // The start rounds down and the end up, so a pixel partly covered is included: at 2 tiles per
    // pixel, tiles 3..7 become pixels 1..4.
    zones_[place] =
        ZoneRect{static_cast<uint32_t>(x0 / s), static_cast<uint32_t>(y0 / s), static_cast<uint32_t>((x1 + s - 1) / s),
                 static_cast<uint32_t>((y1 + s - 1) / s), zone_tint(*e.zone)};
    return placed;
  }
  const std::optional<DotKind> kind = dot_kind(e, my_player_id_);
  if (!kind || at.x < 0 || at.y < 0 || at.x >= int64_t{size_.tiles_wide} || at.y >= int64_t{size_.tiles_high})
    return placed;
  placed.kind = Placed::Dot;
  placed.dot = *kind;
  // Row times width plus column: at 2 tiles per pixel and 50 pixels across, tile (7, 4) is pixel
  // 2·50 + 3 = 103.
  placed.pixel = static_cast<uint32_t>(at.y / s) * size_.width() + static_cast<uint32_t>(at.x / s);
  return placed;
}

namespace {

// Copies the bytes in r, g, b, a order whatever the machine's byte order, so a packed value can be
// copied straight into rgba_.
uint32_t packed(Rgba c) {
  const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

Rgba unpacked(uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

}  // namespace

// Adds a dot to its pixel's counts or takes one away, without painting. A slot holds an index into
// counts_ plus one, with 0 for none, so only pixels with dots need a set of counts.
void OverviewImage::take_in(const Placed& placed, int sign) {
  if (placed.kind != Placed::Dot) return;
  uint32_t& slot = count_of_pixel_[placed.pixel];
  if (slot == 0) {
    if (sign < 0) return;  // nothing was counted here
    if (free_counts_.empty()) {
      counts_.emplace_back();
      slot = static_cast<uint32_t>(counts_.size());
    } else {
      slot = free_counts_.back() + 1;
      free_counts_.pop_back();
      counts_[slot - 1] = {};
    }
    counts_[slot - 1].pixel = placed.pixel;
  }
  auto& counts = counts_[slot - 1].of;
  uint32_t& count = counts[static_cast<size_t>(placed.dot)];
  if (sign > 0) {
    ++count;
    return;
  }
  // Stops at zero instead of wrapping round to a huge count.
  count -= std::min<uint32_t>(count, 1);
  // The last dot has gone: the entry is kept for reuse, and slot 0 lets repaint show the ground
  // again.
  if (std::all_of(counts.begin(), counts.end(), [](uint32_t c) { return c == 0; })) {
    free_counts_.push_back(slot - 1);
    slot = 0;
  }
}

void OverviewImage::repaint(uint32_t pixel) {
  uint32_t colour = ground_[pixel];
  if (const uint32_t slot = count_of_pixel_[pixel]; slot != 0) {
    const auto& counts = counts_[slot - 1].of;
    // The order of kDotStyles is the priority: the first kind present wins, however many dots of
    // other kinds share the pixel. The dot replaces the ground colour instead of blending with it.
    for (const DotStyle& style : kDotStyles) {
      if (counts[static_cast<size_t>(style.kind)] == 0) continue;
      colour = packed(style.colour);
      break;
    }
  }
  std::memcpy(&rgba_[size_t{pixel} * 4], &colour, 4);
}

// Rebuilds the ground of a half-open pixel rectangle from bare terrain, then the zones, then the
// dots. Starting from terrain is what removes an old zone's tint and keeps a remaining one from
// being applied twice.
void OverviewImage::repaint_ground(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  const uint32_t w = size_.width();
  const uint32_t s = size_.tiles_per_pixel;
  std::array<uint32_t, 5> terrain;
  for (size_t k = 0; k < terrain.size(); ++k) terrain[k] = packed(palette_.colours[k]);
  const uint32_t clear = packed(kClearColour);
  for (uint32_t y = y0; y < y1; ++y) {
    // Straight from the rows: tiles_high is within the grid's rows and tiles_wide within map_width,
    // so only a short row is left to check.
    const std::vector<TileKind>& row = area_->grid[size_t{y} * s];
    uint32_t* out = &ground_[size_t{y} * w];
    for (uint32_t x = x0; x < x1; ++x) {
      const size_t column = size_t{x} * s;
      // A pixel shows only the first tile of its block: at 2 tiles per pixel, pixel column 3 reads
      // tile column 6. The remainder keeps an unexpected tile value inside the table.
      out[x] = column < row.size() ? terrain[static_cast<size_t>(row[column]) % terrain.size()] : clear;
    }
  }
  for (const auto& [place, zone] : zones_) {
    // A zone outside the rectangle gives a start at or past its end, so its loops do not run.
    const uint32_t zx0 = std::max(zone.x0, x0), zx1 = std::min(zone.x1, x1);
    const uint32_t zy0 = std::max(zone.y0, y0), zy1 = std::min(zone.y1, y1);
    for (uint32_t y = zy0; y < zy1; ++y) {
      for (uint32_t x = zx0; x < zx1; ++x) {
        uint32_t& g = ground_[size_t{y} * w + x];
        g = packed(blend(unpacked(g), zone.tint));
      }
    }
  }
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) repaint(y * w + x);
  }
  touched_rows(y0, y1);
}

// Rebuilds everything. The size must come first, as place_of clips against it, and the painting
// last, once all zones and counts are in.
void OverviewImage::fill(const AreaCache& area) {
  size_ = overview_size(area);
  const size_t pixels = size_t{size_.width()} * size_.height();
  rgba_.resize(pixels * 4);
  ground_.resize(pixels);
  count_of_pixel_.assign(pixels, 0);
  counts_.clear();
  free_counts_.clear();
  zones_.clear();
  placed_.resize(area.entities.size());
  // Reading the records is most of a fill: each is a few cache lines of its own node, so the next
  // ones are asked for while this one is read.
  constexpr size_t kAhead = 8;
  const size_t count = area.entities.size();
  for (size_t place = 0; place < count; ++place) {
    if (place + kAhead < count) {
      const auto* ahead = reinterpret_cast<const char*>(&area.entities.entry_at(place + kAhead).second);
      for (size_t line = 0; line < sizeof(SerializedEntity); line += 64) __builtin_prefetch(ahead + line);
    }
    placed_[place] = place_of(area.entities.entry_at(place).second, place);
    take_in(placed_[place], +1);
  }
  repaint_ground(0, 0, size_.width(), size_.height());
  refilled_ = true;
}

void OverviewImage::apply_changes(const AreaCache& area, std::span<const size_t> changed_places) {
  std::vector<size_t> places(changed_places.begin(), changed_places.end());
  std::sort(places.begin(), places.end());
  // A place listed twice would have its old dot taken away twice, which could remove another
  // entity's count on the same pixel.
  places.erase(std::unique(places.begin(), places.end()), places.end());
  // Every place the map lists or no longer has: what was there goes, what is there now comes.
  for (size_t p = area.entities.size(); p < placed_.size(); ++p) {
    if (placed_[p].kind != Placed::Nothing) places.push_back(p);
  }
  std::vector<uint32_t> dots;
  std::vector<ZoneRect> rects;
  const auto forget = [&](size_t p) {
    const Placed old = p < placed_.size() ? placed_[p] : Placed{};
    if (old.kind == Placed::Dot) {
      take_in(old, -1);
      dots.push_back(old.pixel);
    } else if (old.kind == Placed::Zone) {
      if (const auto it = zones_.find(p); it != zones_.end()) {
        rects.push_back(it->second);
        zones_.erase(it);
      }
    }
  };
  // Runs before placed_ is resized, because the old entries of places that are gone are still
  // needed to undo them.
  for (const size_t p : places) forget(p);
  placed_.resize(area.entities.size());
  for (const size_t p : places) {
    if (p >= placed_.size()) continue;
    const Placed now = place_of(area.entities.entry_at(p).second, p);
    placed_[p] = now;
    take_in(now, +1);
    if (now.kind == Placed::Dot) dots.push_back(now.pixel);
    // Old and new rectangles are both repainted, so a moved zone clears where it was and tints
    // where it is.
    if (now.kind == Placed::Zone) rects.push_back(zones_.at(p));
  }
  const uint32_t w = size_.width();
  for (const uint32_t pixel : dots) {
    repaint(pixel);
    touched_rows(pixel / w, pixel / w + 1);
  }
  // Follows the dots because repaint_ground changes the ground under them and repaints each pixel
  // it covers.
  for (const ZoneRect& r : rects) repaint_ground(r.x0, r.y0, r.x1, r.y1);
}

// ---- OverviewTexture --------------------------------------------------------------------------------

bool OverviewTexture::sync(OverviewImage& image, TextureFactory& textures) {
  const OverviewSize& size = image.size();
  const bool refilled = image.take_refilled();
  const std::optional<std::pair<uint32_t, uint32_t>> rows = image.take_dirty_rows();
  if (size.width() == 0 || size.height() == 0) {
    texture_.reset();
    return false;
  }
  // A missing texture also leads here, so a failed creation or row update is retried with the
  // whole picture at the next sync.
  if (refilled || !texture_ || texture_->width() != size.width() || texture_->height() != size.height()) {
    texture_ = textures.create(size.width(), size.height(), image.pixels(), "overview");
    return texture_ != nullptr;
  }
  if (rows) {
    const size_t row_bytes = size_t{size.width()} * 4;
    // Only the touched rows are sent: for a width of 100, rows 2..5 start at byte 800 and take
    // 1200 bytes.
    const auto pixels = image.pixels().subspan(rows->first * row_bytes, (rows->second - rows->first) * row_bytes);
    if (!texture_->replace_rows(rows->first, rows->second - rows->first, pixels)) {
      texture_.reset();
      return false;
    }
  }
  return true;
}

// ---- OverviewMapping --------------------------------------------------------------------------------

OverviewMapping OverviewMapping::fit(const OverviewSize& size, RectF box) {
  const float tw = static_cast<float>(std::max(size.tiles_wide, 1u));
  const float th = static_cast<float>(std::max(size.tiles_high, 1u));
  // The smaller ratio lets the whole map fit undistorted: 100 by 50 tiles in a 200 by 200 box
  // gives a scale of 2 and a 200 by 100 frame, centred with 50 free above and below.
  const float scale = std::max(std::min(box.w / tw, box.h / th), 0.0f);
  const float w = tw * scale, h = th * scale;
  return {{box.x + (box.w - w) / 2.0f, box.y + (box.h - h) / 2.0f, w, h}, scale};
}

OverviewMapping OverviewMapping::at(const OverviewSize& size, RectF box, float px_per_tile,
                                    std::pair<float, float> centre) {
  const float w = static_cast<float>(size.tiles_wide) * px_per_tile;
  const float h = static_cast<float>(size.tiles_high) * px_per_tile;
  // Puts the map point `centre`, in tiles, at the middle of the box: with a 200 wide box at x 0, 4
  // px per tile and centre 10, the frame starts at 100 - 40 = 60. The frame may reach beyond the
  // box.
  return {{box.x + box.w / 2.0f - centre.first * px_per_tile, box.y + box.h / 2.0f - centre.second * px_per_tile, w, h},
          px_per_tile};
}

std::pair<float, float> OverviewMapping::map_point(float x, float y) const {
  // Written as a negation so that a NaN scale stops here along with zero and negative ones, before
  // the division.
  if (!(px_per_tile > 0.0f)) return {0.0f, 0.0f};
  return {(x - frame.x) / px_per_tile, (y - frame.y) / px_per_tile};
}

std::optional<TileCoord> OverviewMapping::tile_at(const OverviewSize& size, float x, float y) const {
  const auto [mx, my] = map_point(x, y);
  // Compared as floats before any conversion: a point far off a tiny picture may be infinitely far.
  if (!(mx >= 0.0f && my >= 0.0f && mx < static_cast<float>(size.tiles_wide) &&
        my < static_cast<float>(size.tiles_high)))
    return std::nullopt;
  // The cast drops the fraction, which for these non-negative values gives the tile containing the
  // point: 3.9 is in tile 3.
  const auto tx = std::min(static_cast<int64_t>(mx), int64_t{size.tiles_wide} - 1);
  const auto ty = std::min(static_cast<int64_t>(my), int64_t{size.tiles_high} - 1);
  return TileCoord{static_cast<int32_t>(tx), static_cast<int32_t>(ty)};
}

// The inverse of map_point, for a rectangle given in tiles.
RectF OverviewMapping::rect_of(float x, float y, float w, float h) const {
  return {frame.x + x * px_per_tile, frame.y + y * px_per_tile, w * px_per_tile, h * px_per_tile};
}

void update_overview(Overview& overview, const WorldMirror& mirror, const SpriteSheet& sheet,
                     TextureFactory& textures) {
  const AreaCache* area = mirror.active_area();
  if (!area) {
    // The sheet's colours stay: the sheet does not change.
    overview.image = OverviewImage{};
    // Dropped together with the image, so no picture of the former area remains when there is none
    // to show.
    overview.texture = OverviewTexture{};
    return;
  }
  if (!overview.palette) overview.palette = terrain_palette(sheet.pixels, sheet.width, sheet.height);
  // Must precede sync, which uploads the rows that this update marks as touched.
  overview.image.update(*area, mirror.active_area_id, mirror.my_player_id, *overview.palette);
  overview.texture.sync(overview.image, textures);
}

}  // namespace qm
