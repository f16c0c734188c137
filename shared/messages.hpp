// Everything exchanged with the game server: entity snapshots, ClientMessage, ServerMessage and their
// records, plus the two entry points of the codec.
//
// Declaration order is wire order: a record's fields() and a variant's alternatives are listed exactly
// as the protocol numbers them. Reordering anything here changes the wire format.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "shared/box.hpp"
#include "shared/components.hpp"
#include "shared/entity_type.hpp"
#include "shared/record.hpp"

namespace qm {

// One entry of SerializedEntity::inventory_slots. Each slot repeats the item's type and counts
// next to its id, so a reader of the slots need not look the item up among the entities to show
// them.
struct InventorySlotSnapshot {
  std::string item_id;
  // Written to JSON as plain text, not as an object with a `text` field, because to_json unwraps
  // text wrappers.
  EntityType entity_type;
  uint32_t count = 0;
  uint32_t max = 0;
  // Absent and tick 0 are different values: test for presence before comparing with a tick.
  std::optional<uint64_t> perishable_expires_at_tick;
  static constexpr auto fields() {
    return std::tuple{field("item_id", &InventorySlotSnapshot::item_id),
                      field("entity_type", &InventorySlotSnapshot::entity_type),
                      field("count", &InventorySlotSnapshot::count), field("max", &InventorySlotSnapshot::max),
                      defaulted_field("perishable_expires_at_tick",
                                      &InventorySlotSnapshot::perishable_expires_at_tick)};
  }
  // Compares all members, the optional tick included, so two slots with the same item and count
  // still differ when only one has an expiry tick.
  bool operator==(const InventorySlotSnapshot&) const = default;
};

// One entity as the server describes it. Most entities carry only a few of these components, so each
// one lives in a Box: an absent component costs a pointer, not its whole record. Position and render,
// which nearly every entity has and every frame reads, stay inline.
struct SerializedEntity {
  // EntityMap stores the entity under a key of its own beside this id. EntityMap::put accepts a
  // key that views this very string, because it copies the key before the entity is moved.
  std::string id;
  // EntityMap::set_position assigns this member directly and leaves the rest of the entity alone,
  // so an entity that had no position gains one that way.
  std::optional<Position> position;
  std::optional<Render> render;
  // What drawing the world reads of every entity in view, side by side in as few cache lines as
  // possible; the order on the wire is the one fields() gives, not this one.
  Box<Zone> zone;
  // From zone to teleporter the members form the group read while drawing. Adding a rarely read
  // member among them pushes the others apart over more cache lines.
  Box<Size> size;
  Box<UnderConstruction> under_construction;
  Box<Buildable> buildable;
  Box<BeingPlanted> being_planted;
  Box<Plantable> plantable;
  Box<Designated> designated;
  Box<SuspendedWorkOrder> suspended_work_order;
  Box<ItemStack> item_stack;
  Box<Pawn> pawn;
  Box<Sleeping> sleeping;
  Box<Name> name;
  Box<Teleporter> teleporter;

  // The members from here on are outside the drawing group. A new component that drawing does not
  // read belongs down here, whatever position it gets in fields().
  Box<Tile> tile;
  // Three states: absent, false and true. `if (entity.blocking)` asks only whether the component
  // is there; the value needs a dereference or value_or. The same holds for haulable and hostile.
  std::optional<bool> blocking;
  // An absent owner and an owner with an empty id are different values, and they compare as
  // different.
  std::optional<std::string> owner_id;
  Box<Hunger> hunger;
  Box<Tiredness> tiredness;
  Box<Mood> mood;
  Box<Edible> edible;
  Box<Perishable> perishable;
  Box<LeisureItem> leisure_item;
  Box<Sleepable> sleepable;
  Box<Inventory> inventory;
  // An absent box and a present but empty list are distinct: to_json writes null for the first and
  // [] for the second.
  Box<std::vector<InventorySlotSnapshot>> inventory_slots;
  // Kept inline rather than boxed, so its text object takes room in every entity, present or not.
  std::optional<EntityType> entity_type;
  Box<Harvestable> harvestable;
  Box<Choppable> choppable;
  Box<Mineable> mineable;
  std::optional<bool> haulable;
  Box<InteriorLayout> interior_layout;
  Box<Workshop> workshop;
  Box<Growable> growable;
  Box<GrowthSprites> growth_sprites;
  Box<WorkPreferences> work_preferences;
  Box<Skills> skills;
  Box<MovePath> move_path;
  Box<WorkshopState> workshop_state;
  Box<Vitality> vitality;
  std::optional<CombatDisposition> combat_disposition;
  std::optional<bool> hostile;
  Box<PortalLink> portal_link;
  Box<PendingPortalOffers> pending_portal_offers;

