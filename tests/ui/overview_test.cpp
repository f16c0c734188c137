// The overview: its colours, its picture kept from the entity map's changes against one painted from
// scratch, its texture's uploads, the Map window and the full-window map view.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "app/panel_access.hpp"
#include "input/handle_input.hpp"
#include "net/network.hpp"
#include "panel_harness.hpp"
#include "support.hpp"
#include "sync/mirror_access.hpp"
#include "sync/net_messages.hpp"
#include "ui/components/map_view.hpp"
#include "ui/components/overview_window.hpp"
#include "ui/components/panel_views.hpp"
#include "ui/components/toolbar.hpp"
#include "ui/overview.hpp"

namespace qm {
namespace {

// Checks a small picture of an area, from its colours up to the panels that show it. The first
// tests call the colour, size and mapping functions with worked numbers. KeptPicture then passes
// snapshots and deltas through apply_area_snapshot and apply_state_update, lets an OverviewImage
// catch up with the entity map, and compares it byte for byte with one painted from scratch.
// MapPanels draws the Map window and the map view headlessly and reads the camera back. Order
// matters there: set up the area and layout, call refresh, then draw, since the panels draw from
// what refresh last prepared.
SerializedEntity at(std::string id, int32_t x, int32_t y, const std::string& area = "a") {
  SerializedEntity e;
  e.id = std::move(id);
  e.position = Position{x, y, area};
  return e;
}

// A zone gives no dot because it tints the ground under it instead, and an entity with nothing set
// gives none either. The goblin by type has no hostile flag, so its type alone must decide.
TEST(Overview, EachEntityShowsAsTheDotOfWhatItIs) {
  // Starts from an entity with nothing but an id and a place, so the answer can come only from
  // what the case itself sets.
  const auto with = [](auto&& change) {
    SerializedEntity e = at("e", 0, 0);
    change(e);
    return e;
  };
  const struct {
    const char* what;
    SerializedEntity entity;
    std::optional<DotKind> dot;
  } cases[] = {
      {"own colonist", with([](auto& e) { e.pawn = Pawn{}, e.owner_id = "me"; }), DotKind::OwnColonist},
      {"another player's", with([](auto& e) { e.pawn = Pawn{}, e.owner_id = "you"; }), DotKind::OtherColonist},
      {"a pawn of no one", with([](auto& e) { e.pawn = Pawn{}; }), DotKind::OtherColonist},
      {"a hostile pawn", with([](auto& e) { e.pawn = Pawn{}, e.hostile = true; }), DotKind::Goblin},
      {"a goblin by type", with([](auto& e) { e.pawn = Pawn{}, e.entity_type = EntityType{"Goblin"}; }),
       DotKind::Goblin},
      {"a workshop", with([](auto& e) { e.workshop = Workshop{}; }), DotKind::Building},
      {"a building", with([](auto& e) { e.buildable = Buildable{}; }), DotKind::Building},
      {"a building site", with([](auto& e) { e.under_construction = UnderConstruction{}; }), DotKind::Building},
      {"a portal", with([](auto& e) { e.teleporter = Teleporter{}; }), DotKind::Building},
      {"an item", with([](auto& e) {
         e.item_stack = ItemStack{3, 30};
       }),
       DotKind::Item},
      {"a tree", with([](auto& e) { e.choppable = Choppable{}; }), DotKind::Tree},
      {"a rock", with([](auto& e) { e.mineable = Mineable{}; }), DotKind::Rock},
      {"a zone", with([](auto& e) {
         e.zone = Zone{ZoneType::Haul, 2, 2, false};
       }),
       std::nullopt},
      {"nothing drawn", at("e", 0, 0), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dot_kind(c.entity, "me"), c.dot) << c.what;
}

TEST(Overview, TerrainColoursAreTheMeansOfTheSheetsCellsAsTheMapShowsThem) {
  // Water's cell half a colour and half transparent, sand's one colour, the rest empty.
  const uint32_t width = 5 * kCellPixels, height = 5 * kCellPixels;
  // Zero in all four bytes is a transparent pixel, so a cell left unpainted counts as empty.
  std::vector<uint8_t> pixels(size_t{width} * height * 4, 0);
  // The cell is in sheet pixels. Pixel (x, y) of it starts at byte ((cell.y + y) * width + cell.x
  // + x) * 4, with four bytes to a pixel, so the cell must lie within the five by five cells
  // allocated above.
  const auto paint = [&](RectF cell, auto colour_of) {
    for (uint32_t y = 0; y < kCellPixels; ++y) {
      for (uint32_t x = 0; x < kCellPixels; ++x) {
        const Rgba c = colour_of(x, y);
        uint8_t* p = &pixels[((uint32_t(cell.y) + y) * width + uint32_t(cell.x) + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
      }
    }
  };
  paint(*terrain_source(TileKind::Water), [](uint32_t x, uint32_t) {
    return x < kCellPixels / 2 ? Rgba{0, 100, 200, 255} : Rgba{0, 0, 0, 0};
  });
  paint(*terrain_source(TileKind::Sand), [](uint32_t, uint32_t) { return Rgba{200, 180, 120, 255}; });
  const TerrainPalette palette = terrain_palette(pixels, width, height);
  EXPECT_EQ(palette.of(TileKind::Water),
            (Rgba{4, 64, 114, 255}));  // (0 + 8) / 2, (100 + 27) / 2, (200 + 27) / 2, rounded
  EXPECT_EQ(palette.of(TileKind::Sand), (Rgba{200, 180, 120, 255}));
  // Nothing was painted in the grass cell, so its mean is wholly the colour behind it.
  EXPECT_EQ(palette.of(TileKind::Grass), kClearColour);
  EXPECT_EQ(palette.of(TileKind::Stone), kClearColour) << "an empty cell shows the cleared window";
  // A sheet too short for its own size is read as nothing.
  EXPECT_EQ(terrain_palette(std::span(pixels).first(16), width, height).of(TileKind::Sand), kClearColour);
}

TEST(Overview, ThePictureIsSizedByTheTilesReceivedNotByTheSizesClaimed) {
  AreaCache area;
  // The claim must not decide how much is allocated: 4,000,000,000 tiles each way would be 1.6e19
  // pixels. The rows below hold 2, 1 and 3 tiles, so the width comes from the widest row, 3, and
  // the height from the 3 rows.
  area.map_width = area.map_height = 4'000'000'000u;
  area.grid = {{TileKind::Sand, TileKind::Sand}, {TileKind::Water}, {TileKind::Stone, TileKind::Stone, TileKind::Sand}};
  EXPECT_EQ(overview_size(area), (OverviewSize{3, 3, 1}));
  // A claim smaller than what came does cut the picture: 2 columns although one row has 3 tiles.
  // The height claim is still huge, so the 3 rows stand.
  area.map_width = 2;
  EXPECT_EQ(overview_size(area), (OverviewSize{2, 3, 1}));
  // Past the widest texture, a pixel takes a square of tiles.
  area.map_width = area.map_height = 9000;
  // One tile a row keeps the test small while the height alone passes the limit. At 3 tiles a
  // pixel the 9000 rows become 3000, and the size still counts its width and height in tiles.
  area.grid.assign(9000, std::vector<TileKind>(1, TileKind::Sand));
  EXPECT_EQ(overview_size(area), (OverviewSize{1, 9000, 3}));
  EXPECT_EQ(overview_size(area).height(), 3000u);
}

TEST(Overview, TheMappingFitsThePictureAndFindsTheTileUnderAPoint) {
  const OverviewSize size{256, 128, 1};
  // The wider side sets the scale: 240 / 256 = 0.9375 points a tile. The height is then 128 *
  // 0.9375 = 120, and the 120 points left over are halved above and below, which puts the top at
  // 20 + 60 = 80.
  const OverviewMapping m = OverviewMapping::fit(size, {10.0f, 20.0f, 240.0f, 240.0f});
  EXPECT_EQ(m.frame, (RectF{10.0f, 80.0f, 240.0f, 120.0f}));
  EXPECT_FLOAT_EQ(m.px_per_tile, 240.0f / 256.0f);
  // The left and top edges belong to the picture, the right and bottom ones do not: x = 249.9
  // gives 239.9 / 0.9375 = 255.9, the last column, while x = 250 is already outside.
  const struct {
    float x, y;
    std::optional<TileCoord> tile;
  } points[] = {
      {10.0f, 80.0f, TileCoord{0, 0}}, {249.9f, 199.9f, TileCoord{255, 127}}, {130.0f, 140.0f, TileCoord{128, 64}},
      {9.9f, 100.0f, std::nullopt},    {250.0f, 100.0f, std::nullopt},        {100.0f, 79.0f, std::nullopt},
      {100.0f, 200.0f, std::nullopt},
  };
  for (const auto& p : points) EXPECT_EQ(m.tile_at(size, p.x, p.y), p.tile) << p.x << ", " << p.y;
  // The way back from tiles to points: 10 + 128 * 0.9375 = 130 and 80 + 64 * 0.9375 = 140, with
  // the sides 16 and 32 scaled to 15 and 30.
  EXPECT_EQ(m.rect_of(128.0f, 64.0f, 16.0f, 32.0f), (RectF{130.0f, 140.0f, 15.0f, 30.0f}));
  // Here the scale and centre are given, not fitted: the box's middle shows map point (10, 20) at
  // 4 points a tile, so its corner, 50 points away, shows a point 12.5 tiles up and left.
  const OverviewMapping zoomed = OverviewMapping::at(size, {0.0f, 0.0f, 100.0f, 100.0f}, 4.0f, {10.0f, 20.0f});
  EXPECT_EQ(zoomed.map_point(50.0f, 50.0f), (std::pair{10.0f, 20.0f}));
  EXPECT_EQ(zoomed.map_point(0.0f, 0.0f), (std::pair{-2.5f, 7.5f}));
  // The corner is at x = -2.5 on the map, and one coordinate off the map is enough for no tile.
  EXPECT_EQ(zoomed.tile_at(size, 0.0f, 0.0f), std::nullopt);
  // The point falls at (10.25, 19.75) on the map, and both parts round down to the tile that holds
  // them.
  EXPECT_EQ(zoomed.tile_at(size, 51.0f, 49.0f), (TileCoord{10, 19}));
  // Dividing 1e30 by 1e-38 overflows a float to infinity, and converting that to an integer is
  // undefined in C++. The point has to be refused before the conversion.
  const OverviewMapping tiny{{0.0f, 0.0f, 1e-30f, 1e-30f}, 1e-38f};
  EXPECT_EQ(tiny.tile_at(size, 1e30f, 1e30f), std::nullopt) << "a point infinitely far on the map";
}

// The picture kept from a mirror that deltas change, against one painted from scratch.
struct KeptPicture : ::testing::Test {
  // The order of the members counts: the sheet is made with the textures, the palette is read from
  // the sheet, and game refers into app.
  test::FakeTextures textures;
  SpriteSheet sheet = test::patterned_sheet(textures);
  TerrainPalette palette = terrain_palette(sheet.pixels, sheet.width, sheet.height);
  AppContext app;
  GameState& game = app.game;
  // Built by connect(), which writes to app, so it has to stay declared after app: members are
  // initialised in the order they are declared.
  NetworkTestPeer peer;
  std::optional<ScreenTransition> transition;
  Requests asked;
  OverviewImage image;

  KeptPicture() : peer(connect()) {
    mirror(game).my_player_id = "me";
    // Loads area "a" the way the application does, so a test starts with that area active and the
    // image not yet painted.
    apply_area_snapshot(transition, app, snapshot("a", 0), SnapshotMode::Playing, asked);
  }
  NetworkTestPeer connect() {
    auto [network, p] = Network::in_memory();
    app.network = std::move(network);
    return std::move(p);
  }
  // One of each kind of dot by turns, some on the same tiles, some off the map.
  static SerializedEntity entity(const std::string& area, uint32_t n, int32_t x, int32_t y) {
    // The id comes from n alone, so a second call with the same n and another place describes the
    // same entity moved.
    SerializedEntity e = at("e" + std::to_string(n), x, y, area);
    switch (n % 8) {
      case 0: e.pawn = Pawn{}, e.owner_id = "me"; break;
      case 1: e.pawn = Pawn{}, e.owner_id = "you"; break;
      case 2: e.pawn = Pawn{}, e.hostile = true; break;
      case 3: e.buildable = Buildable{}; break;
      case 4: e.item_stack = ItemStack{2, 30}; break;
      case 5: e.choppable = Choppable{}; break;
      case 6: e.mineable = Mineable{}; break;
      // Reached for n = 7, 15, 23 and so on. One side is n % 5, so n = 15 gives a zone with an
      // empty side, which must paint without trouble.
      default: e.zone = Zone{static_cast<ZoneType>(n % 4), n % 5, n % 3 + 1, n % 2 == 0}; break;
    }
    return e;
  }
  // The salt shifts both the ground and the entities' places. The ground repeats every 5, so salts
  // 0 and 5 give the same tiles with the entities elsewhere.
  static msg::AreaState snapshot(const std::string& area, uint32_t salt) {
    msg::AreaState s;
    s.area_id = area;
    s.map_width = 12;
    s.map_height = 9;
    for (uint32_t y = 0; y < 9; ++y) {
      s.grid.emplace_back();
      for (uint32_t x = 0; x < 12; ++x) s.grid.back().push_back(static_cast<TileKind>((x * 3 + y + salt) % 5));
    }
    // Columns 7 to 11 of this row have no tile although the map claims 12, so the painter must not
    // read past the row's end.
    s.grid[4].resize(7);  // a short row
    // With salt 0, x is -1 for even n and 6 for odd n, and y is n % 10. So e0 starts off the map,
    // e1, e11, e21 and e31 share tile (6, 1), and e9 lies below the last row, 8.
    for (uint32_t n = 0; n < 40; ++n)
      s.entities.push_back(entity(area, n, int32_t((n * 7 + salt) % 14) - 1, int32_t((n + salt) % 10)));
    return s;
  }
  void update(const std::string& area, std::vector<EntityDelta> events) {
    msg::StateUpdate u{area, std::move(events)};
    apply_state_update(game, u);
  }
  // Brings the image up to date with the mirror. Deltas may pile up between calls, since the image
  // works out for itself what changed.
  void keep() { image.update(*game.active_area(), game.world().active_area_id, "me", palette); }
  // The kept picture against a fresh one; and only rows it reported painted differ from `before`.
  void expect_as_from_scratch(const std::string& what, const std::vector<uint8_t>& before) {
    keep();
    const OverviewImage fresh =
        OverviewImage::from_scratch(*game.active_area(), game.world().active_area_id, "me", palette);
    // Must stop here on a mismatch, because the comparison below reads as many bytes from the
    // fresh picture as the kept one has.
    ASSERT_EQ(image.size(), fresh.size()) << what;
    EXPECT_TRUE(std::equal(image.pixels().begin(), image.pixels().end(), fresh.pixels().begin())) << what;
    // Both reports are taken before the early return, so this round's changes are not left to be
    // counted in the next.
    const bool refilled = image.take_refilled();
    const auto rows = image.take_dirty_rows();
    // After a refill the whole picture counts as new, so there are no untouched rows to check. An
    // empty `before` skips the check in the same way.
    if (refilled || before.size() != image.pixels().size()) return;
    const size_t row_bytes = size_t{image.size().width()} * 4;
    for (size_t row = 0; row < image.size().height(); ++row) {
      // The reported rows run from first up to but not including second, and with no report no row
      // may differ. A reported row that did not change is no failure.
      if (rows && row >= rows->first && row < rows->second) continue;
      EXPECT_TRUE(std::equal(before.begin() + row * row_bytes, before.begin() + (row + 1) * row_bytes,
                             image.pixels().begin() + row * row_bytes))
          << what << ": row " << row << " changed unreported";
    }
  }
  // A copy, because the next update paints into the image's own bytes.
  std::vector<uint8_t> pixels() const { return {image.pixels().begin(), image.pixels().end()}; }
};

TEST_F(KeptPicture, ARandomRunOfDeltasPaintsAsAFreshPictureWould) {
  // A fixed seed makes the run the same each time, so a failing frame can be reached again.
  std::mt19937 rng(11);
  keep();
  // The first painting is itself a refill. Its reports are taken here so that the loop starts with
  // nothing pending.
  ASSERT_TRUE(image.take_refilled());
  image.take_dirty_rows();
  // Remembered to show that the deltas changed one and the same entity map. A map replaced midway
  // would be painted anew and would hide mistakes in painting by parts.
  const uint64_t identity = game.active_area()->entities.version().identity;
  for (int frame = 0; frame < 80; ++frame) {
    const std::vector<uint8_t> before = pixels();
    std::vector<EntityDelta> events;
    // From none to five events, so a frame without changes is tried too.
    for (uint32_t i = rng() % 6; i > 0; --i) {
      // The snapshot holds e0 to e39, so from e40 on a full entity is new, and a move or a destroy
      // may name one that is not there.
      const uint32_t n = rng() % 50;
      const std::string id = "e" + std::to_string(n);
      const int32_t x = int32_t(rng() % 14) - 1, y = int32_t(rng() % 10);
      switch (rng() % 4) {
        case 0: events.push_back({id, delta::Full{entity("a", n, x, y)}}); break;
        case 1: events.push_back({id, delta::Destroy{}}); break;
        // One move in eight goes to area "b", which takes the entity out of this picture.
        case 2: events.push_back({id, delta::Position{Position{x, y, rng() % 8 == 0 ? "b" : "a"}}}); break;
        default: {  // the same entity become another kind
          // The next number gives the next kind by turns, such as a building turned into an item.
          // The id is put back so that it replaces the old entity and does not join it.
          SerializedEntity other = entity("a", n + 1, x, y);
          other.id = id;
          events.push_back({id, delta::Full{std::move(other)}});
          break;
        }
      }
    }
    update("a", std::move(events));
    expect_as_from_scratch("frame " + std::to_string(frame), before);
    // A wrong pixel may last through the frames that follow, so the first bad frame ends the run.
    if (HasFailure()) return;
  }
  EXPECT_EQ(game.active_area()->entities.version().identity, identity) << "the run must not have refilled";
}

TEST_F(KeptPicture, OneMoveRepaintsItsTwoTilesAndTheTextureTakesOnlyTheirRows) {
  OverviewTexture texture;
  keep();
  ASSERT_TRUE(texture.sync(image, textures));
  const auto* made = dynamic_cast<const test::FakeTexture*>(texture.texture().get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->w, 12u);
  EXPECT_EQ(made->h, 9u);
  // e0 starts at (-1, 0), which has no pixel, so the first move touches row 2 alone. The upload is
  // one unbroken run of rows, so the second sends 5 rows for 2 changed pixels.
  const struct {
    Position to;
    size_t rows;  // uploaded
  } moves[] = {
      {{3, 2, "a"}, 1},  // from off the map
      {{5, 6, "a"}, 5},  // rows 2 to 6, between where it stood and where it went
      {{5, 6, "b"}, 1},  // out of the area
  };
  for (const auto& move : moves) {
    // The count runs on over the texture's life, so a move's share is the difference.
    const size_t before = made->replaced_rows;
    update("a", {{"e0", delta::Position{move.to}}});
    keep();
    ASSERT_TRUE(texture.sync(image, textures));
    EXPECT_EQ(texture.texture().get(), made) << "the same texture, changed in place";
    EXPECT_EQ(made->replaced_rows - before, move.rows) << move.to.x << ", " << move.to.y;
    const OverviewImage fresh = OverviewImage::from_scratch(*game.active_area(), "a", "me", palette);
    // Compares the texture's bytes, not the image's, so a row painted but not uploaded shows up.
    EXPECT_TRUE(std::equal(made->pixels.begin(), made->pixels.end(), fresh.pixels().begin()));
  }
  keep();
  EXPECT_TRUE(texture.sync(image, textures));
  // 1 + 5 + 1 rows from the three moves. Making the texture added nothing to this count.
  EXPECT_EQ(made->replaced_rows, 7u) << "nothing changed, nothing uploaded";
}

TEST_F(KeptPicture, ASnapshotOrAnotherAreaFillsThePictureAnew) {
  keep();
  // Takes the first painting's report, so that a later one can come only from what follows.
  image.take_refilled();
  apply_area_snapshot(transition, app, snapshot("b", 3), SnapshotMode::Playing, asked);
  ASSERT_EQ(game.world().active_area_id, "b");
  expect_as_from_scratch("area b", {});
  EXPECT_EQ(image.area_id(), "b");
  // Only the active area's id changes here, not a single entity, so the image must notice the
  // switch by the area itself.
  mirror(game).active_area_id = "a";
  keep();
  EXPECT_TRUE(image.take_refilled()) << "back to area a";
  // Salt 5 gives the same ground as salt 0, so the refill cannot depend on the tiles being
  // different.
  apply_area_snapshot(transition, app, snapshot("a", 5), SnapshotMode::Playing, asked);
  keep();
  EXPECT_TRUE(image.take_refilled()) << "a new snapshot of the area shown";
  expect_as_from_scratch("area a again", {});
}

TEST_F(KeptPicture, DotsTakeTheirPlaceByPrecedenceAndZonesTintTheGround) {
  AreaCache& area = mirror(game).areas.at("a");
  // Clears the snapshot's forty entities, so a pixel shows just what this test puts there.
  area.entities.clear();
  const auto put = [&](SerializedEntity e) {
    // Copied first, because the entity is moved from in the same call that needs its id.
    const std::string id = e.id;
    area.entities.put(id, std::move(e));
  };
  SerializedEntity tree = entity("a", 5, 2, 2), mine = entity("a", 0, 2, 2), zone = at("z", 1, 1);
  // Covers tiles 1 to 3 each way, so the tree at (2, 2) stands in the zone and its dot must hide
  // the tint, while (0, 0) stays plain ground.
  zone.zone = Zone{ZoneType::Stockpile, 3, 3, false};
  put(tree);
  put(zone);
  keep();
  const auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &image.pixels()[(size_t{y} * image.size().width() + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  const auto style = [](DotKind kind) { return kDotStyles[static_cast<size_t>(kind)].colour; };
  EXPECT_EQ(pixel(2, 2), style(DotKind::Tree));
  put(mine);
  keep();
  EXPECT_EQ(pixel(2, 2), style(DotKind::OwnColonist)) << "a colonist stands before a tree";
  // Removing the front dot has to bring back what stands behind it, so the tile is worked out
  // again from the entities left on it.
  area.entities.extract("e0");
  keep();
  EXPECT_EQ(pixel(2, 2), style(DotKind::Tree)) << "and the tree shows again once it goes";
  const Rgba ground = palette.of(*area.tile_at(1, 1));
  EXPECT_EQ(pixel(1, 1), blend(ground, zone_tint(*zone.zone)));
  EXPECT_EQ(pixel(0, 0), palette.of(*area.tile_at(0, 0)));
  EXPECT_EQ(pixel(11, 4), kClearColour) << "past the end of a short row";
}

// ---- the Map window and the map view ----------------------------------------------------------------

struct MapPanels : test::PanelHarness {
  MapPanels() {
    AreaCache a;
    a.map_width = 200;
    a.map_height = 100;
    a.grid.assign(100, std::vector<TileKind>(200, TileKind::Sand));
    SerializedEntity ada = at("ada", 30, 40);
    ada.pawn = Pawn{};
    // The line break in the full name is there on purpose: the hover text has to show it as a
    // space.
    ada.name = Name{"Ada\nReed", "Ada", "Reed"};
    a.entities.put("ada", std::move(ada));
    mirror(game).areas["a"] = std::move(a);
    mirror(game).active_area_id = "a";
    game.camera().centre_on("a", {10.0f, 10.0f});
  }
  // Does the step that comes before drawing in a frame. The draw calls in these tests do not bring
  // the picture up to date themselves.
  void refresh() { update_overview(views.overview, game.world(), sheet, gui.textures); }
  std::pair<float, float> centre() const { return game.interaction().camera.centre_of("a"); }
};

TEST_F(MapPanels, TheMapWindowMovesTheViewWhereItIsClickedOrDragged) {
  PanelAccess::of(game).layout.overview = true;
  refresh();
  const auto draw = drawing(ui::overview_window::draw);
  // The click lands in the middle of the picture, which for 200 x 100 tiles is (100, 50).
  gui.click("overview.picture", draw);
  EXPECT_NEAR(centre().first, 100.0f, 0.5f);
  EXPECT_NEAR(centre().second, 50.0f, 0.5f);

  const ui::ItemRect r = gui.rect("overview.picture");
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = {r.min.x + 24.0f, r.centre().y};
  // The button goes down inside the picture and stays down over the next frame, so the move past
  // the edge counts as a drag that began there.
  io.MouseDown[0] = true;
  gui.frame(draw);
  io.MousePos = {r.max.x + 50.0f, r.max.y + 50.0f};  // dragged past the picture: the view stays on the map
  gui.frame(draw);
  EXPECT_EQ(centre(), (std::pair{200.0f, 100.0f}));
  io.MouseDown[0] = false;
  gui.frame(draw);
  io.MousePos = {r.min.x + 1.0f, r.min.y + 1.0f};
  gui.frame(draw);
  EXPECT_EQ(centre(), (std::pair{200.0f, 100.0f})) << "a pointer passing over without a button moves nothing";
}

TEST_F(MapPanels, TheMapWindowShowsTheViewsRectangle) {
  // A 1200-point window at zoom 3 (24 points a tile) shows 50 tiles each way around (10, 10).
  const RectF view = ui::overview_window::view_in_tiles(game, {1200.0f, 1200.0f}, 1.0f);
  // The corner is 10 - 50 / 2 = -15: the rectangle may reach off the map, as the view itself does.
  EXPECT_EQ(view, (RectF{-15.0f, -15.0f, 50.0f, 50.0f}));
  // NaN fails every comparison, so a plain clamp would hand it on. It has to end up at 0 like the
  // negative value.
  EXPECT_EQ(ui::overview_window::kept_on_map({200, 100, 1}, -3.0f, std::nanf("")), (std::pair{0.0f, 0.0f}));
}

TEST_F(MapPanels, TheMapViewZoomsAboutThePointerAndStaysOnTheMap) {
  const OverviewSize size{200, 100, 1};
  const RectF box{150.0f, 34.0f, 1000.0f, 1000.0f};
  EXPECT_FLOAT_EQ(ui::map_view::px_per_tile(size, box, MapView{}), 5.0f) << "the whole area fits";
  EXPECT_FLOAT_EQ(ui::map_view::px_per_tile(size, box, MapView{50.0f, {}}), 5.0f)
      << "an area that fits at more than 4 points a tile zooms no closer";
  const OverviewSize big{1000, 1000, 1};
  EXPECT_FLOAT_EQ(ui::map_view::px_per_tile(big, box, MapView{}), 1.0f);
  // The area fits at 1 point a tile, so the zoom runs from 1 to 4: a wish for 50 becomes 4, and
  // one for 0.5 becomes 1.
  EXPECT_FLOAT_EQ(ui::map_view::px_per_tile(big, box, MapView{50.0f, {}}), 4.0f);
  EXPECT_FLOAT_EQ(ui::map_view::px_per_tile(big, box, MapView{0.5f, {}}), 1.0f);

  const Vec2f pointer{400.0f, 700.0f};
  const auto before = ui::map_view::mapping(big, box, MapView{}).map_point(pointer.x, pointer.y);
  const MapView in = ui::map_view::zoomed(big, box, MapView{}, 3.0f, pointer);
  // Three steps of 1.25 each, 1.25 * 1.25 * 1.25, starting from the fitting scale of 1.
  EXPECT_FLOAT_EQ(in.px_per_tile, 1.953125f);
  const auto after = ui::map_view::mapping(big, box, in).map_point(pointer.x, pointer.y);
  EXPECT_NEAR(after.first, before.first, 1e-3f);
  EXPECT_NEAR(after.second, before.second, 1e-3f);
  // A centre off the map is brought back so that the picture covers the box.
  const OverviewMapping corner = ui::map_view::mapping(big, box, MapView{4.0f, std::pair{-50.0f, 5000.0f}});
  // At 4 points a tile the box shows 250 tiles each way, so the centre must stay between 125 and
  // 875. The one asked for becomes (125, 875), which puts the map's lower left corner in the
  // box's.
  EXPECT_EQ(corner.map_point(box.x, box.y + box.h), (std::pair{0.0f, 1000.0f}));
}

TEST_F(MapPanels, HoveringNamesTheTileAndWhatStandsThere) {
  EXPECT_EQ(ui::map_view::hover_text(game, {30, 40}), "30, 40\nAda Reed");
  EXPECT_EQ(ui::map_view::hover_text(game, {31, 40}), "31, 40\nSand");
  // Off the map there is no tile to look up, so the coordinates stand alone.
  EXPECT_EQ(ui::map_view::hover_text(game, {-1, 400}), "-1, 400");
}

TEST_F(MapPanels, AClickInTheMapViewTakesTheMapThereAndLeavesIt) {
  PanelAccess::of(game).layout.map_view = MapView{};
  refresh();
  const auto draw = drawing(ui::map_view::draw);
  gui.click("map_view.picture", draw);
  EXPECT_FALSE(game.panels().layout.map_view);
  // The box is 1050 x 1166 points beside the toolbar and under the HUD: the area fits 5.25 points a
  // tile, and the click at the box's middle lands in the area's middle tile.
  EXPECT_EQ(centre(), (std::pair{100.5f, 50.5f}));
}

TEST_F(MapPanels, NTabAndEscapeOpenAndLeaveTheOverviewAndTheMapView) {
  // Each press starts from a copy of the idle input, so the key is down for a single call and does
  // not repeat in the next.
  const auto press = [&](Key key) {
    FrameInput in = input;
    in.keys_pressed.set(static_cast<size_t>(key));
    return handle_input(game, net.first, in);
  };
  press(Key::N);
  EXPECT_TRUE(game.panels().layout.overview);
  press(Key::Tab);
  EXPECT_TRUE(game.panels().layout.map_view);
  press(Key::Tab);
  EXPECT_FALSE(game.panels().layout.map_view);
  press(Key::Tab);
  EXPECT_EQ(press(Key::Escape), Escape::Closed);
  EXPECT_FALSE(game.panels().layout.map_view) << "Escape leaves the map view before anything else";
  EXPECT_TRUE(game.panels().layout.overview) << "the Map window is a window, not a mode";
  press(Key::N);
  EXPECT_FALSE(game.panels().layout.overview);
  // Opening and closing these views is the client's own affair, so the server hears nothing of it.
  EXPECT_TRUE(sent().empty());
}

TEST_F(MapPanels, TheToolbarsMapButtonOpensAndClosesTheMapWindow) {
  const auto draw = drawing(ui::toolbar::draw);
  gui.click("toolbar.tb:map", draw);
  EXPECT_TRUE(game.panels().layout.overview);
  gui.click("toolbar.tb:map", draw);
  EXPECT_FALSE(game.panels().layout.overview);
}

TEST_F(MapPanels, TheMapFollowsTheAreaInView) {
  PanelAccess::of(game).layout.overview = true;
  refresh();
  AreaCache b;
  b.map_width = 50;
  b.map_height = 30;
  b.grid.assign(30, std::vector<TileKind>(50, TileKind::Water));
  // Another size than the first area's, so a texture kept from that one would be seen at once.
  mirror(game).areas["b"] = std::move(b);
  mirror(game).active_area_id = "b";
  game.camera().centre_on("b", {1.0f, 1.0f});
  refresh();
  EXPECT_EQ(views.overview.image.area_id(), "b");
  const auto* texture = dynamic_cast<const test::FakeTexture*>(views.overview.texture.texture().get());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(std::pair(texture->w, texture->h), std::pair(50u, 30u));
  gui.click("overview.picture", drawing(ui::overview_window::draw));
  EXPECT_NEAR(game.interaction().camera.centre_of("b").first, 25.0f, 1e-3f);
  EXPECT_NEAR(game.interaction().camera.centre_of("b").second, 15.0f, 1e-3f);
  EXPECT_EQ(centre(), (std::pair{10.0f, 10.0f})) << "the area out of view keeps its camera";
}

TEST_F(MapPanels, WithoutAnAreaThereIsNoPicture) {
  PanelAccess::of(game).layout.overview = true;
  refresh();
  // Makes sure there was a picture first, or its absence below would show nothing.
  EXPECT_TRUE(views.overview.texture.texture());
  mirror(game).active_area_id.clear();
  refresh();
  EXPECT_FALSE(views.overview.texture.texture());
  gui.frame(drawing(ui::overview_window::draw));
  gui.frame(drawing(ui::overview_window::draw));
  EXPECT_FALSE(gui.has("overview.picture"));
}

}  // namespace
}  // namespace qm
