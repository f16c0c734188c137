// Drawing the world through a recording painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "net/network.hpp"
#include "render/renderer.hpp"
#include "support.hpp"
#include "sync/mirror_access.hpp"
#include "sync/net_messages.hpp"
#include "tool_steps.hpp"

namespace qm {
namespace {

struct World : ::testing::Test {
  test::FakeTextures textures;
  SpriteSheet sheet = test::patterned_sheet(textures);
  GameState game;
  WorldRenderer world;
  test::RecordingPainter painter;

  World() {
    AreaCache a;
    a.map_width = a.map_height = 10;
    a.grid.assign(10, std::vector<TileKind>(10, TileKind::Sand));
    game.camera().centre_on("a", {5.0f, 5.0f});
    mirror(game).areas["a"] = std::move(a);
    mirror(game).active_area_id = "a";
  }
  static SerializedEntity sprite(std::string id, int32_t x, int32_t y, Render render) {
    SerializedEntity e;
    e.id = std::move(id);
    e.position = Position{x, y, "a"};
    e.render = render;
    return e;
  }
  void add(SerializedEntity e) { mirror(game).areas["a"].entities.put(e.id, std::move(e)); }
  void draw(Vec2f mouse = {-100.0f, -100.0f}) { world.draw(painter, game, sheet, {1200.0f, 1200.0f}, 1.0f, mouse); }
};

TEST_F(World, TheMapIsCentredOnTheCameraAndGridLinesNeedZoomFour) {
  draw();
  const auto tiles = painter.of(test::Drawn::Image);
  ASSERT_EQ(tiles.size(), 100u);
  EXPECT_EQ(tiles[55].rect, (RectF{600.0f, 600.0f, 24.0f, 24.0f}));  // tile (5, 5) at the window centre
  EXPECT_EQ(tiles[55].source, (RectF{8.0f, 24.0f, 8.0f, 8.0f}));     // sand
  EXPECT_TRUE(painter.of(test::Drawn::Line).empty());
  game.camera().zoom_to(4.0f);
  painter.calls.clear();
  draw();
  EXPECT_EQ(painter.of(test::Drawn::Line).size(), 22u);  // 11 rows and 11 columns of edges
}

TEST_F(World, GrassIsNotDrawnAndAShortGridIsNeverReadPastItsEnd) {
  auto& a = mirror(game).areas["a"];
  a.grid[0][0] = TileKind::Grass;
  a.grid.resize(3);
  a.grid[1].resize(4);
  draw();
  EXPECT_EQ(painter.of(test::Drawn::Image).size(), 9u + 4u + 10u);
}

TEST_F(World, EntitiesAreOrderedByLayerThenRowAndMarked) {
  add(sprite("pawn", 2, 1, {10, 1, 1, 1, 2}));
  SerializedEntity hut = sprite("hut", 4, 6, {16, 8, 3, 2, 1});
  hut.under_construction = UnderConstruction{0.0, {}};
  hut.buildable = Buildable{{}, 0.0, false, {}, {}, {}, false};
  hut.designated = Designated{DesignationKind::Chop, "me"};
  add(std::move(hut));
  (void)game.select_entity("hut", std::nullopt);
  SerializedEntity logs = sprite("logs", 3, 3, {16, 1, 1, 1, 1});
  logs.item_stack = ItemStack{2, 30};
  add(std::move(logs));
  mirror(game).areas["a"].grid.clear();  // only entities
  draw();
  const auto sprites = painter.of(test::Drawn::Image);
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0].source.x, 16.0f * 8);             // logs: layer 1, row 3
  EXPECT_EQ(sprites[1].source, (RectF{128, 64, 8, 8}));  // the hut under construction: its first cell only
  EXPECT_EQ(sprites[1].rect, (RectF{576, 624, 72, 48}));
  EXPECT_EQ(sprites[2].source.y, 8.0f);  // the pawn, layer 2, last

  const auto outlines = painter.of(test::Drawn::Outline);
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_EQ(outlines[0].colour, (Rgba{252, 250, 0, 255}));  // selection first, designation over it
  EXPECT_EQ(outlines[1].colour, (Rgba{255, 140, 0, 200}));
  EXPECT_EQ(outlines[1].rect, (RectF{575, 623, 74, 50}));

  const auto fills = painter.of(test::Drawn::Fill);
  ASSERT_EQ(fills.size(), 1u);  // no work required: the bar's background only
  EXPECT_EQ(fills[0].colour, (Rgba{40, 40, 40, 180}));
  const auto texts = painter.of(test::Drawn::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "2");
}