  using E = SerializedEntity;
  // The order here is the protocol's and is independent of the member order above: zone is the
  // fourth member in memory but entry 26, counted from 0, in this list. The list names all 46
  // members. One left out would still count in operator== but would be neither written nor read,
  // so a new component needs both a member and an entry here.
  static constexpr auto fields() {
    return std::tuple{
        field("id", &E::id),
        optional_field("position", &E::position),
        optional_field("render", &E::render),
        optional_field("name", &E::name),
        optional_field("tile", &E::tile),
        optional_field("pawn", &E::pawn),
        optional_field("blocking", &E::blocking),
        defaulted_field("owner_id", &E::owner_id),
        optional_field("teleporter", &E::teleporter),
        optional_field("hunger", &E::hunger),
        optional_field("tiredness", &E::tiredness),
        optional_field("mood", &E::mood),
        optional_field("edible", &E::edible),
        defaulted_field("perishable", &E::perishable),
        defaulted_field("leisure_item", &E::leisure_item),
        optional_field("sleepable", &E::sleepable),
        defaulted_field("sleeping", &E::sleeping),
        optional_field("inventory", &E::inventory),
        defaulted_field("inventory_slots", &E::inventory_slots),
        defaulted_field("item_stack", &E::item_stack),
        defaulted_field("entity_type", &E::entity_type),
        defaulted_field("harvestable", &E::harvestable),
        defaulted_field("choppable", &E::choppable),
        defaulted_field("mineable", &E::mineable),
        defaulted_field("haulable", &E::haulable),
        optional_field("designated", &E::designated),
        optional_field("zone", &E::zone),
        defaulted_field("size", &E::size),
        optional_field("buildable", &E::buildable),
        optional_field("under_construction", &E::under_construction),
        defaulted_field("plantable", &E::plantable),
        defaulted_field("being_planted", &E::being_planted),
        defaulted_field("interior_layout", &E::interior_layout),
        optional_field("workshop", &E::workshop),
        optional_field("growable", &E::growable),
        defaulted_field("growth_sprites", &E::growth_sprites),
        defaulted_field("work_preferences", &E::work_preferences),
        defaulted_field("skills", &E::skills),
        defaulted_field("move_path", &E::move_path),
        defaulted_field("workshop_state", &E::workshop_state),
        defaulted_field("vitality", &E::vitality),
        defaulted_field("combat_disposition", &E::combat_disposition),
        defaulted_field("hostile", &E::hostile),
        defaulted_field("suspended_work_order", &E::suspended_work_order),
        defaulted_field("portal_link", &E::portal_link),
        defaulted_field("pending_portal_offers", &E::pending_portal_offers),
    };
  }
  // Members are compared in declaration order and the comparison stops at the first difference, so
  // entities with different ids are told apart without looking at their components.
  bool operator==(const SerializedEntity&) const = default;
};

// ---- client to server ----------------------------------------------------------------------------

struct ColonistSetup {
  std::string name_first;
  std::string name_last;
  uint32_t sprite_x = 0;
  uint32_t sprite_y = 0;
  static constexpr auto fields() {
    return std::tuple{field("name_first", &ColonistSetup::name_first),
                      field("name_last", &ColonistSetup::name_last),
                      field("sprite_x", &ColonistSetup::sprite_x), field("sprite_y", &ColonistSetup::sprite_y)};
  }
  bool operator==(const ColonistSetup&) const = default;
};

// The alternatives of ClientMessage and ServerMessage. A struct without fields is a variant without data.
namespace msg {

// Defines a message without data. #Name turns the struct's name into its wire name, so renaming
// the struct renames the message in JSON as well. The empty fields() gives a field count of 0,
// which makes the JSON reader accept the bare name. The final semicolon is left to the place of
// use, and the macro is undefined after the last server message.
#define QM_UNIT_MESSAGE(Name)                              \
  struct Name {                                            \
    static constexpr std::string_view wire_name = #Name;   \
    static constexpr auto fields() { return std::tuple{}; } \
    bool operator==(const Name&) const = default;          \
  }

// Being the first alternative, this is what a default-constructed ClientMessage holds, with an
// empty name. decode_client_message starts from such a value, so whatever stands first in the
// variant must be default-constructible.
struct Connect {
  // The name is the key of the message's JSON form and the start of the path in its errors. It
  // must be unique within its variant, since a name is looked up to find a single alternative.
  static constexpr std::string_view wire_name = "Connect";
  std::string player_name;
  static constexpr auto fields() { return std::tuple{field("player_name", &Connect::player_name)}; }
  bool operator==(const Connect&) const = default;
};

QM_UNIT_MESSAGE(Ping);

// Has the same single field as UnsubscribeFromArea, FetchAreaState and GoToArea. Only the
// alternative chosen in the variant tells these messages apart, so they stay separate types even
// though their contents match.
struct SubscribeToArea {
  static constexpr std::string_view wire_name = "SubscribeToArea";
  std::string area_id;
  static constexpr auto fields() { return std::tuple{field("area_id", &SubscribeToArea::area_id)}; }
  bool operator==(const SubscribeToArea&) const = default;
};

struct UnsubscribeFromArea {
  static constexpr std::string_view wire_name = "UnsubscribeFromArea";
  std::string area_id;
  static constexpr auto fields() { return std::tuple{field("area_id", &UnsubscribeFromArea::area_id)}; }
  bool operator==(const UnsubscribeFromArea&) const = default;
};

struct FetchAreaState {
  static constexpr std::string_view wire_name = "FetchAreaState";
  std::string area_id;
  static constexpr auto fields() { return std::tuple{field("area_id", &FetchAreaState::area_id)}; }
  bool operator==(const FetchAreaState&) const = default;
};

// In JSON, {"Move":{"entity_id":"e1","x":3,"y":-2,"area_id":"a1"}}. The coordinates are signed, so
// negative tiles can be expressed.
struct Move {
  static constexpr std::string_view wire_name = "Move";
  std::string entity_id;
  int32_t x = 0;
  int32_t y = 0;
  std::string area_id;
  static constexpr auto fields() {
    // area_id comes last here but first in CreateZone and CreateConstruction. Each message has its
    // own order, so a position learned from one message must not be carried over to another.
    return std::tuple{field("entity_id", &Move::entity_id), field("x", &Move::x), field("y", &Move::y),
                      field("area_id", &Move::area_id)};
  }
  bool operator==(const Move&) const = default;
};

QM_UNIT_MESSAGE(CheckPlayer);

// The list may be empty as far as this type and the JSON reader are concerned: no minimum or
// maximum number of colonists is enforced at this level.
struct InitializeNewPlayer {
  static constexpr std::string_view wire_name = "InitializeNewPlayer";
  std::string island_name;
  std::vector<ColonistSetup> colonists;
  static constexpr auto fields() {
    return std::tuple{field("island_name", &InitializeNewPlayer::island_name),
                      field("colonists", &InitializeNewPlayer::colonists)};
  }
  bool operator==(const InitializeNewPlayer&) const = default;
};

struct GoToArea {
  static constexpr std::string_view wire_name = "GoToArea";
  std::string area_id;
  static constexpr auto fields() { return std::tuple{field("area_id", &GoToArea::area_id)}; }
  bool operator==(const GoToArea&) const = default;
};

struct CreateDesignation {
  static constexpr std::string_view wire_name = "CreateDesignation";
  std::string entity_id;
  // Because this is a string and not an enum, the JSON reader accepts any text here and a
  // misspelled kind is not caught on reading, unlike CreateZone::zone_type, which must match one
  // of its variant names.
  std::string kind;  // a DesignationKind name, sent as text
  static constexpr auto fields() {
    return std::tuple{field("entity_id", &CreateDesignation::entity_id), field("kind", &CreateDesignation::kind)};
  }
  bool operator==(const CreateDesignation&) const = default;
};

struct TagLeisure {
  static constexpr std::string_view wire_name = "TagLeisure";
  std::string entity_id;
  // May be left out or null in JSON; both leave it without a value, which is not the same as a
  // quality of 0.
  std::optional<double> quality;
  static constexpr auto fields() {
    return std::tuple{field("entity_id", &TagLeisure::entity_id), optional_field("quality", &TagLeisure::quality)};
  }
  bool operator==(const TagLeisure&) const = default;
};

struct UntagLeisure {
  static constexpr std::string_view wire_name = "UntagLeisure";
  std::string entity_id;
  static constexpr auto fields() { return std::tuple{field("entity_id", &UntagLeisure::entity_id)}; }
  bool operator==(const UntagLeisure&) const = default;
};

// The corner is signed and the extent unsigned: -1 is accepted for x, but for width it is refused
// as out of range. A width or height of 0 can be represented.
struct CreateZone {
  static constexpr std::string_view wire_name = "CreateZone";
  std::string area_id;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // The initial values here and below serve code that builds the message itself. The JSON reader
  // does not fall back on them: zone_type and replant_trees must both be given.
  ZoneType zone_type = ZoneType::Harvest;
  bool replant_trees = false;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &CreateZone::area_id), field("x", &CreateZone::x),
                      field("y", &CreateZone::y),           field("width", &CreateZone::width),
                      field("height", &CreateZone::height), field("zone_type", &CreateZone::zone_type),
                      field("replant_trees", &CreateZone::replant_trees)};
  }
  bool operator==(const CreateZone&) const = default;
};

