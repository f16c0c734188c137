// Component records of entity snapshots and the small enums the protocol shares.
//
// Field order is wire order: the positional form lists fields exactly as declared in fields().
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "shared/entity_type.hpp"
#include "shared/record.hpp"

namespace qm {

// ---- enums without data (their position is their wire index) ------------------------------------

enum class TileKind : uint8_t { Water, Grass, Sand, Stone, DirtPath };
// The argument only selects the overload by its type; its value is unused. The texts stand in
// enumerator order, so Sand, position 2, takes the third text. A new enumerator needs its text at
// the same position and a larger array size. Raising the size without adding a text still compiles
// and leaves an empty name at the end.
constexpr auto wire_names(TileKind) {
  return std::array<std::string_view, 5>{"Water", "Grass", "Sand", "Stone", "DirtPath"};
}

// Agrees with DesignationKind at positions 0 and 1 only: position 2 is Stockpile here and Chop
// there, so a cast from one enum to the other changes the meaning.
enum class ZoneType : uint8_t { Harvest, Haul, Stockpile, Forestry };
constexpr auto wire_names(ZoneType) {
  return std::array<std::string_view, 4>{"Harvest", "Haul", "Stockpile", "Forestry"};
}

enum class DesignationKind : uint8_t { Harvest, Haul, Chop, Mine };
constexpr auto wire_names(DesignationKind) {
  return std::array<std::string_view, 4>{"Harvest", "Haul", "Chop", "Mine"};
}

enum class CombatDisposition : uint8_t { Brave, Timid };
constexpr auto wire_names(CombatDisposition) { return std::array<std::string_view, 2>{"Brave", "Timid"}; }

// The display form of ZoneType and DesignationKind is the variant name.
inline std::string_view display_name(ZoneType z) { return codec::enum_name(z); }
inline std::string_view display_name(DesignationKind d) { return codec::enum_name(d); }

// Texts that travel as plain text, in the order the client lists them.
inline constexpr std::array<std::string_view, 7> kWorkKinds{"Harvest", "Chop",    "Mine", "Haul",
                                                            "Construction", "Growing", "Craft"};
// FactionGoal::def_id is a free string, so it can hold a text missing from this list, and a lookup
// has to cope with no match.
inline constexpr std::array<std::string_view, 4> kFactionGoalDefinitions{
    "FoodStockpile", "LogReserve", "WorkbenchInfrastructure", "PlankReserve"};

using Requirements = std::vector<std::pair<EntityType, uint32_t>>;

// ---- component records --------------------------------------------------------------------------

struct Position {
  // Signed, so a position can be negative. AreaCache::tile_at takes int64_t and answers nullopt
  // below zero, so these can be passed to it unchecked.
  int32_t x = 0;
  int32_t y = 0;
  std::string area;
  // Pairs each wire name with its member, without needing an instance. In the positional form x
  // comes first, y second and area third. Since x and y have the same type, swapping them here
  // would compile and silently exchange the coordinates.
  static constexpr auto fields() {
    return std::tuple{field("x", &Position::x), field("y", &Position::y), field("area", &Position::area)};
  }
  // The generated comparison takes in new members by itself, while fields() has to be extended by
  // hand. A member added only to the struct would count in equality yet be absent from the field
  // list.
  bool operator==(const Position&) const = default;
};

// The five members share one type, so the compiler cannot notice two of them trading places in
// fields().
struct Render {
  uint32_t sprite_x = 0;
  uint32_t sprite_y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t layer = 0;
  static constexpr auto fields() {
    return std::tuple{field("sprite_x", &Render::sprite_x), field("sprite_y", &Render::sprite_y),
                      field("width", &Render::width), field("height", &Render::height),
                      field("layer", &Render::layer)};
  }
  bool operator==(const Render&) const = default;
};

struct Name {
  // Carried beside first and last as a text of its own; nothing here keeps the three in agreement.
  std::string full;
  std::string first;
  std::string last;
  static constexpr auto fields() {
    return std::tuple{field("full", &Name::full), field("first", &Name::first), field("last", &Name::last)};
  }
  bool operator==(const Name&) const = default;
};

struct Tile {
  TileKind kind = TileKind::Water;
  static constexpr auto fields() { return std::tuple{field("kind", &Tile::kind)}; }
  bool operator==(const Tile&) const = default;
};

struct Pawn {
  double energy = 0.0;
  std::string activity;
  static constexpr auto fields() {
    return std::tuple{field("energy", &Pawn::energy), defaulted_field("activity", &Pawn::activity)};
  }
  bool operator==(const Pawn&) const = default;
};

// The target area comes before its coordinates, whereas Position puts area last, so the two
// positional layouts are not interchangeable.
struct Teleporter {
  std::string to_area;
  int32_t to_x = 0;
  int32_t to_y = 0;
  std::string label;
  static constexpr auto fields() {
    return std::tuple{field("to_area", &Teleporter::to_area), field("to_x", &Teleporter::to_x),
                      field("to_y", &Teleporter::to_y), field("label", &Teleporter::label)};
  }
  bool operator==(const Teleporter&) const = default;
};

// Hunger, Tiredness and Vitality share one shape but stay distinct types, as on the wire.
struct Hunger {
  // Neither member is clamped to the other, and max starts at 0. A bar drawn from current / max
  // has to handle that first: 0 / 0 gives NaN and 30 / 0 gives infinity. A NaN member also makes a
  // record unequal to its own copy.
  double current = 0.0;
  double max = 0.0;
  static constexpr auto fields() {
    return std::tuple{field("current", &Hunger::current), field("max", &Hunger::max)};
  }
  bool operator==(const Hunger&) const = default;
};

struct Tiredness {
  double current = 0.0;
  double max = 0.0;
  static constexpr auto fields() {
    return std::tuple{field("current", &Tiredness::current), field("max", &Tiredness::max)};
  }
  bool operator==(const Tiredness&) const = default;
};

struct Mood {
  double current = 0.0;
  static constexpr auto fields() { return std::tuple{field("current", &Mood::current)}; }
  bool operator==(const Mood&) const = default;
};

struct Vitality {
  double current = 0.0;
  double max = 0.0;
  static constexpr auto fields() {
    return std::tuple{field("current", &Vitality::current), field("max", &Vitality::max)};
  }
  bool operator==(const Vitality&) const = default;
};

struct Edible {
  double nutrition = 0.0;
  static constexpr auto fields() { return std::tuple{field("nutrition", &Edible::nutrition)}; }
  bool operator==(const Edible&) const = default;
};

struct Perishable {
  // An absolute tick, not a duration. It is unsigned, so compare it with the current tick before
  // subtracting, or an expiry already past wraps to a huge remainder. At kTicksPerHour, 600 ticks
  // left are 3 hours, shown as "3h"; 199 ticks left divide to 0 and show as "<1h".
  uint64_t expires_at_tick = 0;
  static constexpr auto fields() { return std::tuple{field("expires_at_tick", &Perishable::expires_at_tick)}; }
  bool operator==(const Perishable&) const = default;
};

struct LeisureItem {
  double quality = 0.0;
  static constexpr auto fields() { return std::tuple{field("quality", &LeisureItem::quality)}; }
  bool operator==(const LeisureItem&) const = default;
};

struct Sleepable {
  double recovery_rate = 0.0;
  static constexpr auto fields() { return std::tuple{field("recovery_rate", &Sleepable::recovery_rate)}; }
  bool operator==(const Sleepable&) const = default;
};

// Present while the pawn sleeps; travels as an empty array.
struct Sleeping {
  // With no members, two Sleeping values compare equal, so the information lies entirely in
  // whether the component is present.
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const Sleeping&) const = default;
};