TEST_F(World, TiesKeepTheMapsOrderWhateverTheSpreadOfLayers) {
  // Few layers sort by counting; a layer near the top of the range takes the general sort.
  const std::vector<std::vector<uint32_t>> layer_sets{{0, 1, 2, 3}, {0, 4000000000u}};
  for (const auto& layers : layer_sets) {
    mirror(game).areas["a"].entities.clear();
    mirror(game).areas["a"].grid.clear();
    for (uint32_t i = 0; i < 60; ++i)
      add(sprite("e" + std::to_string(i), int32_t(i % 7), int32_t(i % 3), {i, 0, 1, 1, layers[i % layers.size()]}));
    std::vector<const SerializedEntity*> expected;
    for (const auto& [id, e] : mirror(game).areas["a"].entities) expected.push_back(&e);
    std::stable_sort(expected.begin(), expected.end(), [](const SerializedEntity* a, const SerializedEntity* b) {
      return a->render->layer != b->render->layer ? a->render->layer < b->render->layer
                                                  : a->position->y < b->position->y;
    });
    painter.calls.clear();
    draw();
    const auto sprites = painter.of(test::Drawn::Image);
    ASSERT_EQ(sprites.size(), expected.size());
    for (size_t i = 0; i < sprites.size(); ++i)
      EXPECT_EQ(sprites[i].source.x, static_cast<float>(expected[i]->render->sprite_x) * 8.0f) << i;
  }
}

TEST_F(World, AGhostOfAnUnknownBuildingShowsTheFallbackCell) {
  mirror(game).areas["a"].grid.clear();
  test::reach(game.tools(), mode::PlaceBuilding{"hut", std::nullopt});
  game.tools().hover(TileCoord{1, 2});
  draw();
  const auto sprites = painter.of(test::Drawn::Image);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].source, (RectF{224, 16, 8, 8}));
  EXPECT_EQ(sprites[0].rect, (RectF{504, 528, 24, 24}));
}

TEST_F(World, ThePathShowsOnlyStepsInThisAreaFromTheCurrentOne) {
  mirror(game).areas["a"].grid.clear();
  SerializedEntity pawn = sprite("p", 1, 1, {10, 1, 1, 1, 2});
  pawn.pawn = Pawn{1.0, ""};
  pawn.move_path = MovePath{{AreaStep{"a", {{1, 2}}}, AreaStep{"a", {{2, 2}, {3, 2}}}, AreaStep{"b", {{9, 9}}}}, 0, 5};
  add(pawn);
  (void)game.select_entity("p", std::nullopt);
  draw();
  // step_idx beyond the first segment: the path starts with the next segment.
  const auto lines = painter.of(test::Drawn::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].thickness, 3.0f);
  EXPECT_EQ(lines[0].rect, (RectF{516, 516, 540, 540}));  // from the pawn's centre to (2, 2)'s
  pawn.move_path->seg_idx = 2;
  add(pawn);
  painter.calls.clear();
  draw();
  EXPECT_TRUE(painter.of(test::Drawn::Line).empty());
}