struct CreateConstruction {
  static constexpr std::string_view wire_name = "CreateConstruction";
  std::string area_id;
  // A plain string where the server's records use EntityType. The JSON reader has no branch for
  // text wrappers, so an EntityType in a client message would not compile there.
  std::string building_type;
  int32_t x = 0;
  int32_t y = 0;
  // Held inline, not in a Box, so room for a layout object is part of every ClientMessage. Its
  // rows of walls live on the heap and cost nothing while it is absent.
  std::optional<InteriorLayout> interior_layout;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &CreateConstruction::area_id),
                      field("building_type", &CreateConstruction::building_type), field("x", &CreateConstruction::x),
                      field("y", &CreateConstruction::y),
                      optional_field("interior_layout", &CreateConstruction::interior_layout)};
  }
  bool operator==(const CreateConstruction&) const = default;
};

struct CancelConstruction {
  static constexpr std::string_view wire_name = "CancelConstruction";
  std::string entity_id;
  static constexpr auto fields() { return std::tuple{field("entity_id", &CancelConstruction::entity_id)}; }
  bool operator==(const CancelConstruction&) const = default;
};

// Like CreateConstruction without a layout: area, type, then the tile. Both strings come before
// both numbers, so swapping area_id and plant_type in the list would still compile while changing
// what each position means.
struct CreatePlanting {
  static constexpr std::string_view wire_name = "CreatePlanting";
  std::string area_id;
  std::string plant_type;
  int32_t x = 0;
  int32_t y = 0;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &CreatePlanting::area_id), field("plant_type", &CreatePlanting::plant_type),
                      field("x", &CreatePlanting::x), field("y", &CreatePlanting::y)};
  }
  bool operator==(const CreatePlanting&) const = default;
};

struct CancelPlanting {
  static constexpr std::string_view wire_name = "CancelPlanting";
  std::string entity_id;
  static constexpr auto fields() { return std::tuple{field("entity_id", &CancelPlanting::entity_id)}; }
  bool operator==(const CancelPlanting&) const = default;
};

QM_UNIT_MESSAGE(GetBuildables);
QM_UNIT_MESSAGE(GetPlantables);
QM_UNIT_MESSAGE(GetMyColonists);

// Both ids are strings, so neither the compiler nor the JSON reader can notice a recipe id given
// in place of the workshop's; the field names are the only guard.
struct QueueRecipe {
  static constexpr std::string_view wire_name = "QueueRecipe";
  std::string workshop_entity_id;
  std::string recipe_id;
  static constexpr auto fields() {
    return std::tuple{field("workshop_entity_id", &QueueRecipe::workshop_entity_id),
                      field("recipe_id", &QueueRecipe::recipe_id)};
  }
  bool operator==(const QueueRecipe&) const = default;
};

struct GetRecipes {
  static constexpr std::string_view wire_name = "GetRecipes";
  std::string workshop_entity_id;
  static constexpr auto fields() { return std::tuple{field("workshop_entity_id", &GetRecipes::workshop_entity_id)}; }
  bool operator==(const GetRecipes&) const = default;
};

