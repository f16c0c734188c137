// Drawing the active area.
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "state/footprint.hpp"
#include "state/game_state.hpp"
#include "state/terrain.hpp"
#include "state/tools.hpp"

namespace qm {
namespace {

constexpr Rgba kGridLine{0, 0, 0, 25};
constexpr Rgba kPickupRadius{60, 120, 200, 80};
constexpr Rgba kSelection{252, 250, 0, 255};
constexpr Rgba kDesignation{255, 140, 0, 200};
constexpr Rgba kBarBackground{40, 40, 40, 180};
constexpr Rgba kConstructionFill{80, 180, 80, 255};
constexpr Rgba kPlantingFill{100, 160, 90, 255};
constexpr Rgba kPausedOutline{200, 100, 200, 220};
constexpr Rgba kPausedText{220, 130, 200, 240};
constexpr Rgba kSleepingText{100, 120, 200, 230};
constexpr Rgba kNameSelected{80, 60, 0, 180};
constexpr Rgba kLabelBackground{0, 0, 0, 140};
constexpr Rgba kHoverSelected{20, 40, 100, 200};
constexpr Rgba kPathLine{90, 220, 210, 210};
constexpr Rgba kFirstStepFill{150, 255, 245, 140};
constexpr Rgba kFirstStepOutline{220, 255, 250, 255};
constexpr Rgba kStepFill{90, 220, 210, 70};
constexpr Rgba kStepOutline{140, 255, 245, 200};
constexpr Rgba kDraggedFill{80, 200, 80, 70};
constexpr Rgba kDraggedOutline{80, 200, 80, 120};
constexpr Rgba kGhostTint{255, 255, 255, 140};
constexpr Rgba kGhostOutline{80, 200, 80, 180};

// Rounded to the nearest point, halves away from zero.
RectF grown_and_rounded(RectF r, float by) {
  return {std::round(r.x - by), std::round(r.y - by), std::round(r.w + 2 * by), std::round(r.h + 2 * by)};
}

bool in_area(const SerializedEntity& e, const std::string& area_id) {
  return e.position && e.position->area == area_id;
}

void text_centred(Painter& painter, std::string_view text, float size, float x, float width, float baseline,
                  Rgba colour) {
  const auto [text_width, text_height] = painter.measure_text(size, text);
  painter.text(x + (width - text_width) / 2.0f, baseline, size, colour, text);
}

float progress(double done, double required) {
  if (!(required > 0.0)) return 0.0f;
  return static_cast<float>(std::min(done / required, 1.0));
}

void draw_entity_bar(Painter& painter, Rgba fill, float x, float y, float w, float h, float tile_px, float fraction) {
  const float bar_w = 0.8f * w;
  draw_bar(painter, fill, kBarBackground, x + (w - bar_w) / 2.0f, y + h + 1.0f, bar_w, std::max(0.1f * tile_px, 2.0f),
           fraction);
}

// What every layer of one frame's drawing shares.
struct WorldView {
  Painter& painter;
  const GameState& game;
  const AreaCache& area;
  const SpriteSheet& sheet;
  ScreenMapping m;
  Vec2f window;
  std::optional<Vec2f> pointer;
  LabelStack& labels;
};

// The tiles the window shows, clamped to the map, half-open.
struct TileRange {
  int64_t x0, y0, x1, y1;
};

// In 64 bits, so huge maps or far cameras cannot overflow.
TileRange visible_tiles(const WorldView& v) {
  auto clamp_index = [](float value, uint32_t limit) {
    if (!(value > 0.0f)) return int64_t{0};
    return std::min<int64_t>(static_cast<int64_t>(std::min(value, 4.0e9f)), limit);
  };
  const float tp = v.m.tile_px;
  return {clamp_index(std::floor(-v.m.origin_x / tp), v.area.map_width),
          clamp_index(std::floor(-v.m.origin_y / tp), v.area.map_height),
          clamp_index(std::ceil((v.window.x - v.m.origin_x) / tp), v.area.map_width),
          clamp_index(std::ceil((v.window.y - v.m.origin_y) / tp), v.area.map_height)};
}

void draw_terrain(const WorldView& v, TileRange r) {
  if (!v.sheet.texture) return;
  const float tp = v.m.tile_px;
  for (int64_t ty = r.y0; ty < r.y1; ++ty) {
    for (int64_t tx = r.x0; tx < r.x1; ++tx) {
      const auto kind = v.area.tile_at(tx, ty);
      if (!kind) continue;
      if (const auto source = terrain_source(*kind))
        v.painter.image(*v.sheet.texture, *source, {v.m.tile_x(tx), v.m.tile_y(ty), tp, tp}, kWhite);
    }
  }
}

void draw_grid(const WorldView& v, TileRange r) {
  if (v.game.interaction().camera.zoom() < 4.0f) return;
  const ScreenMapping& m = v.m;
  for (int64_t ty = r.y0; ty <= r.y1; ++ty)
    v.painter.line(m.tile_x(r.x0), m.tile_y(ty), m.tile_x(r.x1), m.tile_y(ty), kGridLine, 1.0f);
  for (int64_t tx = r.x0; tx <= r.x1; ++tx)
    v.painter.line(m.tile_x(tx), m.tile_y(r.y0), m.tile_x(tx), m.tile_y(r.y1), kGridLine, 1.0f);
}

// What is drawn over an entity's sprite but its selection, read off the entity when the entity is
// kept: drawing then never goes back to the records of a crowded view.
struct Marks {
  const SerializedEntity* entity;
  uint64_t stack_count;  // shown above 1
  bool designated;
  bool paused;
  bool sleeping;
  bool teleporter;
  std::optional<float> construction;  // progress bar fractions
  std::optional<float> planting;
  const std::string* name;  // a pawn's first name
};

// An entity's sprite as the world keeps it between frames: all that drawing it takes but the view.
struct KeptSprite {
  uint32_t layer;
  int32_t row;
  uint32_t place;  // in the area's iteration order, which breaks ties
  uint32_t marks;  // index into the kept marks; kNoMarks for a plain sprite
  int32_t column;
  float width;  // in tiles
  float height;
  RectF source;
  const SerializedEntity* entity;
};

constexpr uint32_t kNoMarks = UINT32_MAX;

struct KeptZone {
  uint32_t place;
  const SerializedEntity* entity;
};

// Sprites, their marks and zones.
struct KeptLists {
  std::vector<KeptSprite> sprites;
  std::vector<Marks> marks;
  std::vector<KeptZone> zones;
  void clear() {
    sprites.clear();
    marks.clear();
    zones.clear();
  }
};

}  // namespace

// An area's sprites in drawing order and its zones, kept from frame to frame and brought up to date
// from the places its entity map reports changed: a frame no longer reads every entity record (most
// of a crowded view's cost) nor sorts them again.
struct KeptArea {
  EntityMap::Version seen;  // of the entity map, when last brought up to date
  KeptLists lists;          // sprites by layer, row and place; zones by place
  // Reused from update to update: a crowded area's lists run to megabytes.
  KeptLists fresh;
  KeptLists merged;
  std::vector<size_t> places;
  std::vector<uint8_t> changed;
};

namespace {

std::optional<Marks> marks_of(const SerializedEntity& e) {
  const bool stack = e.item_stack && e.item_stack->count > 1;
  if (!stack && !e.designated && !e.under_construction && !e.being_planted && !e.suspended_work_order && !e.pawn &&
      !e.teleporter)
    return std::nullopt;
  Marks m{&e,
          stack ? e.item_stack->count : 0,
          bool(e.designated),
          bool(e.suspended_work_order),
          e.pawn && e.sleeping,
          bool(e.teleporter),
          std::nullopt,
          std::nullopt,
          e.pawn && e.name ? &e.name->first : nullptr};
  if (e.under_construction && e.buildable)
    m.construction = progress(e.under_construction->work_done, e.buildable->work_required);
  if (e.being_planted && e.plantable) m.planting = progress(e.being_planted->work_done, e.plantable->work_required);
  return m;
}

// Takes in the entity at `place`: its sprite and marks, or the zone it is. Nothing for an entity of
// another area or without a sprite.
void keep(KeptLists& kept, const std::string& area_id, const SerializedEntity& e, size_t place) {
  if (!in_area(e, area_id)) return;
  if (e.zone) {
    kept.zones.push_back({static_cast<uint32_t>(place), &e});
    return;
  }
  if (!e.render) return;
  const Render& render = *e.render;
  // A building site shows the first cell of its sprite.
  const uint32_t cells_w = e.under_construction ? 1 : std::max<uint32_t>(render.width, 1);
  const uint32_t cells_h = e.under_construction ? 1 : std::max<uint32_t>(render.height, 1);
  KeptSprite sprite{render.layer,
                    e.position->y,
                    static_cast<uint32_t>(place),
                    kNoMarks,
                    e.position->x,
                    static_cast<float>(e.size ? e.size->width : render.width),
                    static_cast<float>(e.size ? e.size->height : render.height),
                    sheet_cells(render.sprite_x, render.sprite_y, cells_w, cells_h),
                    &e};
  if (auto m = marks_of(e)) {
    sprite.marks = static_cast<uint32_t>(kept.marks.size());
    kept.marks.push_back(*m);
  }
  kept.sprites.push_back(sprite);
}

bool draws_before(const KeptSprite& a, const KeptSprite& b) {
  if (a.layer != b.layer) return a.layer < b.layer;
  if (a.row != b.row) return a.row < b.row;
  return a.place < b.place;
}

// Stable, lower layers and upper rows first. The keys of a view span a few layers and the rows in
// sight, so a counting sort does it in linear time; keys spread wider fall back to a stable sort.
void sort_by_layer_and_row(std::vector<KeptSprite>& sprites) {
  if (sprites.empty()) return;
  uint32_t layer_min = UINT32_MAX, layer_max = 0;
  int32_t row_min = INT32_MAX, row_max = INT32_MIN;
  for (const KeptSprite& s : sprites) {
    layer_min = std::min(layer_min, s.layer);
    layer_max = std::max(layer_max, s.layer);
    row_min = std::min(row_min, s.row);
    row_max = std::max(row_max, s.row);
  }
  const uint64_t rows = static_cast<uint64_t>(int64_t{row_max} - row_min) + 1;
  const uint64_t buckets = (uint64_t{layer_max} - layer_min + 1) * rows;
  if (buckets > 4 * sprites.size() + 1024) {
    std::stable_sort(sprites.begin(), sprites.end(), [](const KeptSprite& a, const KeptSprite& b) {
      return a.layer != b.layer ? a.layer < b.layer : a.row < b.row;
    });
    return;
  }
  auto bucket = [&](const KeptSprite& s) {
    return (uint64_t{s.layer} - layer_min) * rows + static_cast<uint64_t>(int64_t{s.row} - row_min);
  };
  std::vector<uint32_t> start(buckets + 1, 0);
  for (const KeptSprite& s : sprites) ++start[bucket(s) + 1];
  for (uint64_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<KeptSprite> sorted(sprites.size());
  for (const KeptSprite& s : sprites) sorted[start[bucket(s)]++] = s;
  sprites.swap(sorted);
}

// Reads every entity of the area again.
void keep_all(KeptArea& kept, const AreaCache& area, const std::string& area_id) {
  kept.lists.clear();
  kept.lists.sprites.reserve(area.entities.size());
  size_t place = 0;
  for (const auto& [id, e] : area.entities) keep(kept.lists, area_id, e, place++);
  sort_by_layer_and_row(kept.lists.sprites);  // in place order before: stable is by place
  // The marks in drawing order too: each frame then reads them front to back, not all over the list.
  std::vector<Marks>& marks = kept.merged.marks;
  marks.clear();
  marks.reserve(kept.lists.marks.size());
  for (KeptSprite& s : kept.lists.sprites) {
    if (s.marks == kNoMarks) continue;
    marks.push_back(kept.lists.marks[s.marks]);
    s.marks = static_cast<uint32_t>(marks.size() - 1);
  }
  kept.lists.marks.swap(marks);
}

// Replaces what was kept of the changed places with what is there now, in one pass over the kept
// sprites that merges the fresh ones in.
void keep_changes(KeptArea& kept, const AreaCache& area, const std::string& area_id,
                  std::span<const size_t> changed_places) {
  std::vector<size_t>& places = kept.places;
  places.assign(changed_places.begin(), changed_places.end());
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  kept.changed.assign(places.back() + 1, 0);
  for (const size_t p : places) kept.changed[p] = 1;
  auto stale = [&](uint32_t place) { return place < kept.changed.size() && kept.changed[place] != 0; };

  KeptLists& fresh = kept.fresh;
  fresh.clear();
  for (const size_t p : places) {
    if (p < area.entities.size()) keep(fresh, area_id, area.entities.entry_at(p).second, p);
  }
  std::sort(fresh.sprites.begin(), fresh.sprites.end(), draws_before);

  const KeptLists& old = kept.lists;
  KeptLists& out = kept.merged;
  out.zones.clear();
  // Written through pointers into lists sized for the most they can hold: the list swapped out last
  // time is about as long already, so sizing them up costs little.
  out.sprites.resize(old.sprites.size() + fresh.sprites.size());
  out.marks.resize(old.marks.size() + fresh.marks.size());
  KeptSprite* to = out.sprites.data();
  Marks* marks_to = out.marks.data();
  auto take = [&](const KeptSprite& s, const std::vector<Marks>& marks) {
    *to = s;
    if (s.marks != kNoMarks) {
      *marks_to = marks[s.marks];
      to->marks = static_cast<uint32_t>(marks_to - out.marks.data());
      ++marks_to;
    }
    ++to;
  };
  auto next_fresh = fresh.sprites.begin();
  for (const KeptSprite& s : old.sprites) {
    if (stale(s.place)) continue;
    for (; next_fresh != fresh.sprites.end() && draws_before(*next_fresh, s); ++next_fresh)
      take(*next_fresh, fresh.marks);
    take(s, old.marks);
  }
  for (; next_fresh != fresh.sprites.end(); ++next_fresh) take(*next_fresh, fresh.marks);
  out.sprites.resize(static_cast<size_t>(to - out.sprites.data()));
  out.marks.resize(static_cast<size_t>(marks_to - out.marks.data()));

  for (const KeptZone& z : old.zones) {
    if (!stale(z.place)) out.zones.push_back(z);
  }
  out.zones.insert(out.zones.end(), fresh.zones.begin(), fresh.zones.end());
  std::sort(out.zones.begin(), out.zones.end(), [](const KeptZone& a, const KeptZone& b) { return a.place < b.place; });
  std::swap(kept.lists, kept.merged);
}

// Brings what is kept of an area up to date with its entities: the changed places when the map can
// list them, every entity otherwise.
const KeptArea& brought_up_to_date(KeptArea& kept, const AreaCache& area, const std::string& area_id) {
  const EntityMap& entities = area.entities;
  if (const auto changes = entities.changes_since(kept.seen); !changes) {
    keep_all(kept, area, area_id);
  } else if (!changes->empty()) {
    keep_changes(kept, area, area_id, *changes);
  }
  kept.seen = entities.version();
  return kept;
}

void draw_zone_overlays(const WorldView& v, const std::vector<KeptZone>& zones) {
  if (!v.game.panels().layout.zone_overlays) return;
  const float tp = v.m.tile_px;
  const float f = std::max(0.35f * tp, 10.0f);
  for (const KeptZone& zone : zones) {
    const SerializedEntity& e = *zone.entity;
    const RectF r{v.m.tile_x(e.position->x), v.m.tile_y(e.position->y), static_cast<float>(e.zone->width) * tp,
                  static_cast<float>(e.zone->height) * tp};
    const ZoneColours c = zone_overlay(*e.zone);
    v.painter.fill_rect(r, c.fill);
    v.painter.outline_rect(grown_and_rounded(r, 1.0f), c.outline, 2.0f);
    const bool replanting = e.zone->zone_type == ZoneType::Forestry && e.zone->replant_trees;
    v.painter.text(r.x + 2.0f, r.y + 8.0f - f, f, c.text,
                   replanting ? "Forestry+Replant" : display_name(e.zone->zone_type));
  }
}

void draw_pickup_radius(const WorldView& v) {
  if (!v.game.selected_id()) return;
  const auto it = v.area.entities.find(*v.game.selected_id());
  if (it == v.area.entities.end() || !in_area(it->second, v.game.world().active_area_id) || !it->second.workshop ||
      it->second.workshop->pickup_radius == 0)
    return;
  const SerializedEntity& e = it->second;
  const float tp = v.m.tile_px;
  const float r = static_cast<float>(e.workshop->pickup_radius) * tp;
  const float w = e.size ? static_cast<float>(e.size->width) * tp : tp;
  const float h = e.size ? static_cast<float>(e.size->height) * tp : tp;
  const RectF around{v.m.tile_x(e.position->x) - r, v.m.tile_y(e.position->y) - r, w + 2.0f * r, h + 2.0f * r};
  v.painter.outline_rect(grown_and_rounded(around, 1.0f), kPickupRadius, 2.0f);
}

// The rectangle of a zone or designation drag.
void draw_drag_rect(const WorldView& v) {
  const auto dragged = drag_rect(v.game.interaction().tools.mode());
  if (!dragged) return;
  const auto [ax, ay, bx, by] = *dragged;
  const float tp = v.m.tile_px;
  const RectF r{v.m.tile_x(std::min(ax, bx)), v.m.tile_y(std::min(ay, by)),
                static_cast<float>(int64_t{std::max(ax, bx)} - std::min(ax, bx) + 1) * tp,
                static_cast<float>(int64_t{std::max(ay, by)} - std::min(ay, by) + 1) * tp};
  const std::optional<DesignationKind> bulk = armed_designation(v.game.interaction().tools.mode());
  const DragColours& colours =
      bulk ? designation_tool(*bulk).drag : zone_tool(v.game.interaction().tools.zone_type()).drag;
  v.painter.fill_rect(r, colours.fill);
  v.painter.outline_rect(grown_and_rounded(r, 1.0f), colours.outline, 2.0f);
}

// Selection, designation, progress bars, paused and sleeping texts, the pawn's name, and a hovered
// teleporter's label.
void draw_marks(const WorldView& v, RectF dest, const Marks& marks, bool selected,
                const std::optional<TileCoord>& hover) {
  Painter& painter = v.painter;
  const float tp = v.m.tile_px;
  const auto [x, y, w, h] = dest;
  if (marks.stack_count > 1) painter.text(x + 1.0f, y + tp, 12.0f, kWhite, std::to_string(marks.stack_count));
  const RectF around{x - 1.0f, y - 1.0f, w + 2.0f, h + 2.0f};
  if (selected) painter.outline_rect(around, kSelection, 2.0f);
  if (marks.designated) painter.outline_rect(around, kDesignation, 2.0f);
  if (marks.construction) draw_entity_bar(painter, kConstructionFill, x, y, w, h, tp, *marks.construction);
  if (marks.planting) draw_entity_bar(painter, kPlantingFill, x, y, w, h, tp, *marks.planting);
  if (marks.paused) {
    painter.outline_rect({x - 3.0f, y - 3.0f, w + 6.0f, h + 6.0f}, kPausedOutline, 2.0f);
    text_centred(painter, "Paused", std::max(0.34f * tp, 9.0f), x, w, y - 0.55f * tp, kPausedText);
  }
  if (marks.sleeping) text_centred(painter, "Zzz", std::max(0.38f * tp, 9.0f), x, w, y - 0.72f * tp, kSleepingText);
  if (marks.name) draw_label(painter, *marks.name, selected ? kNameSelected : kLabelBackground, x, y, w, tp, &v.labels);
  const auto covered =
      hover && marks.teleporter ? footprint_in(*marks.entity, v.game.world().active_area_id) : std::nullopt;
  if (covered && covered->contains(*hover)) {
    draw_label(painter, marks.entity->teleporter->label, selected ? kHoverSelected : kLabelBackground, x, y, w, tp,
               &v.labels);
  }
}

// Entities in view, each sprite followed by its marks.
void draw_entities(const WorldView& v, const KeptLists& kept) {
  std::optional<TileCoord> hover;
  if (v.pointer) hover = v.m.tile_at(*v.pointer);
  const SerializedEntity* selected = nullptr;
  if (v.game.selected_id()) {
    const auto it = v.area.entities.find(*v.game.selected_id());
    if (it != v.area.entities.end()) selected = &it->second;
  }
  const ScreenMapping& m = v.m;
  const float tp = m.tile_px;
  for (const KeptSprite& s : kept.sprites) {
    const float x = m.tile_x(s.column);
    const float y = m.tile_y(s.row);
    const float w = s.width * tp;
    const float h = s.height * tp;
    if (x + w < 0.0f || x > v.window.x || y + h < 0.0f || y > v.window.y) continue;
    const RectF dest{x, y, w, h};
    if (v.sheet.texture) v.painter.image(*v.sheet.texture, s.source, dest, kWhite);
    if (s.marks != kNoMarks) {
      draw_marks(v, dest, kept.marks[s.marks], s.entity == selected, hover);
    } else if (s.entity == selected) {
      draw_marks(v, dest, Marks{s.entity, 0, false, false, false, false, std::nullopt, std::nullopt, nullptr}, true,
                 hover);
    }
  }
}

// Where the selected pawn is going: the rest of its path in this area.
void draw_path(const WorldView& v) {
  const SerializedEntity* e = v.game.selected_path_entity();
  if (!e) return;
  const MovePath& path = *e->move_path;
  std::vector<std::pair<int32_t, int32_t>> steps;
  for (size_t s = 0; s < path.segments.size(); ++s) {
    if (s < path.seg_idx || path.segments[s].area != v.game.world().active_area_id) continue;
    const auto& all = path.segments[s].steps;
    const size_t from = s == path.seg_idx ? static_cast<size_t>(std::min<uint64_t>(path.step_idx, all.size())) : 0;
    steps.insert(steps.end(), all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  }
  if (steps.empty()) return;
  Painter& painter = v.painter;
  const ScreenMapping& m = v.m;
  const float half = m.tile_px / 2.0f;
  const float inset = std::max(0.22f * m.tile_px, 2.0f);
  const float side = std::max(m.tile_px - 2.0f * inset, 2.0f);
  auto square = [&](std::pair<int32_t, int32_t> t) {
    return RectF{m.tile_x(t.first) + inset, m.tile_y(t.second) + inset, side, side};
  };
  painter.line(m.tile_x(e->position->x) + half, m.tile_y(e->position->y) + half, m.tile_x(steps[0].first) + half,
               m.tile_y(steps[0].second) + half, kPathLine, 3.0f);
  painter.fill_rect(square(steps[0]), kFirstStepFill);
  painter.outline_rect(square(steps[0]), kFirstStepOutline, 2.5f);
  for (size_t i = 1; i < steps.size(); ++i) {
    painter.line(m.tile_x(steps[i - 1].first) + half, m.tile_y(steps[i - 1].second) + half,
                 m.tile_x(steps[i].first) + half, m.tile_y(steps[i].second) + half, kPathLine, 2.0f);
    painter.fill_rect(square(steps[i]), kStepFill);
    painter.outline_rect(square(steps[i]), kStepOutline, 1.5f);
  }
}

// Tiles painted by a placement drag.
void draw_dragged_tiles(const WorldView& v) {
  const std::optional<mode::PaintedTiles>* dragged = nullptr;
  if (const auto* b = std::get_if<mode::PlaceBuilding>(&v.game.interaction().tools.mode())) dragged = &b->dragged;
  if (const auto* p = std::get_if<mode::PlacePlant>(&v.game.interaction().tools.mode())) dragged = &p->dragged;
  if (!dragged || !*dragged) return;
  const float tp = v.m.tile_px;
  for (const auto& [tx, ty] : (*dragged)->tiles) {
    v.painter.fill_rect({v.m.tile_x(tx), v.m.tile_y(ty), tp, tp}, kDraggedFill);
    v.painter.outline_rect({v.m.tile_x(tx) - 1.0f, v.m.tile_y(ty) - 1.0f, tp + 2.0f, tp + 2.0f}, kDraggedOutline, 2.0f);
  }
}

struct Ghost {
  uint32_t sprite_x, sprite_y, render_w, render_h, width, height;
};

template <class Info>
std::optional<Ghost> ghost_of(const std::optional<std::vector<Info>>& list, const std::string& id) {
  if (!list) return std::nullopt;
  for (const Info& info : *list) {
    if (info.id == id && info.render_w != 0 && info.render_h != 0)
      return Ghost{info.sprite_x, info.sprite_y, info.render_w, info.render_h, info.width, info.height};
  }
  return std::nullopt;
}

// The ghost of what is being placed, at the hovered tile.
void draw_ghost(const WorldView& v) {
  const GameState& game = v.game;
  if (!game.interaction().tools.placement_hover()) return;
  const ScreenMapping& m = v.m;
  const float x = m.tile_x(game.interaction().tools.placement_hover()->first);
  const float y = m.tile_y(game.interaction().tools.placement_hover()->second);
  std::optional<Ghost> ghost;
  if (const auto* b = std::get_if<mode::PlaceBuilding>(&game.interaction().tools.mode()))
    ghost = ghost_of(game.world().buildables, b->building_type);
  if (const auto* e = std::get_if<mode::EditInterior>(&game.interaction().tools.mode()))
    ghost = ghost_of(game.world().buildables, e->building_type);
  if (const auto* p = std::get_if<mode::PlacePlant>(&game.interaction().tools.mode()))
    ghost = ghost_of(game.world().plantables, p->plant_type);
  RectF drawn{x, y, m.tile_px, m.tile_px};
  if (ghost) {
    drawn = {x, y, static_cast<float>(ghost->width) * m.tile_px, static_cast<float>(ghost->height) * m.tile_px};
    if (v.sheet.texture)
      v.painter.image(*v.sheet.texture, sheet_cells(ghost->sprite_x, ghost->sprite_y, ghost->render_w, ghost->render_h),
                      drawn, kGhostTint);
  } else if (v.sheet.texture) {
    v.painter.image(*v.sheet.texture, sheet_cells(28, 2), drawn, kWhite);
  }
  v.painter.outline_rect(grown_and_rounded(drawn, 1.0f), kGhostOutline, 2.0f);
}

}  // namespace

RectF LabelStack::place(RectF rect) {
  // Placed labels are few (the named pawns in view), so a scan is cheaper than any index.
  for (bool moved = true; moved;) {
    moved = false;
    for (const RectF& p : placed_) {
      if (rect.x < p.x + p.w && p.x < rect.x + rect.w && rect.y < p.y + p.h && p.y < rect.y + rect.h) {
        rect.y = p.y - rect.h - 1.0f;
        moved = true;
      }
    }
  }
  placed_.push_back(rect);
  return rect;
}

void draw_label(Painter& painter, std::string_view text, Rgba background, float x, float y, float width, float tile_px,
                LabelStack* stack) {
  const float size = std::max(0.45f * tile_px, 10.0f);
  const float measured_size = static_cast<float>(static_cast<uint16_t>(std::clamp(size, 0.0f, 65535.0f)));
  const auto [text_width, text_height] = painter.measure_text(measured_size, text);
  const float text_x = x + (width - text_width) / 2.0f;
  RectF fill{text_x - 2.0f, y - 2.0f - text_height - 1.0f, text_width + 4.0f, text_height + 2.0f};
  const float first_y = fill.y;
  if (stack) fill = stack->place(fill);
  painter.fill_rect(fill, background);
  painter.text(text_x, y - 2.0f + (fill.y - first_y), size, kWhite, text);
}

void draw_bar(Painter& painter, Rgba fill, Rgba background, float x, float y, float width, float height,
              float fraction) {
  painter.fill_rect({x, y, width, height}, background);
  if (fraction > 0.0f) painter.fill_rect({x, y, width * fraction, height}, fill);
}

WorldRenderer::WorldRenderer() = default;
WorldRenderer::~WorldRenderer() = default;
WorldRenderer::WorldRenderer(WorldRenderer&&) noexcept = default;
WorldRenderer& WorldRenderer::operator=(WorldRenderer&&) noexcept = default;

void WorldRenderer::draw(Painter& painter, const GameState& game, const SpriteSheet& sheet, Vec2f window, float scale,
                         std::optional<Vec2f> pointer) {
  std::erase_if(kept_, [&](const auto& kept) { return !game.world().areas.contains(kept.first); });
  const AreaCache* area = game.active_area();
  if (!area) return;
  std::unique_ptr<KeptArea>& kept = kept_[game.world().active_area_id];
  if (!kept) kept = std::make_unique<KeptArea>();
  labels_.clear();
  const WorldView view{painter, game, *area, sheet, ScreenMapping::of(game, window, scale), window, pointer, labels_};
  const TileRange visible = visible_tiles(view);
  draw_terrain(view, visible);
  draw_grid(view, visible);
  const KeptLists& entities = brought_up_to_date(*kept, *area, game.world().active_area_id).lists;
  draw_zone_overlays(view, entities.zones);
  draw_pickup_radius(view);
  draw_drag_rect(view);
  draw_entities(view, entities);
  draw_path(view);
  draw_dragged_tiles(view);
  draw_ghost(view);
}

}  // namespace qm
