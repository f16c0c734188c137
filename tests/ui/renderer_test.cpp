// Drawing the world through a recording painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "renderer.hpp"
#include "support.hpp"

namespace qm {
namespace {

struct World : ::testing::Test {
  test::FakeTextures textures;
  SpriteSheet sheet = test::patterned_sheet(textures);
  GameState game;
  test::RecordingPainter painter;

  World() {
    AreaCache a;
    a.map_width = a.map_height = 10;
    a.grid.assign(10, std::vector<TileKind>(10, TileKind::Sand));
    a.camera = {5.0f, 5.0f};
    game.areas["a"] = std::move(a);
    game.active_area_id = "a";
  }
  SerializedEntity& add(std::string id, int32_t x, int32_t y, Render render) {
    SerializedEntity e;
    e.id = id;
    e.position = Position{x, y, "a"};
    e.render = render;
    return game.areas["a"].entities[id] = e;
  }
  void draw(Vec2f mouse = {-100.0f, -100.0f}) { draw_world(painter, game, sheet, {1200.0f, 1200.0f}, mouse); }
};

TEST_F(World, TheMapIsCentredOnTheCameraAndGridLinesNeedZoomFour) {
  draw();
  const auto tiles = painter.of(test::Drawn::Image);
  ASSERT_EQ(tiles.size(), 100u);
  EXPECT_EQ(tiles[55].rect, (RectF{600.0f, 600.0f, 24.0f, 24.0f}));  // tile (5, 5) at the window centre
  EXPECT_EQ(tiles[55].source, (RectF{8.0f, 24.0f, 8.0f, 8.0f}));     // sand
  EXPECT_TRUE(painter.of(test::Drawn::Line).empty());
  game.zoom = 4.0f;
  painter.calls.clear();
  draw();
  EXPECT_EQ(painter.of(test::Drawn::Line).size(), 22u);  // 11 rows and 11 columns of edges
}

TEST_F(World, GrassIsNotDrawnAndAShortGridIsNeverReadPastItsEnd) {
  auto& a = game.areas["a"];
  a.grid[0][0] = TileKind::Grass;
  a.grid.resize(3);
  a.grid[1].resize(4);
  draw();
  EXPECT_EQ(painter.of(test::Drawn::Image).size(), 9u + 4u + 10u);
}

TEST_F(World, EntitiesAreOrderedByLayerThenRowAndMarked) {
  add("pawn", 2, 1, {10, 1, 1, 1, 2});
  SerializedEntity& hut = add("hut", 4, 6, {16, 8, 3, 2, 1});
  hut.under_construction = UnderConstruction{0.0, {}};
  hut.buildable = Buildable{{}, 0.0, false, {}, {}, {}, false};
  hut.designated = Designated{DesignationKind::Chop, "me"};
  game.selected_entity_id = "hut";
  SerializedEntity& logs = add("logs", 3, 3, {16, 1, 1, 1, 1});
  logs.item_stack = ItemStack{2, 30};
  game.areas["a"].grid.clear();  // only entities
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
    game.areas["a"].entities.clear();
    game.areas["a"].grid.clear();
    for (uint32_t i = 0; i < 60; ++i)
      add("e" + std::to_string(i), int32_t(i % 7), int32_t(i % 3), {i, 0, 1, 1, layers[i % layers.size()]});
    std::vector<const SerializedEntity*> expected;
    for (const auto& [id, e] : game.areas["a"].entities) expected.push_back(&e);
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
  game.areas["a"].grid.clear();
  game.input_mode = mode::PlaceBuilding{"hut", std::nullopt};
  game.placement_hover = TileCoord{1, 2};
  draw();
  const auto sprites = painter.of(test::Drawn::Image);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].source, (RectF{224, 16, 8, 8}));
  EXPECT_EQ(sprites[0].rect, (RectF{504, 528, 24, 24}));
}

TEST_F(World, ThePathShowsOnlyStepsInThisAreaFromTheCurrentOne) {
  game.areas["a"].grid.clear();
  SerializedEntity& pawn = add("p", 1, 1, {10, 1, 1, 1, 2});
  pawn.pawn = Pawn{1.0, ""};
  pawn.move_path = MovePath{{AreaStep{"a", {{1, 2}}}, AreaStep{"a", {{2, 2}, {3, 2}}}, AreaStep{"b", {{9, 9}}}}, 0, 5};
  game.selected_entity_id = "p";
  draw();
  // step_idx beyond the first segment: the path starts with the next segment.
  const auto lines = painter.of(test::Drawn::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].thickness, 3.0f);
  EXPECT_EQ(lines[0].rect, (RectF{516, 516, 540, 540}));  // from the pawn's centre to (2, 2)'s
  pawn.move_path->seg_idx = 2;
  painter.calls.clear();
  draw();
  EXPECT_TRUE(painter.of(test::Drawn::Line).empty());
}

TEST_F(World, LabelsSitCentredAboveWhatTheyName) {
  draw_label(painter, "Ash", {0, 0, 0, 140}, 100.0f, 200.0f, 24.0f, 24.0f);
  // size 10.8 measured as 10: 3 characters of 5 points, 10 high.
  ASSERT_EQ(painter.calls.size(), 2u);
  EXPECT_EQ(painter.calls[0].rect, (RectF{102.5f, 187.0f, 19.0f, 12.0f}));
  EXPECT_EQ(painter.calls[1].rect.x, 104.5f);
  EXPECT_EQ(painter.calls[1].rect.y, 198.0f);
}

TEST(ScreenMapping, TilesLeftOfTheOriginAreNegativeAndHugeValuesSaturate) {
  GameState g;
  const ScreenMapping m = ScreenMapping::of(g, {1200.0f, 1200.0f});
  EXPECT_EQ(m.tile_at({590.0f, 600.0f}), (TileCoord{-1, 0}));
  EXPECT_EQ(saturate_to_i32(3e9f), 2147483647);
  EXPECT_EQ(saturate_to_i32(-3e9f), -2147483647 - 1);
  EXPECT_EQ(saturate_to_i32(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace qm
