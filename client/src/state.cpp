// The game state's functions, the name tables and the rolls.
#include "state.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>

#include <fmt/format.h>

#include "log.hpp"

namespace qm {

// Answers questions about the cached areas and their entities, moves the selection and the zone
// and bulk tools from state to state, and rolls names, looks and title cells from constant tables.
// Most lookups start from active_area() and give null or an empty result when that area is not
// cached; find_entity then goes on to the other areas. select_entity stores the id that
// selected_is_own_pawn and selected_path_entity later test against the cache. The ownership test
// also needs the sorted list built by set_colonist_ids_from_server. The rolls draw from the
// caller's Pcg32, so the order of draws decides their results.
const std::array<std::string_view, 223> kFirstNames{
    "Ash", "Rowan", "Sage", "Quinn", "Avery", "Emery", "Ellis", "Blake", "Jordan", "Casey", "Morgan",
    "Taylor", "Sky", "Riley", "Adrian", "Devon", "Harper", "Phoenix", "River", "Micah", "Jules", "Lane",
    "Dakota", "Indigo", "Reese", "Spencer", "Shiloh", "Sydney", "Marlow", "Arden", "Blair", "Lennox", "Cam",
    "Drew", "Caden", "Finley", "Justice", "Lee", "Rowan", "Tatum", "Ellis", "Avery", "Zephyr", "Remy",
    "Jesse", "Salem", "Oak", "Teagan", "Gray", "Sterling", "Kit", "Wren", "Aspen", "Jules", "Arden", "Sage",
    "Quinn", "Lior", "Blaine", "Paris", "Ellis", "Darcy", "Tobi", "Ira", "Lake", "Indigo", "Bailey", "Hollis",
    "River", "Sloane", "Jude", "Winter", "August", "Kieran", "Remi", "Fallon", "Devon", "Lior", "Cove",
    "Rowan", "Emery", "Lyric", "Phoenix", "Aspen", "Riley", "Maris", "Blaise", "Shai", "Noa", "Fin", "Rain",
    "Riven", "Onyx", "True", "Kestrel", "Vega", "Lux", "Ember", "Elan", "Cedar", "Aveline", "Clervin",
    "Mérose", "Jasvel", "Alouet", "Fabriceau", "Raimondine", "Lorive", "Désalin", "Marcelineau", "Joivette",
    "Laucien", "Esmoré", "Théolène", "Brisette", "Carivon", "Jonivère", "Véranne", "Florianeau", "Nicaule",
    "Sévien", "Claurette", "Dauvric", "Jolivette", "Franquelin", "Aubéra", "Célorine", "Réaline", "Ludivelle",
    "Thivon", "Amarelle", "Graviel", "Léonnais", "Rochanne", "Berthelot", "Florivan", "Carielle", "Manivon",
    "Alphéric", "Nivelle", "Joivine", "Valthier", "Rénol", "Philaurie", "Aimose", "Calixelle", "Maviane",
    "Stéphor", "Launette", "Chariveau", "Élvine", "Montrelle", "Gaubric", "Lérissa", "Nauvette", "Bérenval",
    "Sévianne", "Corivon", "Trésille", "Domaric", "Vauvine", "Josquinel", "Alvernée", "Cléviane", "Dufrane",
    "Rouselle", "Flaurine", "Jovence", "Marisette", "Thauvric", "Livandré", "Blandivon", "Aurélisse",
    "Véronnel", "Théodel", "Alphorien", "Niclaure", "Josivon", "Mavilette", "Réalon", "Plassine", "Avrelot",
    "Domélie", "Claurisse", "Philéon", "Bernicel", "Jéranise", "Gauvric", "Elvais", "Rémaric", "Mélovin",
    "Althenne", "Jordalise", "Malorine", "Luthien", "Carlenne", "Jonelise", "Brisianne", "Thibérine",
    "Calivon", "Florianne", "Josquelle", "Rémilan", "Aubrienne", "Nicolaï", "Marvette", "Laurivel",
    "Séraphielle", "Gabreon", "Florevel", "Tresanne", "Nicovelle", "Aubérion", "Marivonne", "Cléoline",
    "Josceline", "Rémiville", "Florianis", "Bélisonne", "Marcivelle", "Thauvion", "Célestaux", "Jorivaine",
};

// The declared size has to follow the list: with too few entries the array is filled up with empty
// names that a roll could pick, and with too many it does not compile.
const std::array<std::string_view, 123> kLastNames{
    "Beaucart", "Larivoix", "Trenoux", "Fougereau", "Dumarchais", "Chaveneau", "Bressac", "Gauvierre",
    "Lafloque", "Duvalier", "Montreuil", "Charbois", "Perisseau", "Dubrisse", "Favreau", "Chalouette",
    "Lamagnon", "Belriche", "Vandremont", "Corbelette", "Saint-Lavoix", "Brifleur", "Lavolette", "Tremagne",
    "Fontireau", "Boismagnon", "Clairvigne", "Mersault", "Laperron", "Dugravet", "Vallandais", "Mariveau",
    "Bourliac", "Desorieux", "Vautremont", "Lacrochet", "Cassevert", "Joliot", "Proulain", "Mansette",
    "Lafrayelle", "Durameau", "Garniveau", "Bouvrain", "Delouvre", "Maisonne", "Pelavoix", "Clauvierre",
    "Rochevert", "Fremonté", "Saint-Berlay", "Trochefort", "Lavarcelle", "Carouet", "Mirevoix", "Beaufortin",
    "Donrivage", "Plassonnet", "Challouet", "Lascarmont", "Jouveneau", "Mourivelle", "Tourvigne", "Carmiche",
    "Favière", "Montenais", "Laquelin", "Rivassac", "Portiveau", "Griveau", "Saint-Baloy", "Bontrielle",
    "Ferrivaux", "Deloquet", "Meriveau", "Fontlance", "Lavirret", "Brisavelle", "Rainsault", "Javremont",
    "Parlinet", "Couvertin", "Donvelle", "Malseray", "Lancrisse", "Plaisiveau", "Brisonnet", "Villarnoux",
    "Charabert", "Dufonsec", "Lafrevois", "Moulianne", "Prouchard", "Valtrisse", "Cortemagne", "Durivolet",
    "Chanteroux", "Roisbel", "Belrivaux", "Saint-Lorion", "Lafontesse", "Dumarvaix", "Monteclaire",
    "Chauvrisset", "Bellemont", "Laviolaix", "Boucharvelle", "Tremblanchet", "Joliclaude", "Desjarvelle",
    "Champagnais", "Villemarceau", "Couturivon", "Lafortisse", "Beausolaine", "Saint-Pierrault",
    "Gaudrivelle", "Pelletimont", "Monteclavier", "Beaurivette", "Saint-Morgault", "Delamarcel",
    "Fontebresse",
};

const std::array<std::string_view, 50> kIslandNames{
    "Brumeveil", "Lac-Serein", "Île-Moraine", "Rocheclaire", "Baie-Dormante", "Val-Couronne", "Fleurival",
    "Mont-Brisant", "Criquelune", "Havresombre", "Anse-Céleste", "Pointe-Érable", "Cap-Luisant", "Griselac",
    "Dormevaux", "Bois-Paisible", "Clairerive", "Île-Sauverne", "Porteclaire", "Val-Brumeux", "Anse-Dorée",
    "Roche-Vaillante", "Île-Velouise", "Belvédère", "Chantebrume", "Havre-Lointain", "Crique-Ardente",
    "Mont-Sérénol", "Lac-Oubli", "Île-Cendrine", "Pointe-Sauvage", "Baie-Fleurie", "Cap-Brumaire",
    "Val-Ancien", "Roche-Silence", "Île-Tonnerre", "Anse-Pâloise", "Bois-Marée", "Clairebrume",
    "Havre-Roselin", "Crique-Mousse", "Mont-Veilleur", "Lac-Émbraise", "Île-Mésange", "Pointe-Givrée",
    "Baie-Chardon", "Cap-Errant", "Val-Fontaine", "Roche-Marin", "Île-Boréale",
};

// The entries are all different, and roll_title_splash relies on that to show six different cells.
// The outer pair of braces is the std::array, the next its inner array, and then each Cell has its
// own.
const std::array<Cell, 19> kTitleSplashCells{{{4, 1},
                                              {4, 2},
                                              {7, 2},
                                              {10, 1},
                                              {14, 2},
                                              {19, 1},
                                              {16, 1},
                                              {16, 2},
                                              {17, 1},
                                              {16, 3},
                                              {24, 1},
                                              {29, 1},
                                              {10, 20},
                                              {7, 4},
                                              {22, 3},
                                              {26, 3},
                                              {28, 1},
                                              {1, 2},
                                              {1, 3}}};

uint64_t Pcg32::seed_from_wall_clock(int64_t seconds, uint32_t nanoseconds) {
  // The bits of the double are kept, not its value: 1 s and 500000000 ns make 1.5, which gives
  // 0x3FF8000000000000. For seconds around 1.7 billion neighbouring doubles lie about 238 ns
  // apart, so times closer than that can give the same seed.
  return std::bit_cast<uint64_t>(static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9);
}

// ---- areas ---------------------------------------------------------------------------------------

std::optional<TileKind> AreaCache::tile_at(int64_t x, int64_t y) const {
  // Negative coordinates have to be refused before the casts below, which would turn them into
  // huge indexes.
  if (x < 0 || y < 0 || x >= map_width || y >= map_height) return std::nullopt;
  const auto row = static_cast<size_t>(y);
  const auto column = static_cast<size_t>(x);
  // The rows are checked as well as the map's size, because `grid` may hold fewer rows, or shorter
  // ones, than map_width and map_height announce.
  if (row >= grid.size() || column >= grid[row].size()) return std::nullopt;
  return grid[row][column];
}

void RetiredEntities::add(Map&& entities) {
  // Counted before the move, which leaves the source's size unspecified. `held_` is the number of
  // entities in all the maps plus the singles, and release() depends on that sum being exact.
  held_ += entities.size();
  if (!entities.empty()) maps_.push_back(std::move(entities));
}

void RetiredEntities::add(SerializedEntity&& entity) {
  singles_.push_back(std::move(entity));
  ++held_;
}

void RetiredEntities::release(size_t budget) {
  // Frees at least what exceeds kMaxHeld, however small the budget: 50 entities over the limit
  // with a budget of 10 frees 50. The cap at `held_` makes sure the loop below runs out of budget
  // before it runs out of maps, so front() always has a map to return.
  budget = std::min(std::max(budget, held_ > kMaxHeld ? held_ - kMaxHeld : 0), held_);
  held_ -= budget;
  // Singles go first, from the front, which is the order they were added in; the maps get what is
  // left of the budget.
  const size_t from_singles = std::min(budget, singles_.size());
  singles_.erase(singles_.begin(), singles_.begin() + static_cast<std::ptrdiff_t>(from_singles));
  budget -= from_singles;
  while (budget > 0) {
    Map& oldest = maps_.front();
    // A map that fits the budget is dropped whole, a larger one loses only as many entries as
    // remain. With maps of 3 and 5 entities and a budget of 6, the first goes and the second keeps
    // 2.
    if (oldest.size() <= budget) {
      budget -= oldest.size();
      maps_.erase(maps_.begin());
      continue;
    }
    for (; budget > 0; --budget) oldest.erase(oldest.begin());
  }
}

// ---- lookups -------------------------------------------------------------------------------------

AreaCache* GameState::active_area() {
  // Null when the active id has no cached area, so callers test the result. The pointer leads into
  // `areas` and must not be kept past the removal of that entry.
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const AreaCache* GameState::active_area() const {
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const SerializedEntity* GameState::find_entity(std::string_view id) const {
  // The active area's copy wins even if its position names another area.
  if (const AreaCache* active = active_area()) {
    if (const auto it = active->entities.find(id); it != active->entities.end()) return &it->second;
  }
  // `areas` iterates in ascending byte order of the ids.
  const SerializedEntity* remembered = nullptr;
  for (const auto& [area_id, area] : areas) {
    if (area_id == active_area_id) continue;
    const auto it = area.entities.find(id);
    if (it == area.entities.end()) continue;
    // An entity can be cached under several areas. The copy whose own position agrees with the
    // area holding it is returned at once; failing that, the first copy met in id order is used,
    // and null if there is none.
    if (it->second.position && it->second.position->area == area_id) return &it->second;
    if (!remembered) remembered = &it->second;
  }
  return remembered;
}

std::string debug_form(const std::optional<std::string>& id) {
  if (!id) return "None";
  std::string out = "Some(\"";
  // Read as unsigned, so the bytes of UTF-8 text, 0x80 and above, are copied unchanged. As signed
  // values they would be negative and be caught by the `< 0x20` test.
  for (const unsigned char c : *id) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\")";
  return out;
}

void GameState::select_entity(const Network& network, std::optional<std::string> id, SelectionOrigin origin) {
  // The old id is moved out before the new one is stored, so the two can be compared once the
  // member is already up to date.
  std::optional<std::string> previous = std::move(selected_entity_id);
  recipes.reset();
  portals.reset();
  portal_picker_open = false;
  selected_entity_id = std::move(id);
  if (previous == selected_entity_id) return;

  info_tab = InfoTab::Info;
  if (origin) {
    log_line(fmt::format("[input] Selected: {} at ({}, {})", debug_form(selected_entity_id), origin->first,
                         origin->second));
  } else {
    log_line(fmt::format("[input] Selected: {}", debug_form(selected_entity_id)));
  }
  if (!selected_entity_id) return;
  if (const AreaCache* area = active_area()) {
    const auto it = area->entities.find(*selected_entity_id);
    // Looked up in the active area alone, not through find_entity, so a workshop known only from
    // another area's cache sends no request.
    if (it != area->entities.end() && it->second.workshop) network.send(msg::GetRecipes{*selected_entity_id});
  }
}

bool GameState::selected_is_own_pawn() const {
  if (!selected_entity_id) return false;
  // The binary search needs `my_colonist_ids` in ascending order, as set_colonist_ids_from_server
  // leaves it. Being listed is not enough: the cached entity must also be a pawn that still has
  // this player as owner.
  if (!std::binary_search(my_colonist_ids.begin(), my_colonist_ids.end(), *selected_entity_id)) return false;
  const SerializedEntity* e = find_entity(*selected_entity_id);
  return e && e->pawn && e->owner_id == my_player_id;
}

const SerializedEntity* GameState::selected_path_entity() const {
  const AreaCache* area = active_area();
  if (!area || !selected_entity_id) return nullptr;
  const auto it = area->entities.find(*selected_entity_id);
  if (it == area->entities.end()) return nullptr;
  const SerializedEntity& e = it->second;
  // A copy cached here whose position names another area is refused, since its path would not
  // belong on the active map.
  if (!e.position || !e.pawn || !e.move_path || e.position->area != active_area_id) return nullptr;
  return &e;
}

void GameState::set_my_faction_goals(std::vector<FactionGoal> goals) {
  // Ordered by def_id, then area_id: (b, 1), (a, 2), (a, 1) becomes (a, 1), (a, 2), (b, 1). The
  // sort is stable, so goals equal in both keep the order they came in.
  std::stable_sort(goals.begin(), goals.end(), [](const FactionGoal& a, const FactionGoal& b) {
    return std::tie(a.def_id, a.area_id) < std::tie(b.def_id, b.area_id);
  });
  my_faction_goals = std::move(goals);
}

void GameState::set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists) {
  std::vector<std::string> ids;
  for (const auto& e : colonists) {
    // Compared with `my_player_id` as it is at this moment, so the player's id has to be set
    // before the list is taken in.
    if (e.pawn && e.owner_id == my_player_id) ids.push_back(e.id);
  }
  std::sort(ids.begin(), ids.end());
  // std::unique drops only neighbouring duplicates, so the sort has to come first. The result
  // replaces the old list entirely; if no colonist qualifies, the list becomes empty.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  my_colonist_ids = std::move(ids);
}

// ---- tools ---------------------------------------------------------------------------------------

void GameState::try_arm_zone_placement(ZoneType type) {
  // A copy, so the branches below judge the mode as it was at the call, whatever the lambdas
  // assign to `input_mode`.
  const InputMode current = input_mode;
  auto arm = [&] {
    show_zone_overlays = true;
    // Replanting belongs to forestry zones: arming any other type clears it, while arming Forestry
    // leaves it as it was.
    if (type != ZoneType::Forestry) replant_trees = false;
    zone_type = type;
    input_mode = mode::ZoneArmed{};
  };
  auto disarm = [&] {
    // Disarming leaves `show_zone_overlays` on, so the zones stay visible after the tool is put
    // away.
    input_mode = mode::Normal{};
    drag_rect.reset();
    replant_trees = false;
  };
  if (std::holds_alternative<mode::Normal>(current)) {
    arm();
  } else if (std::holds_alternative<mode::ZoneArmed>(current) || std::holds_alternative<mode::ZoneDrag>(current)) {
    // Choosing the armed type again switches the tool off, even in the middle of a drag.
    if (type == zone_type) {
      disarm();
      return;
    }
    // A rectangle begun for the old type must not carry over to the new one.
    if (std::holds_alternative<mode::ZoneDrag>(current)) drag_rect.reset();
    arm();
  } else if (std::holds_alternative<mode::BulkDesignate>(current) || std::holds_alternative<mode::BulkDrag>(current)) {
    input_mode = mode::Normal{};
    drag_rect.reset();
    arm();
  }
  // Placement, the interior editor and the goblin tool keep the tool they have.
}

void GameState::try_bulk_designate_tool(std::string_view kind) {
  // `bulk` below points into this copy, so it stays valid when `input_mode` is assigned. A
  // BulkDrag matches none of the branches, so a call during one changes nothing.
  const InputMode current = input_mode;
  auto arm = [&] { input_mode = mode::BulkDesignate{std::string(kind)}; };
  if (std::holds_alternative<mode::ZoneArmed>(current) || std::holds_alternative<mode::ZoneDrag>(current)) {
    input_mode = mode::Normal{};
    drag_rect.reset();
    replant_trees = false;
    arm();
  } else if (const auto* bulk = std::get_if<mode::BulkDesignate>(&current)) {
    // The same kind again puts the tool away; another kind replaces it directly.
    if (bulk->kind == kind) {
      input_mode = mode::Normal{};
      drag_rect.reset();
      return;
    }
    arm();
  } else if (std::holds_alternative<mode::Normal>(current)) {
    arm();
  }
}

// ---- footprints ----------------------------------------------------------------------------------

bool GameState::entity_footprint_contains_active_tile(std::string_view area_id, const SerializedEntity& entity,
                                                      int32_t x, int32_t y) {
  if (!entity.position || entity.position->area != area_id) return false;
  uint32_t width = 1;
  uint32_t height = 1;
  // The first of zone, size and render that is present gives the extent, even if a later one is
  // larger; with none of them the entity covers one tile.
  if (entity.zone) {
    width = entity.zone->width;
    height = entity.zone->height;
  } else if (entity.size) {
    width = entity.size->width;
    height = entity.size->height;
  } else if (entity.render) {
    width = entity.render->width;
    height = entity.render->height;
  }
  // A width or height of 0 counts as 1, so each positioned entity can be hit on at least its own
  // tile.
  width = std::max<uint32_t>(width, 1);
  height = std::max<uint32_t>(height, 1);
  // 64-bit, so a footprint near the edge of the coordinate range cannot wrap around.
  const int64_t px = entity.position->x;
  const int64_t py = entity.position->y;
  // The far edges are exclusive: a 3 by 2 entity at (10, 5) covers x 10 to 12 and y 5 to 6.
  return px <= x && x < px + width && py <= y && y < py + height;
}

std::vector<std::string> GameState::entities_at(TileCoord tile) const {
  const AreaCache* area = active_area();
  if (!area) return {};
  std::vector<const SerializedEntity*> colonists;
  std::vector<const SerializedEntity*> teleporters;
  std::vector<const SerializedEntity*> others;
  for (const auto& [id, e] : area->entities) {
    if (!entity_footprint_contains_active_tile(active_area_id, e, tile.first, tile.second)) continue;
    // Pawn is tested first, so a pawn that also has a teleporter counts as a colonist.
    if (e.pawn) {
      colonists.push_back(&e);
    } else if (e.teleporter) {
      teleporters.push_back(&e);
    } else {
      others.push_back(&e);
    }
  }
  auto by_id = [](const SerializedEntity* a, const SerializedEntity* b) { return a->id < b->id; };
  std::sort(colonists.begin(), colonists.end(), by_id);
  std::sort(teleporters.begin(), teleporters.end(), by_id);
  // Highest layer first, then largest y, then id; an entity without render data counts as layer 0.
  // Layer 2 at y 3, layer 2 at y 7 and layer 1 at y 9 come out as y 7, y 3, y 9. The positions can
  // be read without a test because the footprint check above lets in only entities that have one.
  std::sort(others.begin(), others.end(), [](const SerializedEntity* a, const SerializedEntity* b) {
    const uint32_t la = a->render ? a->render->layer : 0;
    const uint32_t lb = b->render ? b->render->layer : 0;
    if (la != lb) return la > lb;
    if (a->position->y != b->position->y) return a->position->y > b->position->y;
    return a->id < b->id;
  });
  std::vector<std::string> ids;
  for (const auto* e : colonists) ids.push_back(e->id);
  // A tile with a teleporter offers only its colonists and teleporters.
  for (const auto* e : teleporters.empty() ? others : teleporters) ids.push_back(e->id);
  return ids;
}

// ---- rolls ---------------------------------------------------------------------------------------

ColonistInput ColonistInput::random(Pcg32& rng) {
  ColonistInput c;
  // Names repeated in the table take several indexes, so "Rowan", listed three times, has three
  // chances to be drawn. Reordering these three draws would change what a given generator state
  // produces.
  c.first_name = kFirstNames[rng.index_below(kFirstNames.size())];
  c.last_name = kLastNames[rng.index_below(kLastNames.size())];
  c.appearance = rng.index_below(kAppearanceCount);
  return c;
}

std::string roll_island_name(Pcg32& rng) { return std::string(kIslandNames[rng.index_below(kIslandNames.size())]); }

EmbarkState roll_embark(Pcg32& rng) {
  EmbarkState e;
  e.island_name = roll_island_name(rng);
  // The island name is drawn before the colonists, so each colonist's roll depends on the draws
  // made ahead of it.
  for (auto& c : e.colonists) c = ColonistInput::random(rng);
  return e;
}

// Appearances fill rows of five, starting at column 10, row 1: 0 gives (10, 1), 4 gives (14, 1)
// and 7 gives (12, 2).
Cell appearance_cell(uint32_t appearance) { return {10 + appearance % 5, 1 + appearance / 5}; }

std::array<Cell, 6> roll_title_splash(Pcg32& rng) {
  std::array<uint32_t, kTitleSplashCells.size()> order{};
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // A Fisher-Yates shuffle of the indexes, from the last one down to 1. The bound `i + 1` lets an
  // entry be swapped with itself, so it can also stay in place.
  for (uint32_t i = static_cast<uint32_t>(order.size()) - 1; i >= 1; --i) {
    std::swap(order[i], order[rng.index_below(i + 1)]);
  }
  std::array<Cell, 6> cells{};
  // Taking the first six of a shuffled permutation means no table entry is picked twice, which six
  // independent draws could not promise.
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = kTitleSplashCells[order[i]];
  return cells;
}

}  // namespace qm