struct Inventory {
  // Equality depends on the order of the items, and the list's length is not checked against
  // capacity.
  std::vector<std::string> items;
  uint32_t capacity = 0;
  static constexpr auto fields() {
    return std::tuple{field("items", &Inventory::items), field("capacity", &Inventory::capacity)};
  }
  bool operator==(const Inventory&) const = default;
};

struct ItemStack {
  // May exceed max, as nothing here compares them. Free room computed as max - count would then
  // wrap: 3 - 5 gives 4294967294.
  uint32_t count = 0;
  uint32_t max = 0;
  static constexpr auto fields() {
    return std::tuple{field("count", &ItemStack::count), field("max", &ItemStack::max)};
  }
  bool operator==(const ItemStack&) const = default;
};

struct Harvestable {
  // Presence of this component is not enough: it can be present and say false. Choppable and
  // Mineable carry no such flag.
  bool harvestable = false;
  uint32_t work_required = 0;
  static constexpr auto fields() {
    return std::tuple{field("harvestable", &Harvestable::harvestable),
                      field("work_required", &Harvestable::work_required)};
  }
  bool operator==(const Harvestable&) const = default;
};

struct Choppable {
  uint32_t work_required = 0;
  static constexpr auto fields() { return std::tuple{field("work_required", &Choppable::work_required)}; }
  bool operator==(const Choppable&) const = default;
};

struct Mineable {
  uint32_t work_required = 0;
  static constexpr auto fields() { return std::tuple{field("work_required", &Mineable::work_required)}; }
  bool operator==(const Mineable&) const = default;
};

struct Designated {
  DesignationKind kind = DesignationKind::Harvest;
  std::string owner_id;
  // The alias concerns only input that carries field names. The positional form goes by place, so
  // there kind must stay first and the owner second.
  static constexpr auto fields() {
    // Older servers name the owner "player_id".
    return std::tuple{field("kind", &Designated::kind),
                      field("owner_id", &Designated::owner_id).with_alias("player_id")};
  }
  bool operator==(const Designated&) const = default;
};