struct SetWorkPreferences {
  static constexpr std::string_view wire_name = "SetWorkPreferences";
  std::string entity_id;
  // A std::map iterates by key, so equal preferences are written in the same order however they
  // were filled in. In JSON this is an object whose values must be whole, non-negative numbers:
  // 1.5 and -1 are both refused, with the key in the error's path.
  std::map<std::string, uint32_t> preferences;
  static constexpr auto fields() {
    return std::tuple{field("entity_id", &SetWorkPreferences::entity_id),
                      field("preferences", &SetWorkPreferences::preferences)};
  }
  bool operator==(const SetWorkPreferences&) const = default;
};

struct UpdateWorkshopRadius {
  static constexpr std::string_view wire_name = "UpdateWorkshopRadius";
  std::string entity_id;
  // Unsigned 32-bit, so the largest value that can be read is 4294967295; any tighter limit has to
  // be applied elsewhere.
  uint32_t pickup_radius = 0;
  static constexpr auto fields() {
    return std::tuple{field("entity_id", &UpdateWorkshopRadius::entity_id),
                      field("pickup_radius", &UpdateWorkshopRadius::pickup_radius)};
  }
  bool operator==(const UpdateWorkshopRadius&) const = default;
};

struct RemoveZone {
  static constexpr std::string_view wire_name = "RemoveZone";
  std::string entity_id;
  static constexpr auto fields() { return std::tuple{field("entity_id", &RemoveZone::entity_id)}; }
  bool operator==(const RemoveZone&) const = default;
};

// Coordinates are signed, as in Move, but here the area comes first and no entity is named.
struct DebugSpawnGoblin {
  static constexpr std::string_view wire_name = "DebugSpawnGoblin";
  std::string area_id;
  int32_t x = 0;
  int32_t y = 0;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &DebugSpawnGoblin::area_id), field("x", &DebugSpawnGoblin::x),
                      field("y", &DebugSpawnGoblin::y)};
  }
  bool operator==(const DebugSpawnGoblin&) const = default;
};

struct DebugSpawnFaction {
  static constexpr std::string_view wire_name = "DebugSpawnFaction";
  std::string faction_id;
  uint32_t colonist_count = 0;
  static constexpr auto fields() {
    return std::tuple{field("faction_id", &DebugSpawnFaction::faction_id),
                      field("colonist_count", &DebugSpawnFaction::colonist_count)};
  }
  bool operator==(const DebugSpawnFaction&) const = default;
};

// The pair of def_id and area_id names the goal. RemoveFactionGoal carries the same pair in the
// same order, so a goal can be removed with exactly the values it was added with.
struct AddFactionGoal {
  static constexpr std::string_view wire_name = "AddFactionGoal";
  std::string def_id;
  std::string area_id;
  static constexpr auto fields() {
    return std::tuple{field("def_id", &AddFactionGoal::def_id), field("area_id", &AddFactionGoal::area_id)};
  }
  bool operator==(const AddFactionGoal&) const = default;
};

QM_UNIT_MESSAGE(GetMyFactionGoals);

struct RemoveFactionGoal {
  static constexpr std::string_view wire_name = "RemoveFactionGoal";
  std::string def_id;
  std::string area_id;
  static constexpr auto fields() {
    return std::tuple{field("def_id", &RemoveFactionGoal::def_id), field("area_id", &RemoveFactionGoal::area_id)};
  }
  bool operator==(const RemoveFactionGoal&) const = default;
};

QM_UNIT_MESSAGE(ListAvailablePortals);

// The two ends have a direction: from_portal_id comes first, and swapping them gives a valid
// message for the opposite direction.
struct OfferPortalLink {
  static constexpr std::string_view wire_name = "OfferPortalLink";
  std::string from_portal_id;
  std::string to_portal_id;
  static constexpr auto fields() {
    return std::tuple{field("from_portal_id", &OfferPortalLink::from_portal_id),
                      field("to_portal_id", &OfferPortalLink::to_portal_id)};
  }
  bool operator==(const OfferPortalLink&) const = default;
};

// Names only the offering end, so the message has no way to say which target the offer was made
// to.
struct CancelPortalOffer {
  static constexpr std::string_view wire_name = "CancelPortalOffer";
  std::string from_portal_id;  // the own portal
  static constexpr auto fields() { return std::tuple{field("from_portal_id", &CancelPortalOffer::from_portal_id)}; }
  bool operator==(const CancelPortalOffer&) const = default;
};

// my_portal_id comes before from_portal_id, here and in RejectPortalLink, whereas OfferPortalLink
// begins with from_portal_id. Code that copies ids from one to the other must go by name, not by
// position.
struct AcceptPortalLink {
  static constexpr std::string_view wire_name = "AcceptPortalLink";
  std::string my_portal_id;
  std::string from_portal_id;
  static constexpr auto fields() {
    return std::tuple{field("my_portal_id", &AcceptPortalLink::my_portal_id),
                      field("from_portal_id", &AcceptPortalLink::from_portal_id)};
  }
  bool operator==(const AcceptPortalLink&) const = default;
};

struct RejectPortalLink {
  static constexpr std::string_view wire_name = "RejectPortalLink";
  std::string my_portal_id;
  std::string from_portal_id;
  static constexpr auto fields() {
    return std::tuple{field("my_portal_id", &RejectPortalLink::my_portal_id),
                      field("from_portal_id", &RejectPortalLink::from_portal_id)};
  }
  bool operator==(const RejectPortalLink&) const = default;
};

// One portal id is enough to name the link: the message does not carry the other end.
struct BreakPortalLink {
  static constexpr std::string_view wire_name = "BreakPortalLink";
  std::string portal_id;
  static constexpr auto fields() { return std::tuple{field("portal_id", &BreakPortalLink::portal_id)}; }
  bool operator==(const BreakPortalLink&) const = default;
};

