// Realistic server messages for benchmarks.
#include "fixtures.hpp"

#include "shared/interior_layout.hpp"

namespace qm::bench {
namespace {

// Shared by every position, path step, snapshot and update built here, so that an update's area id
// matches the snapshot it applies to.
constexpr const char* kArea = "area-7f3a9c21";

// The offset keeps the numeric part six digits long for n below 900000, so ids of one kind have
// equal length: id_of("tree", 450) gives "tree-100450". Uniqueness comes from the kind and n
// together.
std::string id_of(const char* kind, uint32_t n) { return std::string(kind) + "-" + std::to_string(100000 + n); }

// Lays n out row by row on a square map and wraps past the last row, so both coordinates stay
// below width. With width 256, n = 300 gives x = 44, y = 1. Width must not be zero.
Position position_of(uint32_t n, uint32_t width) {
  return {static_cast<int32_t>(n % width), static_cast<int32_t>((n / width) % width), kArea};
}

}  // namespace

SerializedEntity make_tree(uint32_t n, uint32_t width) {
  SerializedEntity e;
  e.id = id_of("tree", n);
  // The odd factor gives each n below 65536 its own tile at width 256. Other kinds use different
  // factors and offsets, but nothing stops two kinds from sharing a tile.
  e.position = position_of(n * 7, width);
  e.render = Render{4, 1, 1, 1, 1};
  e.blocking = true;
  e.entity_type = EntityType("tree_oak");
  e.choppable = Choppable{120};
  // Growth runs from 0 to 74.25 and so stays under 100, while the third value cycles through 0, 1
  // and 2. For n = 256 they are 42 and 1.
  e.growable = Growable{0.75 * (n % 100), 100.0, n % 3, 3};
  e.growth_sprites = GrowthSprites{{{5, 1}, {6, 1}, {4, 1}}};
  if (n % 9 == 0) e.designated = Designated{DesignationKind::Chop, "player-ada"};
  return e;
}

SerializedEntity make_item_stack(uint32_t n, uint32_t width) {
  SerializedEntity e;
  e.id = id_of("item", n);
  e.position = position_of(n * 13 + 5, width);
  e.render = Render{16, 1, 1, 1, 1};
  e.entity_type = EntityType(n % 2 ? "log" : "stone_block");
  // The count stays within 1 to 30, so a stack is neither empty nor above the 30 beside it.
  e.item_stack = ItemStack{1 + n % 30, 30};
  e.haulable = true;
  return e;
}

SerializedEntity make_colonist(uint32_t n) {
  SerializedEntity e;
  e.id = id_of("pawn", n);
  // Takes no map width: coordinates can reach 96 and 88, so large n needs a map at least 97 by 89.
  // make_area_state passes only 0 to 2.
  e.position = Position{static_cast<int32_t>(n % 97), static_cast<int32_t>(n % 89), kArea};
  e.render = Render{10 + n % 5, 1 + n % 7, 1, 1, 2};
  e.name = Name{"Rowan Beaucart", "Rowan", "Beaucart"};
  e.pawn = Pawn{0.82, "Chopping tree-100450"};
  e.owner_id = "player-ada";
  e.hunger = Hunger{34.5, 100.0};
  e.tiredness = Tiredness{12.0, 100.0};
  e.mood = Mood{0.6};
  e.vitality = Vitality{95.0, 100.0};
  e.inventory = Inventory{{"item-100001", "item-100002"}, 4};
  e.work_preferences = WorkPreferences{{{"Harvest", 2}, {"Chop", 3}, {"Mine", 1}, {"Haul", 2},
                                        {"Construction", 1}, {"Growing", 0}, {"Craft", 2}}};
  e.skills = Skills{{{"Harvest", 120}, {"Chop", 950}, {"Mine", 40}, {"Haul", 300},
                     {"Construction", 75}, {"Growing", 0}, {"Craft", 210}}};
  // The path is fixed and does not depend on the position set above.
  e.move_path = MovePath{{AreaStep{kArea, {{1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}}}}, 0, 2};
  e.combat_disposition = CombatDisposition::Brave;
  return e;
}

namespace {

SerializedEntity make_rock(uint32_t n, uint32_t width) {
  SerializedEntity e;
  e.id = id_of("rock", n);
  e.position = position_of(n * 31 + 3, width);
  e.render = Render{7, 2, 1, 1, 1};
  e.blocking = true;
  e.entity_type = EntityType("rock");
  e.mineable = Mineable{200};
  return e;
}

SerializedEntity make_bush(uint32_t n, uint32_t width) {
  SerializedEntity e;
  e.id = id_of("bush", n);
  e.position = position_of(n * 17 + 11, width);
  e.render = Render{4, 2, 1, 1, 1};
  e.entity_type = EntityType("berry_bush");
  e.harvestable = Harvestable{n % 2 == 0, 40};
  e.growable = Growable{50.0, 100.0, 1, 2};
  return e;
}

SerializedEntity make_building(uint32_t n, uint32_t width) {
  SerializedEntity e;
  e.id = id_of("building", n);
  e.position = position_of(n * 101 + 17, width);
  e.render = Render{16, 8, 2, 2, 1};
  e.size = Size{2, 2};
  e.blocking = true;
  e.owner_id = "player-ada";
  e.entity_type = EntityType("hut");
  e.buildable = Buildable{{{EntityType("log"), 12}, {EntityType("stone_block"), 4}}, 300.0, true, {{1, 1}}, {{8, 10}},
                          std::nullopt, false};
  // A building carries either construction progress or a finished interior, not both. In
  // make_area_state, building 39 is under construction and building 19 has a layout.
  if (n % 3 == 0) {
    e.under_construction = UnderConstruction{120.0, {{EntityType("log"), 4}}};
  } else {
    e.interior_layout = default_interior_layout(8, 10);
  }
  return e;
}

}  // namespace

// Nothing here is random, so equal arguments give equal contents. Entities are placed without
// looking at the terrain. Side must be nonzero once more than three entities are asked for,
// because the positions divide by it.
msg::AreaState make_area_state(uint32_t side, uint32_t entities) {
  msg::AreaState a;
  a.area_id = kArea;
  a.map_width = side;
  a.map_height = side;
  a.map_display_name = "Île-Moraine";
  a.map_owner_id = "player-ada";
  a.world_tick = 123456;
  a.grid.assign(side, std::vector<TileKind>(side, TileKind::Grass));
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      // Distance to the nearest border; x and y stay below side, so the unsigned subtractions
      // cannot wrap. On a side of 256, tile (250, 100) has edge 5 and becomes water.
      const uint32_t edge = std::min({x, y, side - 1 - x, side - 1 - y});
      // The order decides overlaps: water and sand cut off the path at the shore, and stone
      // interrupts it. At (24, 128) on a side of 256, 168 + 384 = 552 is a multiple of 23, so that
      // path tile is stone.
      a.grid[y][x] = edge < 6 ? TileKind::Water : edge < 9 ? TileKind::Sand : (x * 7 + y * 3) % 23 == 0 ? TileKind::Stone
                                                                       : y == side / 2                    ? TileKind::DirtPath
                                                                                                          : TileKind::Grass;
    }
  }
  a.entities.reserve(entities);
  for (uint32_t i = 0; i < entities; ++i) {
    const uint32_t kind = i % 20;
    // Tested before kind, so the first three entities are colonists whatever the total. The flood
    // benchmark relies on this: it takes its marker id from an update of one entity and looks for
    // it in larger ones. After that, each twenty indices hold nine trees, three rocks, three
    // bushes, four item stacks and one building.
    if (i < 3) a.entities.push_back(make_colonist(i));
    else if (kind < 9) a.entities.push_back(make_tree(i, side));
    else if (kind < 12) a.entities.push_back(make_rock(i, side));
    else if (kind < 15) a.entities.push_back(make_bush(i, side));
    else if (kind < 19) a.entities.push_back(make_item_stack(i, side));
    else a.entities.push_back(make_building(i, side));
  }
  return a;
}