struct Zone {
  ZoneType zone_type = ZoneType::Harvest;
  // Unsigned, while Position is signed: adding the two as they are converts the sum to unsigned.
  // With x = -5 and width 3 the edge becomes 4294967294 instead of -2, so widen both to int64_t
  // first.
  uint32_t width = 0;
  uint32_t height = 0;
  // Carried for every zone_type; nothing here ties it to Forestry.
  bool replant_trees = false;
  static constexpr auto fields() {
    return std::tuple{field("zone_type", &Zone::zone_type), field("width", &Zone::width),
                      field("height", &Zone::height), defaulted_field("replant_trees", &Zone::replant_trees)};
  }
  bool operator==(const Zone&) const = default;
};

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
  static constexpr auto fields() {
    return std::tuple{field("width", &Size::width), field("height", &Size::height)};
  }
  bool operator==(const Size&) const = default;
};

struct Buildable {
  Requirements requirements;
  // Fractional here, but a whole number in Harvestable, Choppable and Mineable, so shared progress
  // code should compute in double.
  double work_required = 0.0;
  bool creates_interior = false;
  // Offsets are signed pairs and may be negative, while interior_size is unsigned. An absent pair
  // differs from a present (0, 0). creates_interior can be true while these are empty, so test
  // each one before dereferencing it.
  std::optional<std::pair<int32_t, int32_t>> door_offset;
  std::optional<std::pair<uint32_t, uint32_t>> interior_size;
  std::optional<std::pair<int32_t, int32_t>> portal_offset;
  bool drag_to_build = false;
  static constexpr auto fields() {
    return std::tuple{field("requirements", &Buildable::requirements),
                      field("work_required", &Buildable::work_required),
                      field("creates_interior", &Buildable::creates_interior),
                      optional_field("door_offset", &Buildable::door_offset),
                      optional_field("interior_size", &Buildable::interior_size),
                      optional_field("portal_offset", &Buildable::portal_offset),
                      defaulted_field("drag_to_build", &Buildable::drag_to_build)};
  }
  bool operator==(const Buildable&) const = default;
};

struct UnderConstruction {
  // The total is not in this record: a fraction needs work_required from the matching Buildable,
  // so 30 done of 120 is a quarter. Guard against a total of 0.
  double work_done = 0.0;
  // A list of pairs, not a map: it can name a type twice, and the same pairs in another order
  // compare unequal.
  Requirements needed;
  static constexpr auto fields() {
    return std::tuple{field("work_done", &UnderConstruction::work_done),
                      field("needed", &UnderConstruction::needed)};
  }
  bool operator==(const UnderConstruction&) const = default;
};

struct Plantable {
  Requirements requirements;
  double work_required = 0.0;
  static constexpr auto fields() {
    return std::tuple{field("requirements", &Plantable::requirements),
                      field("work_required", &Plantable::work_required)};
  }
  bool operator==(const Plantable&) const = default;
};

struct BeingPlanted {
  // As with UnderConstruction, the total lies elsewhere, here in Plantable::work_required.
  double work_done = 0.0;
  Requirements needed;
  static constexpr auto fields() {
    return std::tuple{field("work_done", &BeingPlanted::work_done), field("needed", &BeingPlanted::needed)};
  }
  bool operator==(const BeingPlanted&) const = default;
};

// walls[y][x] is true where the interior has a wall.
struct InteriorLayout {
  // Rows come as separate lists and may differ in length, so check y against the outer size and x
  // against that row's own size before reading. The rows are std::vector<bool>, whose elements are
  // proxies: copy one into a bool, not an auto, to keep its value.
  std::vector<std::vector<bool>> walls;
  uint32_t door_x = 0;
  uint32_t door_y = 0;
  static constexpr auto fields() {
    return std::tuple{field("walls", &InteriorLayout::walls), field("door_x", &InteriorLayout::door_x),
                      field("door_y", &InteriorLayout::door_y)};
  }
  bool operator==(const InteriorLayout&) const = default;
};

struct Workshop {
  std::string workshop_type;
  uint32_t queue_count = 0;
  // A distance test has to treat 0 separately, or the widest setting would act as the narrowest.
  uint32_t pickup_radius = 0;  // 0: any stockpile
  static constexpr auto fields() {
    return std::tuple{field("workshop_type", &Workshop::workshop_type),
                      field("queue_count", &Workshop::queue_count),
                      defaulted_field("pickup_radius", &Workshop::pickup_radius)};
  }
  bool operator==(const Workshop&) const = default;
};