struct SetPortalOpen {
  static constexpr std::string_view wire_name = "SetPortalOpen";
  std::string portal_id;
  // Sends the wanted state, not a toggle, so the same message sent twice asks for the same result.
  bool is_open = false;
  static constexpr auto fields() {
    return std::tuple{field("portal_id", &SetPortalOpen::portal_id), field("is_open", &SetPortalOpen::is_open)};
  }
  bool operator==(const SetPortalOpen&) const = default;
};

QM_UNIT_MESSAGE(GetDebugWorldMeta);
QM_UNIT_MESSAGE(SaveGame);

struct RenameOwnedMap {
  static constexpr std::string_view wire_name = "RenameOwnedMap";
  std::string area_id;
  // The same kind of text is called map_display_name in AreaState and MapMetaUpdated. JSON goes by
  // the exact name, so the longer one is refused here as an unknown field.
  std::string display_name;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &RenameOwnedMap::area_id),
                      field("display_name", &RenameOwnedMap::display_name)};
  }
  bool operator==(const RenameOwnedMap&) const = default;
};

// Carries the entity's id alone; the suspended work itself is not repeated in the message.
struct ResumeSuspendedWork {
  static constexpr std::string_view wire_name = "ResumeSuspendedWork";
  std::string entity_id;
  static constexpr auto fields() { return std::tuple{field("entity_id", &ResumeSuspendedWork::entity_id)}; }
  bool operator==(const ResumeSuspendedWork&) const = default;
};

}  // namespace msg

using ClientMessage =
    std::variant<msg::Connect, msg::Ping, msg::SubscribeToArea, msg::UnsubscribeFromArea, msg::FetchAreaState,
                 msg::Move, msg::CheckPlayer, msg::InitializeNewPlayer, msg::GoToArea, msg::CreateDesignation,
                 msg::TagLeisure, msg::UntagLeisure, msg::CreateZone, msg::CreateConstruction,
                 msg::CancelConstruction, msg::CreatePlanting, msg::CancelPlanting, msg::GetBuildables,
                 msg::GetPlantables, msg::GetMyColonists, msg::QueueRecipe, msg::GetRecipes,
                 msg::SetWorkPreferences, msg::UpdateWorkshopRadius, msg::RemoveZone, msg::DebugSpawnGoblin,
                 msg::DebugSpawnFaction, msg::AddFactionGoal, msg::GetMyFactionGoals, msg::RemoveFactionGoal,
                 msg::ListAvailablePortals, msg::OfferPortalLink, msg::CancelPortalOffer, msg::AcceptPortalLink,
                 msg::RejectPortalLink, msg::BreakPortalLink, msg::SetPortalOpen, msg::GetDebugWorldMeta,
                 msg::SaveGame, msg::RenameOwnedMap, msg::ResumeSuspendedWork>;
// Catches an alternative added or dropped by accident, but not two that changed places: that still
// compiles and gives both a different index, for example Move its 5. A new alternative also needs
// field types the JSON reader has a branch for, which leaves out float, pairs, variants and text
// wrappers.
static_assert(std::variant_size_v<ClientMessage> == 41);

// ---- server to client ----------------------------------------------------------------------------

// What happened to one entity.
namespace delta {

// Carries the whole entity. It wraps a single value, so it has a wire_value in place of fields(),
// and its JSON form puts the entity's object directly under "Full", without an inner "entity" key.
struct Full {
  static constexpr std::string_view wire_name = "Full";
  SerializedEntity entity;
  // Must stay below the member it points to: the initializer of a static member sees only what the
  // class has declared so far, unlike the body of fields().
  static constexpr auto wire_value = &Full::entity;
  bool operator==(const Full&) const = default;
};

// Needs no data, because the EntityDelta around it already names the entity.
struct Destroy {
  static constexpr std::string_view wire_name = "Destroy";
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const Destroy&) const = default;
};

struct Position {
  static constexpr std::string_view wire_name = "Position";
  // The qualification is required: inside this struct plain Position means delta::Position itself,
  // which is still incomplete here.
  qm::Position position;
  // As with Full, the position's own JSON stands directly under the name "Position".
  static constexpr auto wire_value = &Position::position;
  bool operator==(const Position&) const = default;
};

}  // namespace delta

using DeltaKind = std::variant<delta::Full, delta::Destroy, delta::Position>;

// The id sits beside the change because Destroy and Position do not carry one; for Full it is
// there in addition to the entity's own id. The variant stores its largest alternative inline, so
// even a position delta takes at least the room of a whole SerializedEntity in a vector. A
// default-constructed delta is a Full with an empty entity.
struct EntityDelta {
  std::string id;
  DeltaKind delta;
  static constexpr auto fields() { return std::tuple{field("id", &EntityDelta::id), field("delta", &EntityDelta::delta)}; }
  bool operator==(const EntityDelta&) const = default;
};

// Describes both what a recipe takes and what it yields; only the list of RecipeInfo that holds
// the line tells which. It carries sprite and size along, so a line can be shown without looking
// up its type.
struct RecipeItemLine {
  EntityType entity_type;
  uint32_t count = 0;
  uint32_t sprite_x = 0;
  uint32_t sprite_y = 0;
  uint32_t render_w = 0;
  uint32_t render_h = 0;
  static constexpr auto fields() {
    return std::tuple{field("entity_type", &RecipeItemLine::entity_type), field("count", &RecipeItemLine::count),
                      defaulted_field("sprite_x", &RecipeItemLine::sprite_x),
                      defaulted_field("sprite_y", &RecipeItemLine::sprite_y),
                      defaulted_field("render_w", &RecipeItemLine::render_w),
                      defaulted_field("render_h", &RecipeItemLine::render_h)};
  }
  bool operator==(const RecipeItemLine&) const = default;
};