// Whatever the window's size, the zoom, the display's scale and where the camera stands, each tile of
// the ground meets its neighbours on a whole physical pixel, and the tile a point picks is the one
// drawn under it. A window of odd size has its centre on a half pixel, where the tiles' edges used to
// fall and show the sheet's neighbouring cells.
TEST_F(World, GroundTilesMeetOnWholePixelsAndAPointPicksTheTileDrawnUnderIt) {
  struct Size {
    float width, height;
  };
  const Size sizes[] = {{1400, 900}, {1400, 901}, {1401, 899}, {1023, 767}};
  const MapPoint centres[] = {{5.5f, 5.5f}, {5.37f, 4.81f}};  // a tile's middle; anywhere
  for (const Size window : sizes) {
    for (const float zoom : {3.0f, 3.3f, 5.0f}) {
      for (const float scale : {1.0f, 2.0f}) {
        for (const MapPoint& centre : centres) {
          SCOPED_TRACE(testing::Message()
                       << window.width << " x " << window.height << " points, zoom " << zoom << ", scale " << scale
                       << ", centre " << centre.first << ", " << centre.second);
          game.camera().zoom_to(zoom);
          game.camera().centre_on("a", centre);
          painter.calls.clear();
          world.draw(painter, game, sheet, {window.width, window.height}, scale, std::nullopt);
          // The whole 10 x 10 map is in view, row by row.
          const auto tiles = painter.of(test::Drawn::Image);
          ASSERT_EQ(tiles.size(), 100u);
          const auto tile = [&](int tx, int ty) { return tiles[size_t(ty) * 10 + size_t(tx)].rect; };

          // The edges of the first row and column; every tile's edges must be among them, its right and
          // bottom ones its neighbour's left and top, and every one on a whole pixel.
          std::vector<float> xs{tile(0, 0).x};
          std::vector<float> ys{tile(0, 0).y};
          for (int i = 0; i < 10; ++i) {
            xs.push_back(tile(i, 0).x + tile(i, 0).w);
            ys.push_back(tile(0, i).y + tile(0, i).h);
          }
          std::vector<TileCoord> apart;
          for (int ty = 0; ty < 10; ++ty) {
            for (int tx = 0; tx < 10; ++tx) {
              const RectF r = tile(tx, ty);
              if (r.x != xs[size_t(tx)] || r.y != ys[size_t(ty)] || r.x + r.w != xs[size_t(tx) + 1] ||
                  r.y + r.h != ys[size_t(ty) + 1])
                apart.emplace_back(tx, ty);
            }
          }
          EXPECT_EQ(apart, std::vector<TileCoord>{}) << "tiles whose edges miss their neighbours'";
          std::vector<float> between_pixels;
          for (const auto& edges : {xs, ys}) {
            for (const float edge : edges)
              if (std::floor(edge * scale) != edge * scale) between_pixels.push_back(edge);
          }
          EXPECT_EQ(between_pixels, std::vector<float>{}) << "edges, in points, that fall inside a pixel";
          // The zoom's tile size, to the pixel; the camera's point at the window's centre, to the pixel.
          const float side = tile(0, 0).w;
          EXPECT_LE(std::abs(side - 8.0f * zoom) * scale, 0.5f);
          EXPECT_LE(std::abs(xs[0] + centre.first * side - window.width / 2.0f) * scale, 0.5f);
          EXPECT_LE(std::abs(ys[0] + centre.second * side - window.height / 2.0f) * scale, 0.5f);

          // Every half pixel across the map and a pixel past it, through a row and a column of tiles:
          // the corners of pixels (where the pointer's whole points fall) and their centres.
          const ScreenMapping m = ScreenMapping::of(game, {window.width, window.height}, scale);
          const auto drawn_at = [](const std::vector<float>& edges, float p) {
            return static_cast<int32_t>(std::upper_bound(edges.begin(), edges.end(), p) - edges.begin()) - 1;
          };
          const float mid_y = ys[4] + side / 2.0f;
          for (float px = std::floor(xs.front() * scale) - 1.0f; px <= xs.back() * scale + 1.0f; px += 0.5f) {
            const float x = px / scale;
            ASSERT_EQ(m.tile_at({x, mid_y}), (TileCoord{drawn_at(xs, x), 4})) << "at x " << x;
          }
          const float mid_x = xs[6] + side / 2.0f;
          for (float py = std::floor(ys.front() * scale) - 1.0f; py <= ys.back() * scale + 1.0f; py += 0.5f) {
            const float y = py / scale;
            ASSERT_EQ(m.tile_at({mid_x, y}), (TileCoord{6, drawn_at(ys, y)})) << "at y " << y;
          }
        }
      }
    }
  }
}

TEST_F(World, LabelsSitCentredAboveWhatTheyName) {
  draw_label(painter, "Ash", {0, 0, 0, 140}, 100.0f, 200.0f, 24.0f, 24.0f);
  // size 10.8 measured as 10: 3 characters of 5 points, 10 high.
  ASSERT_EQ(painter.calls.size(), 2u);
  EXPECT_EQ(painter.calls[0].rect, (RectF{102.5f, 187.0f, 19.0f, 12.0f}));
  EXPECT_EQ(painter.calls[1].rect.x, 104.5f);
  EXPECT_EQ(painter.calls[1].rect.y, 198.0f);
}