struct WorkshopState {
  std::vector<std::string> queue;
  double work_done = 0.0;
  double work_required = 0.0;
  // Sorted by type with one count per type, so unlike Requirements it compares equal whatever
  // order the entries came in. Read it with find: operator[] would add a zero entry for a missing
  // type and change the comparison.
  std::map<EntityType, uint32_t> craft_inputs_delivered;
  static constexpr auto fields() {
    return std::tuple{field("queue", &WorkshopState::queue), field("work_done", &WorkshopState::work_done),
                      field("work_required", &WorkshopState::work_required),
                      field("craft_inputs_delivered", &WorkshopState::craft_inputs_delivered)};
  }
  bool operator==(const WorkshopState&) const = default;
};

struct Growable {
  double current = 0.0;
  double max = 0.0;
  // Not checked against stages, so it may lie at or beyond that count.
  uint32_t stage = 0;
  uint32_t stages = 0;
  static constexpr auto fields() {
    return std::tuple{field("current", &Growable::current), field("max", &Growable::max),
                      field("stage", &Growable::stage), field("stages", &Growable::stages)};
  }
  bool operator==(const Growable&) const = default;
};

struct GrowthSprites {
  // A list, where Growable::stages is a count. The two can disagree, so check an index against
  // this list's size, which may be 0.
  std::vector<std::pair<uint32_t, uint32_t>> stages;
  static constexpr auto fields() { return std::tuple{field("stages", &GrowthSprites::stages)}; }
  bool operator==(const GrowthSprites&) const = default;
};

struct WorkPreferences {
  // Iterates in byte order, not in the order of kWorkKinds: Chop, Construction, Craft, Growing,
  // Harvest, Haul, Mine. To show the client's order, walk kWorkKinds and look up each name as a
  // std::string.
  std::map<std::string, uint32_t> preferences;
  static constexpr auto fields() { return std::tuple{field("preferences", &WorkPreferences::preferences)}; }
  bool operator==(const WorkPreferences&) const = default;
};

struct Skills {
  std::map<std::string, uint32_t> xp;
  static constexpr auto fields() { return std::tuple{field("xp", &Skills::xp)}; }
  bool operator==(const Skills&) const = default;
};

struct AreaStep {
  std::string area;
  std::vector<std::pair<int32_t, int32_t>> steps;
  static constexpr auto fields() {
    return std::tuple{field("area", &AreaStep::area), field("steps", &AreaStep::steps)};
  }
  bool operator==(const AreaStep&) const = default;
};

struct MovePath {
  std::vector<AreaStep> segments;
  // Check this against segments.size() first, and only then step_idx against that segment's steps.
  // With segments of 3 and 2 steps, seg_idx 1 and step_idx 1 mean the last step of the second. A
  // default MovePath has no segments, so its indexes 0 and 0 already point at nothing.
  uint64_t seg_idx = 0;
  uint64_t step_idx = 0;
  static constexpr auto fields() {
    return std::tuple{field("segments", &MovePath::segments), field("seg_idx", &MovePath::seg_idx),
                      field("step_idx", &MovePath::step_idx)};
  }
  bool operator==(const MovePath&) const = default;
};

struct SuspendedWorkOrder {
  // A point in time, unsigned like Perishable::expires_at_tick: subtract it only from a tick that
  // is not earlier.
  uint64_t paused_at_tick = 0;
  std::string reason;
  static constexpr auto fields() {
    return std::tuple{field("paused_at_tick", &SuspendedWorkOrder::paused_at_tick),
                      field("reason", &SuspendedWorkOrder::reason)};
  }
  bool operator==(const SuspendedWorkOrder&) const = default;
};

struct PortalLink {
  bool is_open = false;
  static constexpr auto fields() { return std::tuple{field("is_open", &PortalLink::is_open)}; }
  bool operator==(const PortalLink&) const = default;
};

struct PortalOfferRef {
  std::string portal_id;
  std::string player_id;
  static constexpr auto fields() {
    return std::tuple{field("portal_id", &PortalOfferRef::portal_id),
                      field("player_id", &PortalOfferRef::player_id)};
  }
  bool operator==(const PortalOfferRef&) const = default;
};

struct PendingPortalOffers {
  std::vector<PortalOfferRef> incoming;
  // At most one, while incoming may hold several. Absence is distinct from an offer whose two ids
  // are empty.
  std::optional<PortalOfferRef> outgoing;
  static constexpr auto fields() {
    return std::tuple{field("incoming", &PendingPortalOffers::incoming),
                      optional_field("outgoing", &PendingPortalOffers::outgoing)};
  }
  bool operator==(const PendingPortalOffers&) const = default;
};

struct FactionGoal {
  std::string def_id;
  std::string area_id;
  static constexpr auto fields() {
    return std::tuple{field("def_id", &FactionGoal::def_id), field("area_id", &FactionGoal::area_id)};
  }
  bool operator==(const FactionGoal&) const = default;
};

}  // namespace qm