struct RecipeInfo {
  std::string id;
  std::string name;
  // Either list can be empty, so code that shows a recipe must not assume a first element.
  std::vector<RecipeItemLine> inputs;
  std::vector<RecipeItemLine> outputs;
  // A double, so fractions of work are possible; exact comparison, as in operator== below, suits
  // only values that came from the same source.
  double work_required = 0.0;
  static constexpr auto fields() {
    return std::tuple{field("id", &RecipeInfo::id), field("name", &RecipeInfo::name),
                      field("inputs", &RecipeInfo::inputs), field("outputs", &RecipeInfo::outputs),
                      field("work_required", &RecipeInfo::work_required)};
  }
  bool operator==(const RecipeInfo&) const = default;
};

// One element of BuildableList. The sprite and render numbers travel with it, so the building can
// be drawn before any entity of its kind exists on the client.
struct BuildableInfo {
  std::string id;
  std::string name;
  Requirements requirements;
  uint32_t width = 0;
  uint32_t height = 0;
  // A separate flag from interior_w and interior_h: sizes of 0 do not by themselves say that there
  // is no interior, so ask the flag.
  bool creates_interior = false;
  uint32_t interior_w = 0;
  uint32_t interior_h = 0;
  uint32_t sprite_x = 0;
  uint32_t sprite_y = 0;
  uint32_t render_w = 0;
  uint32_t render_h = 0;
  bool drag_to_build = false;
  using B = BuildableInfo;
  // Many neighbours share the type uint32_t, so swapping two of them, width and height for
  // instance, compiles without complaint and silently exchanges their values on the wire.
  static constexpr auto fields() {
    return std::tuple{field("id", &B::id),
                      field("name", &B::name),
                      field("requirements", &B::requirements),
                      field("width", &B::width),
                      field("height", &B::height),
                      defaulted_field("creates_interior", &B::creates_interior),
                      defaulted_field("interior_w", &B::interior_w),
                      defaulted_field("interior_h", &B::interior_h),
                      defaulted_field("sprite_x", &B::sprite_x),
                      defaulted_field("sprite_y", &B::sprite_y),
                      defaulted_field("render_w", &B::render_w),
                      defaulted_field("render_h", &B::render_h),
                      defaulted_field("drag_to_build", &B::drag_to_build)};
  }
  bool operator==(const BuildableInfo&) const = default;
};

// Has the fields of BuildableInfo without the three about interiors. The positions therefore
// differ from creates_interior on: sprite_x is entry 5 here, counted from 0, and entry 8 there.
struct PlantableInfo {
  std::string id;
  std::string name;
  Requirements requirements;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t sprite_x = 0;
  uint32_t sprite_y = 0;
  uint32_t render_w = 0;
  uint32_t render_h = 0;
  bool drag_to_build = false;
  using P = PlantableInfo;
  static constexpr auto fields() {
    return std::tuple{field("id", &P::id),
                      field("name", &P::name),
                      field("requirements", &P::requirements),
                      field("width", &P::width),
                      field("height", &P::height),
                      defaulted_field("sprite_x", &P::sprite_x),
                      defaulted_field("sprite_y", &P::sprite_y),
                      defaulted_field("render_w", &P::render_w),
                      defaulted_field("render_h", &P::render_h),
                      defaulted_field("drag_to_build", &P::drag_to_build)};
  }
  bool operator==(const PlantableInfo&) const = default;
};

enum class PortalStatus : uint8_t { Free, Linked, PendingIncomingFromMe, PendingOutgoingToMe };
// Entry i is the name of the enumerator with value i, so the array must follow the enum's order:
// PendingIncomingFromMe is 2 in both. With a fifth enumerator both the list and the size of 4 have
// to grow.
constexpr auto wire_names(PortalStatus) {
  return std::array<std::string_view, 4>{"Free", "Linked", "PendingIncomingFromMe", "PendingOutgoingToMe"};
}

// One portal as PortalList reports it. The area is given by id and by display name, so the list
// can be shown for areas the client holds no state of.
struct PortalSummary {
  std::string portal_id;
  std::string owner_player_id;
  std::string area_id;
  std::string area_display_name;
  int32_t x = 0;
  int32_t y = 0;
  // An enum over uint8_t in memory; in JSON it appears as its name, for example "Linked".
  PortalStatus status = PortalStatus::Free;
  static constexpr auto fields() {
    return std::tuple{field("portal_id", &PortalSummary::portal_id),
                      field("owner_player_id", &PortalSummary::owner_player_id),
                      field("area_id", &PortalSummary::area_id),
                      field("area_display_name", &PortalSummary::area_display_name), field("x", &PortalSummary::x),
                      field("y", &PortalSummary::y), field("status", &PortalSummary::status)};
  }
  bool operator==(const PortalSummary&) const = default;
};

struct DebugConnectionInfo {
  std::string player_name;
  uint64_t conn_id = 0;
  // Area ids, not area states; the vector does not itself prevent an id from appearing twice.
  std::vector<std::string> subscribed_areas;
  static constexpr auto fields() {
    return std::tuple{field("player_name", &DebugConnectionInfo::player_name),
                      field("conn_id", &DebugConnectionInfo::conn_id),
                      field("subscribed_areas", &DebugConnectionInfo::subscribed_areas)};
  }
  bool operator==(const DebugConnectionInfo&) const = default;
};