msg::StateUpdate make_full_update(uint32_t count) {
  // Going through make_area_state gives the same ids in the same order as a snapshot of equal
  // count, so these deltas replace entities that a client already holds. It also builds the whole
  // 256 by 256 grid, a cost to keep out of timed loops.
  const msg::AreaState area = make_area_state(256, count);
  msg::StateUpdate u;
  u.area_id = area.area_id;
  for (const auto& e : area.entities) u.events.push_back({e.id, delta::Full{e}});
  return u;
}

msg::StateUpdate make_position_update(uint32_t count) {
  msg::StateUpdate u;
  u.area_id = kArea;
  for (uint32_t i = 0; i < count; ++i) {
    // Every id is a tree's, though make_area_state uses other kinds at some of these indices. The
    // factor 3 instead of make_tree's 7 moves most trees: tree 1 goes from (7, 0) to (3, 0).
    u.events.push_back({id_of("tree", i), delta::Position{position_of(i * 3, 256)}});
  }
  return u;
}

std::vector<ClientMessage> every_client_message() {
  const std::string e = "pawn-100001";
  const std::string a = kArea;
  InteriorLayout layout = default_interior_layout(8, 10);
  layout.walls[0].assign(8, true);
  // Kept by hand: nothing ties this list to the variant type, so a new message is not benchmarked
  // until it is added here. Adding one also changes the mix behind the encoding throughput.
  return {
      msg::Connect{"Ada"},
      msg::Ping{},
      msg::SubscribeToArea{a},
      msg::UnsubscribeFromArea{a},
      msg::FetchAreaState{a},
      msg::Move{e, 120, -4, a},
      msg::CheckPlayer{},
      msg::InitializeNewPlayer{"Île-Moraine", {{"Rowan", "Beaucart", 10, 1}, {"Sage", "Joliot", 11, 2}, {"Ash", "Trenoux", 12, 3}}},
      msg::GoToArea{a},
      msg::CreateDesignation{"tree-100450", "Chop"},
      msg::TagLeisure{"item-100002", 0.75},
      msg::UntagLeisure{"item-100002"},
      msg::CreateZone{a, 10, 12, 6, 4, ZoneType::Stockpile, false},
      msg::CreateConstruction{a, "hut", 40, 41, layout},
      msg::CancelConstruction{"building-100019"},
      msg::CreatePlanting{a, "wheat", 30, 31},
      msg::CancelPlanting{"plant-100001"},
      msg::GetBuildables{},
      msg::GetPlantables{},
      msg::GetMyColonists{},
      msg::QueueRecipe{"building-100039", "planks"},
      msg::GetRecipes{"building-100039"},
      msg::SetWorkPreferences{e, {{"Harvest", 2}, {"Chop", 3}, {"Mine", 1}, {"Haul", 2}}},
      msg::UpdateWorkshopRadius{"building-100039", 12},
      msg::RemoveZone{"zone-100001"},
      msg::DebugSpawnGoblin{a, 5, 6},
      msg::DebugSpawnFaction{"goblins", 4},
      msg::AddFactionGoal{"LogReserve", a},
      msg::GetMyFactionGoals{},
      msg::RemoveFactionGoal{"LogReserve", a},
      msg::ListAvailablePortals{},
      msg::OfferPortalLink{"portal-1", "portal-2"},
      msg::CancelPortalOffer{"portal-1"},
      msg::AcceptPortalLink{"portal-1", "portal-2"},
      msg::RejectPortalLink{"portal-1", "portal-2"},
      msg::BreakPortalLink{"portal-1"},
      msg::SetPortalOpen{"portal-1", true},
      msg::GetDebugWorldMeta{},
      msg::SaveGame{},
      msg::RenameOwnedMap{a, "Havre-Lointain"},
      msg::ResumeSuspendedWork{"building-100019"},
  };
}

}  // namespace qm::bench