// The world keeps each area's sprites in drawing order between frames and follows the entity map's
// changes. What it draws must be what a first frame of the same state draws: the same calls in the
// same order, ties in the map's order, nothing destroyed, a moved entity in its new place.
struct Kept : ::testing::Test {
  test::FakeTextures textures;
  SpriteSheet sheet = test::patterned_sheet(textures);
  AppContext app;
  GameState& game = app.game;
  WorldRenderer world;  // the one that keeps
  NetworkTestPeer peer;
  std::optional<ScreenTransition> transition;
  Requests asked;  // what the snapshots ask of the server: not the renderer's business

  Kept() : peer(connect()) {
    mirror(game).active_area_id = "a";
    mirror(game).my_player_id = "me";
    apply_area_snapshot(transition, app, snapshot("a", 0), SnapshotMode::Playing, asked);
    (void)game.select_entity("e3", std::nullopt);
  }
  NetworkTestPeer connect() {
    auto [network, p] = Network::in_memory();
    app.network = std::move(network);
    return std::move(p);
  }

  // Entities of a few layers over a few rows, every fifth one with marks of its own, and a zone.
  static SerializedEntity entity(const std::string& area, uint32_t n, int32_t x, int32_t y, uint32_t layer) {
    SerializedEntity e;
    e.id = "e" + std::to_string(n);
    e.position = Position{x, y, area};
    e.render = Render{n % 32, layer, 1, 1, layer};
    if (n % 5 == 1) e.item_stack = ItemStack{2 + n, 30};
    if (n % 5 == 2) e.designated = Designated{DesignationKind::Chop, "me"};
    if (n % 5 == 3) {
      e.pawn = Pawn{1.0, ""};
      e.name = Name{"Ash Beaucart", "Ash", "Beaucart"};
    }
    return e;
  }
  static SerializedEntity without_sprite(const std::string& id) {
    SerializedEntity e;
    e.id = id;
    e.position = Position{1, 1, "a"};
    return e;
  }
  static msg::AreaState snapshot(const std::string& area, uint32_t salt) {
    msg::AreaState s;
    s.area_id = area;
    s.map_width = s.map_height = 10;
    for (uint32_t n = 0; n < 40; ++n)
      s.entities.push_back(entity(area, n, int32_t((n * 7 + salt) % 10), int32_t((n + salt) % 4), n % 3));
    SerializedEntity zone;
    zone.id = "zone";
    zone.position = Position{1, 1, area};
    zone.zone = Zone{ZoneType::Stockpile, 3, 2, false};
    s.entities.push_back(zone);
    return s;
  }

  std::vector<test::Drawn> draw(WorldRenderer& renderer) {
    test::RecordingPainter painter;
    renderer.draw(painter, game, sheet, {1200.0f, 1200.0f}, 1.0f, Vec2f{-100.0f, -100.0f});
    return painter.calls;
  }
  // The same state read afresh: a new renderer keeps nothing.
  std::vector<test::Drawn> draw_afresh() {
    WorldRenderer fresh;
    return draw(fresh);
  }
  void expect_drawn_as_afresh(const std::string& what) {
    const std::vector<test::Drawn> kept = draw(world);
    const std::vector<test::Drawn> fresh = draw_afresh();
    ASSERT_EQ(kept.size(), fresh.size()) << what;
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].kind, fresh[i].kind) << what << ", call " << i;
      EXPECT_EQ(kept[i].rect, fresh[i].rect) << what << ", call " << i;
      EXPECT_EQ(kept[i].source, fresh[i].source) << what << ", call " << i;
      EXPECT_EQ(kept[i].colour, fresh[i].colour) << what << ", call " << i;
      EXPECT_EQ(kept[i].text, fresh[i].text) << what << ", call " << i;
    }
  }
  void update(const std::string& area, std::vector<EntityDelta> events) {
    msg::StateUpdate u{area, std::move(events)};
    apply_state_update(game, u);
  }
  size_t sprites_drawn() {
    size_t n = 0;
    for (const auto& c : draw(world)) n += c.kind == test::Drawn::Image ? 1 : 0;
    return n;
  }
};