// The timing and broadcast figures inside DebugWorldMeta. Counts and the budget are integers,
// while averages and rates are doubles, so the budget must be converted before it is compared with
// tick_wall_avg_ms.
struct DebugServerPerf {
  uint64_t tick_budget_ms = 0;
  uint64_t window_ticks = 0;
  // A NaN in this or another double makes operator== false even against a copy, and message_text
  // prints it as null, since JSON has no form for it.
  double tick_wall_avg_ms = 0.0;
  double tick_wall_max_ms = 0.0;
  uint32_t tick_over_budget_count = 0;
  // Keyed by text and iterated in key order, so the systems come out alphabetically and not by
  // cost; a display that wants the slowest first has to sort them itself.
  std::map<std::string, double> systems_ms_per_tick;
  double broadcast_ticks_with_deltas_per_tick = 0.0;
  double broadcast_areas_per_tick = 0.0;
  double broadcast_sends_per_tick = 0.0;
  double broadcast_serialize_calls_per_tick = 0.0;
  double broadcast_payload_bytes_per_tick = 0.0;
  double process_cpu_percent = 0.0;
  double process_memory_mb = 0.0;
  using D = DebugServerPerf;
  static constexpr auto fields() {
    return std::tuple{field("tick_budget_ms", &D::tick_budget_ms),
                      field("window_ticks", &D::window_ticks),
                      field("tick_wall_avg_ms", &D::tick_wall_avg_ms),
                      field("tick_wall_max_ms", &D::tick_wall_max_ms),
                      field("tick_over_budget_count", &D::tick_over_budget_count),
                      defaulted_field("systems_ms_per_tick", &D::systems_ms_per_tick),
                      field("broadcast_ticks_with_deltas_per_tick", &D::broadcast_ticks_with_deltas_per_tick),
                      field("broadcast_areas_per_tick", &D::broadcast_areas_per_tick),
                      field("broadcast_sends_per_tick", &D::broadcast_sends_per_tick),
                      field("broadcast_serialize_calls_per_tick", &D::broadcast_serialize_calls_per_tick),
                      field("broadcast_payload_bytes_per_tick", &D::broadcast_payload_bytes_per_tick),
                      field("process_cpu_percent", &D::process_cpu_percent),
                      field("process_memory_mb", &D::process_memory_mb)};
  }
  bool operator==(const DebugServerPerf&) const = default;
};

namespace msg {

// The first alternative of ServerMessage, so a default-constructed ServerMessage is a Welcome with
// an empty player_id; an empty id can thus mean that nothing was read yet.
struct Welcome {
  static constexpr std::string_view wire_name = "Welcome";
  std::string player_id;
  static constexpr auto fields() { return std::tuple{field("player_id", &Welcome::player_id)}; }
  bool operator==(const Welcome&) const = default;
};

QM_UNIT_MESSAGE(Pong);
// Ok and Pong carry no data, so nothing in them says which client message they belong to; a
// receiver that needs to know has to keep track itself.
QM_UNIT_MESSAGE(Ok);

// The only field is free text, with no code to branch on: show or log it rather than match its
// wording.
struct Error {
  static constexpr std::string_view wire_name = "Error";
  std::string message;
  static constexpr auto fields() { return std::tuple{field("message", &Error::message)}; }
  bool operator==(const Error&) const = default;
};

// grid[y][x] is the terrain of tile (x, y).
struct AreaState {
  // The JSON form of this message repeats every entity and every tile of the grid by name, so
  // message_text of an area can be very long.
  static constexpr std::string_view wire_name = "AreaState";
  std::string area_id;
  std::vector<SerializedEntity> entities;
  std::vector<std::vector<TileKind>> grid;
  // Following grid[y][x], the width counts along x, within a row, and the height counts the rows.
  // They are fields of their own, so code that indexes grid should respect the sizes of its
  // vectors.
  uint32_t map_width = 0;
  uint32_t map_height = 0;
  std::string map_display_name;
  // None and an empty id are kept apart, as in SerializedEntity::owner_id.
  std::optional<std::string> map_owner_id;
  uint64_t world_tick = 0;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &AreaState::area_id),
                      field("entities", &AreaState::entities),
                      field("grid", &AreaState::grid),
                      field("map_width", &AreaState::map_width),
                      field("map_height", &AreaState::map_height),
                      defaulted_field("map_display_name", &AreaState::map_display_name),
                      defaulted_field("map_owner_id", &AreaState::map_owner_id),
                      defaulted_field("world_tick", &AreaState::world_tick)};
  }
  bool operator==(const AreaState&) const = default;
};

// Changes to one area. The vector keeps the events in the order sent and may hold several for the
// same id, so code must not take one event per entity for granted.
struct StateUpdate {
  static constexpr std::string_view wire_name = "StateUpdate";
  std::string area_id;
  std::vector<EntityDelta> events;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &StateUpdate::area_id), field("events", &StateUpdate::events)};
  }
  bool operator==(const StateUpdate&) const = default;
};

struct PlayerInitialized {
  static constexpr std::string_view wire_name = "PlayerInitialized";
  std::string starting_area_id;
  static constexpr auto fields() { return std::tuple{field("starting_area_id", &PlayerInitialized::starting_area_id)}; }
  bool operator==(const PlayerInitialized&) const = default;
};

// The flag and the area are independent fields: is_new being false does not by itself promise a
// starting_area_id, so test it before use.
struct PlayerStatus {
  static constexpr std::string_view wire_name = "PlayerStatus";
  bool is_new = false;
  std::optional<std::string> starting_area_id;
  static constexpr auto fields() {
    return std::tuple{field("is_new", &PlayerStatus::is_new),
                      defaulted_field("starting_area_id", &PlayerStatus::starting_area_id)};
  }
  bool operator==(const PlayerStatus&) const = default;
};

struct BuildableList {
  static constexpr std::string_view wire_name = "BuildableList";
  std::vector<BuildableInfo> items;
  static constexpr auto fields() { return std::tuple{field("items", &BuildableList::items)}; }
  bool operator==(const BuildableList&) const = default;
};

