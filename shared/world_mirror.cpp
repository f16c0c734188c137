// The mirror's lookups, and what each server message does to it.
#include "shared/world_mirror.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qm {
namespace {

// Calls apply(i, hash of id(i)) for i = 0 .. count - 1, in order. A lookup in an area's entities
// first misses the cache on its table slot; hashing ids a few items ahead and prefetching their slots
// lets neighbouring lookups overlap those misses instead of paying them one after another. (Prefetching
// the nodes as well, once their slots have arrived, measured no better.)
template <class Id, class Apply>
void with_lookahead(const EntityMap& entities, size_t count, Id id, Apply apply) {
  constexpr size_t kAhead = 8;
  std::array<size_t, 2 * kAhead> hashes{};  // a ring: item i's hash lives from step i to step i + kAhead
  const auto hash_of_item = [&](size_t i) -> size_t& { return hashes[i % hashes.size()]; };
  for (size_t step = 0; step < count + kAhead; ++step) {
    if (step < count) entities.prefetch_slot(hash_of_item(step) = EntityMap::hash_of(id(step)));
    if (step >= kAhead) apply(step - kAhead, hash_of_item(step - kAhead));
  }
}

}  // namespace

// ---- lookups -------------------------------------------------------------------------------------

AreaCache* WorldMirror::active_area() {
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const AreaCache* WorldMirror::active_area() const {
  const auto it = areas.find(active_area_id);
  return it == areas.end() ? nullptr : &it->second;
}

const SerializedEntity* WorldMirror::find_entity(std::string_view id) const {
  if (const AreaCache* active = active_area()) {
    if (const auto it = active->entities.find(id); it != active->entities.end()) return &it->second;
  }
  // `areas` iterates in ascending byte order of the ids.
  const SerializedEntity* remembered = nullptr;
  for (const auto& [area_id, area] : areas) {
    if (area_id == active_area_id) continue;
    const auto it = area.entities.find(id);
    if (it == area.entities.end()) continue;
    if (it->second.position && it->second.position->area == area_id) return &it->second;
    if (!remembered) remembered = &it->second;
  }
  return remembered;
}

// ---- applying messages ---------------------------------------------------------------------------

void WorldMirror::apply(msg::PlayerStatus& m) {
  if (!m.is_new) return;
  std::string player = std::move(my_player_id);
  RetiredEntities kept = std::move(retired);
  for (auto& [id, area] : areas) kept.add(std::move(area.entities));
  *this = WorldMirror{};
  my_player_id = std::move(player);
  retired = std::move(kept);
}

void WorldMirror::apply(msg::AreaState& snapshot) {
  world_tick = snapshot.world_tick;
  AreaCache area;
  auto& entities = snapshot.entities;
  area.entities.reserve(entities.size());
  with_lookahead(
      area.entities, entities.size(), [&](size_t i) -> std::string_view { return entities[i].id; },
      [&](size_t i, size_t hash) {
        // A repeated id: the last one wins.
        retired.add(area.entities.put(entities[i].id, hash, std::move(entities[i])));
      });
  if (const auto previous = areas.find(snapshot.area_id); previous != areas.end())
    retired.add(std::move(previous->second.entities));
  area.grid = std::move(snapshot.grid);
  area.map_display_name = std::move(snapshot.map_display_name);
  area.map_owner_id = std::move(snapshot.map_owner_id);
  area.map_width = snapshot.map_width;
  area.map_height = snapshot.map_height;
  areas.insert_or_assign(snapshot.area_id, std::move(area));
  active_area_id = snapshot.area_id;
}

void WorldMirror::apply(msg::StateUpdate& update) {
  const auto it = areas.find(update.area_id);
  if (it == areas.end()) return;
  EntityMap& entities = it->second.entities;
  auto& events = update.events;
  with_lookahead(
      entities, events.size(), [&](size_t i) -> std::string_view { return events[i].id; },
      [&](size_t i, size_t hash) {
        EntityDelta& event = events[i];
        std::visit(
            [&](auto& kind) {
              using K = std::decay_t<decltype(kind)>;
              if constexpr (std::is_same_v<K, delta::Full>) {
                // An entity is its id: one sent under another id takes the one it is filed under, so
                // what is written of the mirror (a keyframe) reads back filed as it was.
                if (kind.entity.id != event.id) kind.entity.id = event.id;
                retired.add(entities.put(event.id, hash, std::move(kind.entity)));
              } else if constexpr (std::is_same_v<K, delta::Destroy>) {
                retired.add(entities.extract(event.id, hash));
              } else {
                entities.set_position(event.id, hash, std::move(kind.position));
              }
            },
            event.delta);
      });
}

void WorldMirror::apply(msg::MapMetaUpdated& m) {
  const auto it = areas.find(m.area_id);
  if (it == areas.end()) return;
  it->second.map_display_name = std::move(m.map_display_name);
  it->second.map_owner_id = std::move(m.map_owner_id);
}

void WorldMirror::apply(msg::DebugWorldMeta& m) {
  debug_area_ids = std::move(m.area_ids);
  world_tick = m.tick;
}

void WorldMirror::forget_area(std::string_view area_id) {
  const auto it = areas.find(area_id);
  if (it == areas.end()) return;
  retired.add(std::move(it->second.entities));
  areas.erase(it);
}

void WorldMirror::set_my_faction_goals(std::vector<FactionGoal> goals) {
  std::stable_sort(goals.begin(), goals.end(), [](const FactionGoal& a, const FactionGoal& b) {
    return std::tie(a.def_id, a.area_id) < std::tie(b.def_id, b.area_id);
  });
  my_faction_goals = std::move(goals);
}

void WorldMirror::set_colonist_ids_from_server(const std::vector<SerializedEntity>& colonists) {
  std::vector<std::string> ids;
  for (const auto& e : colonists) {
    if (e.pawn && e.owner_id == my_player_id) ids.push_back(e.id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  my_colonist_ids = std::move(ids);
}

void apply_to_mirror(WorldMirror& mirror, ServerMessage& message) {
  std::visit(
      [&](auto& m) {
        if constexpr (AppliedToMirror<std::decay_t<decltype(m)>>) mirror.apply(m);
      },
      message);
}

}  // namespace qm