TEST_F(Kept, EachKindOfDeltaIsFollowedWithoutReadingTheAreaAgain) {
  const struct {
    const char* what;
    std::vector<EntityDelta> events;
  } steps[] = {
      {"a new entity at a tie", {{"new", delta::Full{entity("a", 7, 3, 2, 1)}}}},
      {"a move to another row", {{"e4", delta::Position{Position{4, 0, "a"}}}}},
      {"a move within its row", {{"e5", delta::Position{Position{9, 2, "a"}}}}},
      {"a move out of the area", {{"e6", delta::Position{Position{4, 0, "b"}}}}},
      {"a replacement on another layer with marks", {{"e8", delta::Full{entity("a", 11, 2, 3, 2)}}}},
      {"a sprite lost", {{"e9", delta::Full{without_sprite("e9")}}}},
      {"the first entity destroyed: the last takes its place in the map's order", {{"e0", delta::Destroy{}}}},
      {"destroyed and brought back in one update",
       {{"e10", delta::Destroy{}}, {"e10", delta::Full{entity("a", 10, 0, 0, 0)}}}},
      {"brought in and destroyed in one update",
       {{"gone", delta::Full{entity("a", 12, 5, 1, 0)}}, {"gone", delta::Destroy{}}}},
      {"the zone destroyed", {{"zone", delta::Destroy{}}}},
      {"the selected pawn moved", {{"e3", delta::Position{Position{8, 3, "a"}}}}},
      {"the selected pawn destroyed", {{"e3", delta::Destroy{}}}},
  };
  expect_drawn_as_afresh("the snapshot");
  const uint64_t identity = mirror(game).areas.at("a").entities.version().identity;
  for (const auto& step : steps) {
    const EntityMap::Version drawn = mirror(game).areas.at("a").entities.version();
    update("a", step.events);
    const auto changes = mirror(game).areas.at("a").entities.changes_since(drawn);
    ASSERT_TRUE(changes.has_value()) << step.what << ": the area must not be read again";
    EXPECT_FALSE(changes->empty()) << step.what;
    expect_drawn_as_afresh(step.what);
  }
  EXPECT_EQ(game.world().areas.at("a").entities.version().identity, identity);
}

TEST_F(Kept, ARandomRunOfDeltasDrawsAsAFreshFrameWould) {
  std::mt19937 rng(7);
  const uint64_t identity = mirror(game).areas.at("a").entities.version().identity;
  for (int frame = 0; frame < 60; ++frame) {
    std::vector<EntityDelta> events;
    for (uint32_t i = rng() % 6; i > 0; --i) {
      const uint32_t n = rng() % 50;
      const std::string id = "e" + std::to_string(n);
      switch (rng() % 3) {
        case 0:
          events.push_back({id, delta::Full{entity("a", n, int32_t(rng() % 10), int32_t(rng() % 4), rng() % 3)}});
          break;
        case 1: events.push_back({id, delta::Destroy{}}); break;
        default: events.push_back({id, delta::Position{Position{int32_t(rng() % 10), int32_t(rng() % 4), "a"}}}); break;
      }
    }
    update("a", std::move(events));
    expect_drawn_as_afresh("frame " + std::to_string(frame));
    if (HasFailure()) return;
  }
  EXPECT_EQ(game.world().areas.at("a").entities.version().identity, identity);
}

TEST_F(Kept, ASnapshotOrASwitchOfAreasDrawsTheAreaNowShown) {
  const size_t first = sprites_drawn();
  apply_area_snapshot(transition, app, snapshot("b", 3), SnapshotMode::Playing, asked);
  ASSERT_EQ(game.world().active_area_id, "b");
  expect_drawn_as_afresh("area b");
  // Changes to the area out of sight are there when it shows again.
  update("a", {{"e1", delta::Destroy{}}, {"e2", delta::Destroy{}}, {"e20", delta::Position{Position{0, 0, "a"}}}});
  mirror(game).active_area_id = "a";
  expect_drawn_as_afresh("back to area a");
  EXPECT_EQ(sprites_drawn(), first - 2);
  // A new snapshot of the shown area replaces all it showed.
  apply_area_snapshot(transition, app, snapshot("a", 5), SnapshotMode::Playing, asked);
  expect_drawn_as_afresh("area a again");
  EXPECT_EQ(sprites_drawn(), first);
}