struct PlantableList {
  static constexpr std::string_view wire_name = "PlantableList";
  std::vector<PlantableInfo> items;
  static constexpr auto fields() { return std::tuple{field("items", &PlantableList::items)}; }
  bool operator==(const PlantableList&) const = default;
};

// Holds recipes without naming the workshop they are for, although GetRecipes asks by
// workshop_entity_id; a receiver that shows several workshops has to remember which one it asked
// about.
struct RecipeList {
  static constexpr std::string_view wire_name = "RecipeList";
  std::vector<RecipeInfo> recipes;
  static constexpr auto fields() { return std::tuple{field("recipes", &RecipeList::recipes)}; }
  bool operator==(const RecipeList&) const = default;
};

// Uses the same full SerializedEntity as AreaState, so code that reads an entity's components
// works on both. There is no area field at the level of the message.
struct MyColonists {
  static constexpr std::string_view wire_name = "MyColonists";
  std::vector<SerializedEntity> colonists;
  static constexpr auto fields() { return std::tuple{field("colonists", &MyColonists::colonists)}; }
  bool operator==(const MyColonists&) const = default;
};

struct MyFactionGoals {
  static constexpr std::string_view wire_name = "MyFactionGoals";
  std::vector<FactionGoal> goals;
  static constexpr auto fields() { return std::tuple{field("goals", &MyFactionGoals::goals)}; }
  bool operator==(const MyFactionGoals&) const = default;
};

struct PortalList {
  static constexpr std::string_view wire_name = "PortalList";
  std::vector<PortalSummary> portals;
  static constexpr auto fields() { return std::tuple{field("portals", &PortalList::portals)}; }
  bool operator==(const PortalList&) const = default;
};

// Gathers the debug figures in one message. The lists and the perf record are its own copies, so
// they can be kept after the message's source bytes are gone.
struct DebugWorldMeta {
  static constexpr std::string_view wire_name = "DebugWorldMeta";
  uint64_t tick = 0;
  std::vector<std::string> area_ids;
  uint64_t registry_entity_defs = 0;
  uint64_t registry_recipes = 0;
  uint32_t ecs_entities = 0;
  std::vector<DebugConnectionInfo> connections;
  uint64_t connected_players = 0;
  // Held by value, not as an optional, so there is no way to ask whether it was sent: its starting
  // state is all zeros with an empty map, and a budget of 0 must not be divided by.
  DebugServerPerf perf;
  using D = DebugWorldMeta;
  static constexpr auto fields() {
    return std::tuple{field("tick", &D::tick),
                      field("area_ids", &D::area_ids),
                      field("registry_entity_defs", &D::registry_entity_defs),
                      field("registry_recipes", &D::registry_recipes),
                      field("ecs_entities", &D::ecs_entities),
                      field("connections", &D::connections),
                      defaulted_field("connected_players", &D::connected_players),
                      defaulted_field("perf", &D::perf)};
  }
  bool operator==(const DebugWorldMeta&) const = default;
};

QM_UNIT_MESSAGE(SaveComplete);

struct WorldClock {
  static constexpr std::string_view wire_name = "WorldClock";
  // 64 bits and unsigned, like AreaState::world_tick. Subtracting a later tick from an earlier one
  // wraps around to a huge number, so compare before taking a difference.
  uint64_t tick = 0;
  static constexpr auto fields() { return std::tuple{field("tick", &WorldClock::tick)}; }
  bool operator==(const WorldClock&) const = default;
};

// Repeats the name and owner fields of AreaState under the same names, so an area's heading can
// change without its entities and grid being sent again.
struct MapMetaUpdated {
  static constexpr std::string_view wire_name = "MapMetaUpdated";
  std::string area_id;
  std::string map_display_name;
  // Written to JSON as null when absent, like every optional.
  std::optional<std::string> map_owner_id;
  static constexpr auto fields() {
    return std::tuple{field("area_id", &MapMetaUpdated::area_id),
                      field("map_display_name", &MapMetaUpdated::map_display_name),
                      defaulted_field("map_owner_id", &MapMetaUpdated::map_owner_id)};
  }
  bool operator==(const MapMetaUpdated&) const = default;
};

#undef QM_UNIT_MESSAGE

}  // namespace msg

using ServerMessage =
    std::variant<msg::Welcome, msg::Pong, msg::Ok, msg::Error, msg::AreaState, msg::StateUpdate,
                 msg::PlayerInitialized, msg::PlayerStatus, msg::BuildableList, msg::PlantableList, msg::RecipeList,
                 msg::MyColonists, msg::MyFactionGoals, msg::PortalList, msg::DebugWorldMeta, msg::SaveComplete,
                 msg::WorldClock, msg::MapMetaUpdated>;
// As for ClientMessage, guards the count and not the order. A new server message needs a struct,
// an entry in the variant and a new number here; inserting it before the end shifts the index of
// every alternative after it.
static_assert(std::variant_size_v<ServerMessage> == 18);

// ---- the codec -----------------------------------------------------------------------------------

// One ClientMessage as exactly one MessagePack value in the compact positional form.
std::vector<uint8_t> encode_client_message(const ClientMessage& message);

// One binary WebSocket payload as a ServerMessage; none when it is not exactly one valid message.
std::optional<ServerMessage> decode_server_message(std::span<const uint8_t> payload);

// The same for a ClientMessage: what a recorded session's client sent, read back by tools and the replay.
std::optional<ClientMessage> decode_client_message(std::span<const uint8_t> payload);

// The positional form of any ServerMessage; servers write it, the client never does. Used by tools,
// tests and benchmarks to produce payloads.
std::vector<uint8_t> encode_server_message(const ServerMessage& message);

}  // namespace qm
