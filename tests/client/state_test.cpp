// The game state's lookups, selection and footprints; the entity table and the retired entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

#include "app/panel_access.hpp"
#include "fixtures.hpp"
#include "state/footprint.hpp"
#include "state/state.hpp"
#include "sync/mirror_access.hpp"

namespace qm {
namespace {

using test::area_with;
using test::entity;
using test::pawn;

TEST(FindEntity, ActiveAreaFirstThenOtherAreasByIdPreferringAMatchingPosition) {
  GameState g;
  mirror(g).areas["b"] = area_with({entity("e", "elsewhere", 0, 0)});
  mirror(g).areas["c"] = area_with({entity("e", "c", 1, 1)});
  mirror(g).areas["a"] = area_with({});
  mirror(g).active_area_id = "a";
  ASSERT_NE(g.find_entity("e"), nullptr);
  EXPECT_EQ(g.find_entity("e")->position->area, "c");

  // Without a matching position, the first area in id order wins.
  mirror(g).areas["c"].entities.set_position("e", Position{1, 1, "nowhere"});
  EXPECT_EQ(g.find_entity("e")->position->area, "elsewhere");

  mirror(g).areas["a"] = area_with({entity("e", "a", 5, 5)});
  EXPECT_EQ(g.find_entity("e")->position->area, "a");
  EXPECT_EQ(g.find_entity("missing"), nullptr);
}

TEST(SelectEntity, LogsChangesOnlyAndAsksForRecipesOfANewWorkshop) {
  GameState g;
  SerializedEntity bench = entity("w1", "a", 2, 2);
  bench.workshop = Workshop{"carpentry", 0, 0};
  mirror(g).areas["a"] = area_with({bench, entity("t1", "a", 3, 3)});
  mirror(g).active_area_id = "a";

  test::StderrCapture log;
  PanelAccess::of(g).info.tab = InfoTab::Work;
  EXPECT_EQ(g.select_entity("w1", TileCoord{3, 4}), (Requests{msg::GetRecipes{"w1"}}));
  EXPECT_EQ(g.panels().info.tab, InfoTab::Info);

  // The same selection again: no log, no request, and what was fetched for it stays.
  mirror(g).recipes = std::vector<RecipeInfo>{};
  mirror(g).portals = std::vector<PortalSummary>{};
  PanelAccess::of(g).info.portal_picker_open = true;
  PanelAccess::of(g).info.tab = InfoTab::Work;
  EXPECT_TRUE(g.select_entity("w1", std::nullopt).empty());
  EXPECT_TRUE(g.world().recipes.has_value());
  EXPECT_TRUE(g.world().portals.has_value());
  EXPECT_TRUE(g.panels().info.portal_picker_open);
  EXPECT_EQ(g.panels().info.tab, InfoTab::Work);

  // Another selection forgets it.
  EXPECT_TRUE(g.select_entity("t1", std::nullopt).empty());
  EXPECT_FALSE(g.world().recipes.has_value());
  EXPECT_FALSE(g.world().portals.has_value());
  EXPECT_FALSE(g.panels().info.portal_picker_open);
  EXPECT_TRUE(g.select_entity(std::nullopt, std::nullopt).empty());
  EXPECT_TRUE(g.select_entity(std::nullopt, std::nullopt).empty());
  EXPECT_TRUE(g.select_entity("quo\"te\\", TileCoord{-1, 0}).empty());
  EXPECT_EQ(log.text(),
            "[input] Selected: Some(\"w1\") at (3, 4)\n"
            "[input] Selected: Some(\"t1\")\n"
            "[input] Selected: None\n"
            "[input] Selected: Some(\"quo\\\"te\\\\\") at (-1, 0)\n");
}

TEST(SelectedPawn, OwnPawnAndVisiblePath) {
  test::App t;
  GameState& g = t.app.game;
  mirror(g).my_player_id = "me";
  SerializedEntity walker = pawn("p1", "a", 1, 1, "me");
  walker.move_path = MovePath{{AreaStep{"a", {{2, 1}}}}, 0, 0};
  mirror(g).areas["a"] = area_with({walker, pawn("p2", "a", 2, 2, "them"), pawn("p3", "b", 0, 0, "me")});
  mirror(g).active_area_id = "a";
  mirror(g).my_colonist_ids = {"p1", "p2", "p3"};

  const std::tuple<const char*, bool, bool> cases[] = {
      {"p1", true, true},    // own pawn with a path here
      {"p2", false, false},  // another player's pawn
      {"p3", true, false},   // own pawn standing in another area: no path shown here
  };
  for (const auto& [id, own, path] : cases) {
    (void)g.select_entity(id, std::nullopt);
    EXPECT_EQ(g.selected_is_own_pawn(), own) << id;
    EXPECT_EQ(g.selected_path_entity() != nullptr, path) << id;
  }
  mirror(g).my_colonist_ids = {"p3"};
  (void)g.select_entity("p1", std::nullopt);
  EXPECT_FALSE(g.selected_is_own_pawn());  // not in the server's list of own colonists
}

TEST(ColonistIds, OwnPawnsSortedWithoutDuplicates) {
  GameState g;
  mirror(g).my_player_id = "me";
  SerializedEntity not_a_pawn = entity("x", "a", 0, 0);
  not_a_pawn.owner_id = "me";
  mirror(g).set_colonist_ids_from_server({pawn("p2", "a", 0, 0, "me"), pawn("p1", "a", 0, 0, "me"),
                                          pawn("p2", "a", 0, 0, "me"), pawn("q", "a", 0, 0, "other"), not_a_pawn});
  EXPECT_EQ(g.world().my_colonist_ids, (std::vector<std::string>{"p1", "p2"}));
  mirror(g).set_colonist_ids_from_server({});
  EXPECT_TRUE(g.world().my_colonist_ids.empty());
}

TEST(FactionGoals, SortedByDefinitionThenArea) {
  GameState g;
  mirror(g).set_my_faction_goals({{"LogReserve", "b"}, {"FoodStockpile", "z"}, {"LogReserve", "a"}});
  EXPECT_EQ(g.world().my_faction_goals,
            (std::vector<FactionGoal>{{"FoodStockpile", "z"}, {"LogReserve", "a"}, {"LogReserve", "b"}}));
}

TEST(Footprint, ZoneThenSizeThenRenderEachAtLeastOne) {
  SerializedEntity e = entity("z", "a", 10, 20);
  e.zone = Zone{ZoneType::Haul, 0, 3, false};
  e.size = Size{5, 5};
  const auto covers = [&](std::string_view area, int32_t x, int32_t y) {
    const auto footprint = footprint_in(e, area);
    return footprint && footprint->contains({x, y});
  };
  const std::tuple<int32_t, int32_t, bool> zone_cases[] = {
      {10, 20, true}, {10, 22, true}, {11, 20, false}, {10, 23, false}, {9, 20, false}};
  for (const auto& [x, y, inside] : zone_cases) EXPECT_EQ(covers("a", x, y), inside) << x << "," << y;
  e.zone.reset();
  EXPECT_TRUE(covers("a", 14, 24));
  e.size.reset();
  e.render = Render{0, 0, 2, 1, 0};
  EXPECT_TRUE(covers("a", 11, 20));
  EXPECT_FALSE(covers("a", 10, 21));
  EXPECT_FALSE(covers("b", 10, 20));
  e.position.reset();
  EXPECT_EQ(footprint_in(e, "a"), std::nullopt);

  SerializedEntity edge = entity("far", "a", 2147483647, 0);
  edge.size = Size{4, 1};
  const auto far = footprint_in(edge, "a");
  ASSERT_TRUE(far);
  EXPECT_TRUE(far->contains({2147483647, 0}));
  EXPECT_FALSE(far->contains({-2147483647 - 1, 0}));
  EXPECT_TRUE(far->overlaps({2147483647, 0}, {2147483647, 0}));
  EXPECT_FALSE(far->overlaps({-2147483647 - 1, 0}, {2147483646, 0}));
}

TEST(EntitiesAt, ColonistsFirstThenTeleportersOrElseOthersByLayerAndRow) {
  GameState g;
  auto other = [](std::string id, int32_t y, uint32_t layer, uint32_t h) {
    SerializedEntity e = entity(std::move(id), "a", 4, y);
    e.render = Render{0, 0, 1, h, layer};
    return e;
  };
  mirror(g).areas["a"] =
      area_with({pawn("p2", "a", 4, 4, "x"), pawn("p1", "a", 4, 4, "y"), other("low", 4, 0, 1), other("tall", 3, 1, 2),
                 other("top", 4, 1, 1), other("b", 4, 1, 1), entity("elsewhere", "b", 4, 4)});
  mirror(g).active_area_id = "a";
  EXPECT_EQ(entities_at(g.world(), {4, 4}), (std::vector<std::string>{"p1", "p2", "b", "top", "tall", "low"}));

  SerializedEntity gate = entity("gate", "a", 4, 4);
  gate.teleporter = Teleporter{"b", 0, 0, "To b"};
  mirror(g).areas["a"].entities.put("gate", std::move(gate));
  EXPECT_EQ(entities_at(g.world(), {4, 4}), (std::vector<std::string>{"p1", "p2", "gate"}));
  EXPECT_TRUE(entities_at(g.world(), {0, 0}).empty());
  mirror(g).active_area_id = "none";
  EXPECT_TRUE(entities_at(g.world(), {4, 4}).empty());
}

TEST(AreaCache, TileAtNeverReadsOutsideAShortGrid) {
  AreaCache a;
  a.map_width = 4;
  a.map_height = 3;
  a.grid = {{TileKind::Sand, TileKind::Stone}, {}};  // two rows instead of three, short rows
  EXPECT_EQ(a.tile_at(1, 0), TileKind::Stone);
  const std::pair<int64_t, int64_t> missing[] = {{2, 0}, {0, 1}, {0, 2}, {-1, 0}, {0, -1}, {4, 0}, {0, 3}};
  for (const auto& [x, y] : missing) EXPECT_FALSE(a.tile_at(x, y).has_value()) << x << "," << y;
}

int32_t x_of(const SerializedEntity& e) { return e.position->x; }

// The table against a reference: same size, every entry found with its value, every other id absent,
// and iteration visiting each entry exactly once.
void expect_same(const EntityMap& m, const std::map<std::string, int32_t>& model, int ids) {
  ASSERT_EQ(m.size(), model.size());
  for (int i = 0; i < ids; ++i) {
    const std::string id = "e" + std::to_string(i);
    const auto it = m.find(id);
    const auto expected = model.find(id);
    ASSERT_EQ(it != m.end(), expected != model.end()) << id;
    if (it != m.end()) {
      EXPECT_EQ(x_of(it->second), expected->second) << id;
    }
  }
  std::vector<std::string> seen;
  for (const auto& [id, e] : m) seen.push_back(id);
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> expected;
  for (const auto& [id, x] : model) expected.push_back(id);
  EXPECT_EQ(seen, expected);
}

// Open addressing fails quietly: an erasure that breaks a probe run hides the entries behind it, a
// growth that misplaces one loses it. A long mix of every way in and out, checked against std::map.
TEST(EntityMap, AgreesWithAnOrderedMapThroughARandomMixOfInsertionsAndRemovals) {
  constexpr int kIds = 600;
  EntityMap m;
  std::map<std::string, int32_t> model;
  std::mt19937 rng(7);
  for (int32_t step = 0; step < 20000; ++step) {
    const std::string id = "e" + std::to_string(rng() % kIds);
    switch (rng() % 5) {
      case 0:
      case 1: {
        const EntityMap::NodePtr replaced = m.put(id, entity(id, "a", step, 0));
        const auto it = model.find(id);
        ASSERT_EQ(replaced != nullptr, it != model.end());
        if (replaced) {
          EXPECT_EQ(x_of(replaced->entry.second), it->second);
        }
        model[id] = step;
        break;
      }
      case 2: {
        const auto it = model.find(id);
        EXPECT_EQ(m.set_position(id, Position{step, 0, "a"}), it != model.end());
        if (it != model.end()) it->second = step;
        break;
      }
      default: {
        const EntityMap::NodePtr taken = m.extract(id);
        const auto it = model.find(id);
        ASSERT_EQ(taken != nullptr, it != model.end());
        if (taken) {
          EXPECT_EQ(taken->entry.first, id);
          EXPECT_EQ(x_of(taken->entry.second), it->second);
          model.erase(it);
        }
        break;
      }
    }
    if (step % 97 == 0) expect_same(m, model, kIds);
  }
  expect_same(m, model, kIds);
}

// The renderer keeps its drawing order from what the map reports: a change left out is a destroyed
// entity drawn or a moved one drawn where it was.
TEST(EntityMap, ReportsThePlacesOfEveryChangeOrThatItCannotList) {
  const auto four = [] {
    EntityMap m;
    for (const char* id : {"a", "b", "c", "d"}) m.put(id, entity(id, "x", 0, 0));
    return m;
  };
  const auto at_x = [](int32_t x) { return Position{x, 0, "x"}; };
  const struct {
    const char* what;
    std::function<void(EntityMap&)> change;
    std::optional<std::vector<size_t>> places;  // sorted; none: read every entry again
    bool new_identity;
  } cases[] = {
      {"put over an entry", [](EntityMap& m) { m.put("b", entity("b", "x", 1, 0)); }, {{1}}, false},
      {"put of a new id", [](EntityMap& m) { m.put("e", entity("e", "x", 1, 0)); }, {{4}}, false},
      {"extract: the last entry moves in", [](EntityMap& m) { m.extract("b"); }, {{1, 3}}, false},
      {"extract of the last entry", [](EntityMap& m) { m.extract("d"); }, {{3}}, false},
      {"extract of a missing id", [](EntityMap& m) { m.extract("z"); }, {{}}, false},
      {"set_position", [&](EntityMap& m) { m.set_position("c", at_x(5)); }, {{2}}, false},
      {"set_position of a missing id", [&](EntityMap& m) { m.set_position("z", at_x(5)); }, {{}}, false},
      {"reading",
       [](EntityMap& m) {
         for (const auto& [id, e] : m) (void)m.find(id);
       },
       {{}},
       false},
      {"more changes than worth listing",
       [](EntityMap& m) {
         for (int i = 0; i < 100; ++i) m.put("b", entity("b", "x", i, 0));
       },
       std::nullopt, false},
      {"clear", [](EntityMap& m) { m.clear(); }, std::nullopt, true},
      {"take_nodes", [](EntityMap& m) { (void)m.take_nodes(); }, std::nullopt, true},
      {"assignment", [&](EntityMap& m) { m = four(); }, std::nullopt, true},
  };
  for (const auto& c : cases) {
    EntityMap m = four();
    const EntityMap::Version seen = m.version();
    c.change(m);
    EXPECT_EQ(m.version().identity != seen.identity, c.new_identity) << c.what;
    const auto changes = m.changes_since(seen);
    ASSERT_EQ(changes.has_value(), c.places.has_value()) << c.what;
    if (!changes) continue;
    std::vector<size_t> places(changes->begin(), changes->end());
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    EXPECT_EQ(places, *c.places) << c.what;
    EXPECT_TRUE(m.changes_since(m.version())->empty()) << c.what;
  }
  // A moved map and what it leaves are both new to any reader, and so is a copy.
  EntityMap from = four();
  const EntityMap::Version before = from.version();
  const EntityMap to = std::move(from);
  EXPECT_FALSE(to.changes_since(before));
  EXPECT_FALSE(from.changes_since(before));
  EXPECT_FALSE(EntityMap(to).changes_since(to.version()));
  EXPECT_FALSE(to.changes_since(EntityMap::Version{}));
}

// Readers follow the map at their own pace, each from its own version, while the map drops what is no
// longer worth listing: a reader that rebuilds only the listed places (or everything when the map
// cannot list them) holds every entry as it is, wherever it is.
TEST(EntityMap, EachReaderFollowingTheListedChangesHoldsEveryEntryAsItIs) {
  struct Reader {
    int pace;  // reads after every `pace` changes at most
    EntityMap::Version seen;
    std::vector<std::pair<std::string, int32_t>> held;  // by place
    int listed = 0;
    int reread = 0;
    void read(const EntityMap& m) {
      const auto changes = m.changes_since(seen);
      held.resize(m.size());
      if (changes) {
        ++listed;
        for (const size_t p : *changes) {
          if (p < m.size()) held[p] = {m.entry_at(p).first, x_of(m.entry_at(p).second)};
        }
      } else {
        ++reread;
        for (size_t p = 0; p < m.size(); ++p) held[p] = {m.entry_at(p).first, x_of(m.entry_at(p).second)};
      }
      seen = m.version();
    }
  };
  Reader readers[] = {{1, {}, {}}, {40, {}, {}}, {400, {}, {}}};
  EntityMap m;
  std::mt19937 rng(11);
  for (int32_t step = 0; step < 20000; ++step) {
    const std::string id = "e" + std::to_string(rng() % 300);
    switch (rng() % 3) {
      case 0: m.put(id, entity(id, "a", step, 0)); break;
      case 1: m.set_position(id, Position{step, 0, "a"}); break;
      default: m.extract(id); break;
    }
    for (Reader& r : readers) {
      if (rng() % static_cast<uint32_t>(r.pace) != 0) continue;
      r.read(m);
      ASSERT_EQ(r.held.size(), m.size());
      for (size_t p = 0; p < m.size(); ++p) {
        ASSERT_EQ(r.held[p], (std::pair{m.entry_at(p).first, x_of(m.entry_at(p).second)}))
            << "step " << step << ", place " << p << ", a reader of pace " << r.pace;
      }
    }
  }
  // Each way of reading was taken: the lists, and reading again past what is worth listing.
  for (const Reader& r : readers) EXPECT_GT(r.listed, 0) << r.pace;
  EXPECT_EQ(readers[0].reread, 1);  // its first read
  EXPECT_GT(readers[2].reread, 1);
}

TEST(EntityMap, EntitiesStayPutWhileOthersComeAndGoAndIterationFollowsInsertion) {
  EntityMap m;
  for (const char* id : {"a", "b", "c", "d"}) m.put(id, entity(id, "x", 0, 0));
  const SerializedEntity* a = &m.at("a");
  m.extract("b");  // the last entry takes its place
  std::vector<std::string> order;
  for (const auto& [id, e] : m) order.push_back(id);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "c"}));

  for (int i = 0; i < 1000; ++i) m.put("e" + std::to_string(i), entity("e", "x", i, 0));  // the table grows
  std::vector<std::string> even;
  for (const auto& [id, e] : m) {
    if (id != "a" && x_of(e) % 2 == 0) even.push_back(id);
  }
  for (const std::string& id : even) m.extract(id);
  EXPECT_EQ(&m.at("a"), a);
  EXPECT_EQ(m.size(), 1u + 500u);  // "a" and the odd ones: "d" and "c" had x 0
  EXPECT_FALSE(m.contains("e998"));
  EXPECT_TRUE(m.contains("e999"));
}