TEST_F(Kept, ChangesMadeThroughTheMapItselfAreSeen) {
  draw(world);
  EntityMap& entities = mirror(game).areas.at("a").entities;
  const auto changed = [&](const std::string& id, const std::function<void(SerializedEntity&)>& change) {
    SerializedEntity e = entities.at(id);
    change(e);
    entities.put(id, std::move(e));
  };
  const std::function<void()> changes[] = {
      [&] { changed("e4", [](SerializedEntity& e) { e.render->layer = 9; }); },
      [&] {
        entities.set_position("e5", Position{entities.at("e5").position->x, 0, "a"});
      },
      [&] { changed("e6", [](SerializedEntity& e) { e.render.reset(); }); },
      [&] { entities.extract("e7"); },
      [&] { entities.put("e8", entity("a", 8, 0, 0, 0)); },
      [&] {
        std::vector<std::pair<std::string, Position>> mirrored;
        for (const auto& [id, e] : entities) mirrored.emplace_back(id, Position{9 - e.position->x, e.position->y, "a"});
        for (auto& [id, position] : mirrored) entities.set_position(id, std::move(position));
      },
      [&] { entities.clear(); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    expect_drawn_as_afresh("change " + std::to_string(i));
  }
}

// The renderer keeps one drawing order per cached area, and lets go of an area the cache evicted.
TEST_F(Kept, AnAreaThatLeftTheCacheIsForgotten) {
  draw(world);
  apply_area_snapshot(transition, app, snapshot("b", 3), SnapshotMode::Playing, asked);
  draw(world);
  EXPECT_EQ(world.kept_areas(), 2u);
  for (size_t n = 0; mirror(game).areas.contains("a"); ++n) {
    ASSERT_LT(n, kMaxCachedAreas) << "area a is never evicted";
    apply_area_snapshot(transition, app, snapshot("c" + std::to_string(n), 0), SnapshotMode::Playing, asked);
  }
  draw(world);
  EXPECT_EQ(world.kept_areas(), 2u);  // b, still cached, and the area shown; a went with the cache
  mirror(game).active_area_id = "b";
  expect_drawn_as_afresh("area b, kept from before");
}

// A new game may cache an area of the same id as the last one: what was kept of the old one is never
// drawn in its place.
TEST_F(Kept, ANewGameDrawsItsOwnAreaOfTheSameId) {
  draw(world);
  app.leave_game();
  auto [network, new_peer] = Network::in_memory();
  app.network = std::move(network);
  mirror(game).active_area_id = "a";
  mirror(game).my_player_id = "me";
  apply_area_snapshot(transition, app, snapshot("a", 5), SnapshotMode::Playing, asked);
  expect_drawn_as_afresh("the new game's area a");
}

TEST(ScreenMapping, TilesLeftOfTheOriginAreNegativeAndHugeValuesSaturate) {
  GameState g;
  const ScreenMapping m = ScreenMapping::of(g, {1200.0f, 1200.0f}, 1.0f);
  EXPECT_EQ(m.tile_at({590.0f, 600.0f}), (TileCoord{-1, 0}));
  EXPECT_EQ(saturate_to_i32(3e9f), 2147483647);
  EXPECT_EQ(saturate_to_i32(-3e9f), -2147483647 - 1);
  EXPECT_EQ(saturate_to_i32(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Two colonists on one tile: their names, which used to merge into one ("WinterAda"), are stacked,
// the later one just above the earlier; a name with room of its own stays where it always sat.
TEST_F(World, NamesThatWouldOverlapAreStackedAndTheOthersStayPut) {
  auto named = [](std::string id, int32_t x, int32_t y, std::string first) {
    SerializedEntity e = sprite(std::move(id), x, y, Render{4, 1, 1, 1, 0});
    e.pawn = Pawn{1.0, ""};
    e.name = Name{first + " Ash", first, "Ash"};
    return e;
  };
  add(named("w", 2, 2, "Winter"));
  add(named("a", 2, 2, "Ada"));
  add(named("b", 8, 8, "Bo"));
  draw();

  std::map<std::string, RectF> fills;  // each name's background, by the name drawn over it
  const std::vector<test::Drawn>& calls = painter.calls;
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    if (calls[i].kind == test::Drawn::Fill && calls[i + 1].kind == test::Drawn::Text) {
      fills[calls[i + 1].text] = calls[i].rect;
      EXPECT_EQ(calls[i + 1].rect.y - calls[i].rect.y, calls[i].rect.h - 1.0f)
          << calls[i + 1].text;  // the name moves with its background
    }
  }
  ASSERT_EQ(fills.size(), 3u);
  const auto overlap = [](RectF a, RectF b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  const RectF lower = fills.at("Winter");  // first in drawing order
  const RectF upper = fills.at("Ada");
  EXPECT_FALSE(overlap(lower, upper));
  EXPECT_EQ(upper.y, lower.y - upper.h - 1.0f);
  EXPECT_EQ(fills.at("Bo").y, lower.y + 6.0f * 24.0f);  // six 24-point tiles further down, not raised
}

}  // namespace
}  // namespace qm