TEST(EntityMap, CopiesAreDeepAndMovesLeaveAnEmptyUsableMap) {
  EntityMap m;
  m.put("a", entity("a", "x", 1, 1));
  EntityMap copy = m;
  m.set_position("a", Position{5, 1, "x"});
  EXPECT_EQ(x_of(copy.at("a")), 1);
  EntityMap moved = std::move(m);
  EXPECT_TRUE(m.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty by contract
  EXPECT_FALSE(m.contains("a"));
  m.put("b", entity("b", "x", 2, 2));
  EXPECT_EQ(x_of(m.at("b")), 2);
  EXPECT_EQ(x_of(moved.at("a")), 5);
  EXPECT_THROW((void)moved.at("b"), std::out_of_range);
}

EntityMap map_of(std::vector<std::string> ids) {
  EntityMap m;
  for (auto& id : ids) m.put(id, entity(id, "x", 0, 0));
  return m;
}

EntityMap::NodePtr single(std::string id) {
  EntityMap m;
  m.put(id, entity(id, "x", 0, 0));
  return m.extract(id);
}

// The order in which release frees retired entities: oldest first, maps and singles in one order.
std::vector<std::string> release_one_by_one(RetiredEntities& r) {
  std::vector<std::string> order;
  while (r.size() > 0) {
    order.emplace_back(r.oldest());
    r.release(1);
  }
  return order;
}

TEST(RetiredEntities, FreedOldestFirstAcrossSinglesAndMapsAndPartlyFreedMaps) {
  RetiredEntities r;
  r.add(map_of({"a1", "a2", "a3"}));
  r.add(single("s1"));
  r.add(single("s2"));
  r.add(map_of({"b1", "b2"}));
  r.add(single("s3"));
  r.release(2);  // part of the first map
  EXPECT_EQ(r.size(), 6u);
  EXPECT_EQ(r.oldest(), "a3");
  r.release(2);  // the rest of it and a single
  r.add(single("s4"));
  r.add(map_of({}));
  r.add(EntityMap::NodePtr{});
  EXPECT_EQ(release_one_by_one(r), (std::vector<std::string>{"s2", "b1", "b2", "s3", "s4"}));
  EXPECT_EQ(r.oldest(), "");
  r.release(10);  // nothing held: nothing to do
}

// A frame frees its budget and as many again as deltas retired since the last release, oldest first,
// so a snapshot's leftovers still go a budget at a time while the singles never pile up.
TEST(RetiredEntities, AFramesShareKeepsPaceWithWhatDeltasRetired) {
  RetiredEntities r;
  r.add(map_of({"a1", "a2", "a3", "a4", "a5", "a6"}));
  r.add(single("s1"));
  r.add(single("s2"));
  r.release_frame(1);  // 1 + the 2 singles
  EXPECT_EQ(r.size(), 5u);
  EXPECT_EQ(r.oldest(), "a4");
  r.release_frame(1);  // no singles since: the budget alone
  EXPECT_EQ(r.oldest(), "a5");
  r.add(single("s3"));
  r.release_frame(0);
  EXPECT_EQ(r.oldest(), "a6");
  EXPECT_EQ(r.size(), 4u);
}

TEST(RetiredEntities, PastTheBoundTheOldestGoAtOnce) {
  RetiredEntities r;
  r.add(single("old"));
  std::vector<std::string> ids;
  for (size_t i = 0; i < RetiredEntities::kMaxHeld; ++i) ids.push_back(std::to_string(i));
  r.add(map_of(ids));
  r.add(single("new"));
  r.release(1);  // two over the bound: the budget of one does not hold them back
  EXPECT_EQ(r.size(), RetiredEntities::kMaxHeld);
  EXPECT_EQ(r.oldest(), "1");
}

}  // namespace
}  // namespace qm
