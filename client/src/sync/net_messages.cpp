// Applying server messages: one table of handlers per phase, the area snapshot and the entity deltas.
#include "sync/net_messages.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include <fmt/format.h>

#include "base/log.hpp"
#include "sync/mirror_access.hpp"

namespace qm {
namespace {

// What one handler sees: the application, the frame clock, the slot for a transition, and what the
// message asks of the server.
struct Batch {
  AppState& app;
  std::optional<ScreenTransition>& transition;
  double now;
  Requests& requests;
  GameState& game() { return app.game; }
  void send(ClientMessage message) { requests.push_back(std::move(message)); }
};

// ---- handlers ------------------------------------------------------------------------------------

void subscribe_and_fetch(Batch& b, const std::string& area_id) {
  b.app.status_line = "Loading world...";
  b.send(msg::SubscribeToArea{area_id});
  b.send(msg::FetchAreaState{area_id});
}

void welcome(Batch& b, msg::Welcome& m) {
  mirror(b.game()).my_player_id = std::move(m.player_id);
  b.app.status_line = "Checking player...";
  b.send(msg::CheckPlayer{});
}

void connecting_error(Batch& b, msg::Error& m) { on_error(b.app, std::move(m.message), false, b.now); }
void playing_error(Batch& b, msg::Error& m) { on_error(b.app, std::move(m.message), true, b.now); }

void connecting_snapshot(Batch& b, msg::AreaState& m) {
  apply_area_snapshot(b.transition, b.app, std::move(m), SnapshotMode::Connecting, b.requests);
}
void playing_snapshot(Batch& b, msg::AreaState& m) {
  std::optional<ScreenTransition> none;
  apply_area_snapshot(none, b.app, std::move(m), SnapshotMode::Playing, b.requests);
}

void player_initialized(Batch& b, msg::PlayerInitialized& m) { subscribe_and_fetch(b, m.starting_area_id); }

void player_status(Batch& b, msg::PlayerStatus& m) {
  if (m.is_new) {
    b.app.embark = roll_embark(b.app.rng);
    b.transition = transition::ToEmbark{};
  } else if (m.starting_area_id) {
    subscribe_and_fetch(b, *m.starting_area_id);
  }
}

void my_colonists(Batch& b, msg::MyColonists& m) { mirror(b.game()).set_colonist_ids_from_server(m.colonists); }
void my_faction_goals(Batch& b, msg::MyFactionGoals& m) { mirror(b.game()).set_my_faction_goals(std::move(m.goals)); }

void state_update(Batch& b, msg::StateUpdate& m) { apply_state_update(b.game(), m); }

void buildable_list(Batch& b, msg::BuildableList& m) { mirror(b.game()).buildables = std::move(m.items); }
void plantable_list(Batch& b, msg::PlantableList& m) { mirror(b.game()).plantables = std::move(m.items); }

void recipe_list(Batch& b, msg::RecipeList& m) { mirror(b.game()).recipes = std::move(m.recipes); }
void portal_list(Batch& b, msg::PortalList& m) { mirror(b.game()).portals = std::move(m.portals); }

void debug_world_meta(Batch& b, msg::DebugWorldMeta& m) {
  mirror(b.game()).debug_area_ids = std::move(m.area_ids);
  mirror(b.game()).world_tick = m.tick;
}

void save_complete(Batch& b, msg::SaveComplete&) {
  log_line("[client] Save complete");
  b.game().panels.save_pending = false;
  b.game().panels.toast.show("Save complete", b.now);
}

void world_clock(Batch& b, msg::WorldClock& m) { mirror(b.game()).world_tick = m.tick; }

void map_meta_updated(Batch& b, msg::MapMetaUpdated& m) {
  const auto it = mirror(b.game()).areas.find(m.area_id);
  if (it == mirror(b.game()).areas.end()) return;
  it->second.map_display_name = std::move(m.map_display_name);
  it->second.map_owner_id = std::move(m.map_owner_id);
}

// ---- reconnecting: the login again, on the playing screen -----------------------------------------

void reconnect_error(Batch& b, msg::Error& m) {
  if (!b.app.loss) return;
  ConnectionLoss& loss = *b.app.loss;
  // The area in view may be gone, or closed to the player: the starting area is the way back in.
  if (loss.starting_area && !loss.starting_area->empty() && loss.asked_area != *loss.starting_area) {
    log_line(fmt::format("[client] Server error: {}", m.message));
    loss.asked_area = *loss.starting_area;
    subscribe_and_fetch(b, loss.asked_area);
    return;
  }
  log_line(fmt::format("[client] Reconnect refused: {}", m.message));
  loss.refusal = std::move(m.message);
  loss.next_try.reset();
}

void reconnect_status(Batch& b, msg::PlayerStatus& m) {
  if (!b.app.loss) return;
  if (m.is_new) {
    // The world no longer knows the player: a new colony, as on a first login.
    b.app.embark = roll_embark(b.app.rng);
    b.transition = transition::ToEmbark{};
    return;
  }
  ConnectionLoss& loss = *b.app.loss;
  loss.starting_area = m.starting_area_id;
  // Back to the map that was in view, with its camera.
  loss.asked_area =
      mirror(b.game()).active_area_id.empty() ? m.starting_area_id.value_or("") : mirror(b.game()).active_area_id;
  if (!loss.asked_area.empty()) subscribe_and_fetch(b, loss.asked_area);
}

void reconnect_snapshot(Batch& b, msg::AreaState& m) {
  // Every other cached area goes: no entity of the old mirror may pass for current once the new
  // snapshot is in. The area itself keeps its camera, as any snapshot of a cached area does.
  GameState& game = b.game();
  for (auto it = mirror(game).areas.begin(); it != mirror(game).areas.end();) {
    if (it->first == m.area_id) {
      ++it;
      continue;
    }
    mirror(game).retired.add(std::move(it->second.entities));
    game.interaction.camera.centres.erase(it->first);
    it = mirror(game).areas.erase(it);
  }
  apply_area_snapshot(b.transition, b.app, std::move(m), SnapshotMode::Connecting, b.requests);
}

// ---- entity lookups ------------------------------------------------------------------------------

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

// ---- the tables ----------------------------------------------------------------------------------

using Handler = void (*)(Batch&, ServerMessage&);

template <class M, class V>
struct alternative_index;
template <class M, class... A>
struct alternative_index<M, std::variant<A...>> {
  static constexpr size_t value = [] {
    constexpr bool matches[] = {std::is_same_v<M, A>...};
    for (size_t i = 0; i < sizeof...(A); ++i)
      if (matches[i]) return i;
    return sizeof...(A);
  }();
};

template <class F>
struct handled_message;
template <class M>
struct handled_message<void (*)(Batch&, M&)> {
  using type = M;
};

template <auto F>
void dispatch(Batch& b, ServerMessage& m) {
  using M = typename handled_message<decltype(F)>::type;
  F(b, std::get<M>(m));
}

// A table indexed by the message's variant index; messages without a handler are dropped.
template <auto... F>
constexpr std::array<Handler, std::variant_size_v<ServerMessage>> handlers() {
  std::array<Handler, std::variant_size_v<ServerMessage>> table{};
  ((table[alternative_index<typename handled_message<decltype(F)>::type, ServerMessage>::value] = &dispatch<F>), ...);
  return table;
}

constexpr auto kConnecting = handlers<&welcome, &connecting_error, &connecting_snapshot, &player_initialized,
                                      &player_status, &my_colonists, &my_faction_goals>();
constexpr auto kEmbark = handlers<&connecting_error>();
constexpr auto kReconnecting =
    handlers<&welcome, &reconnect_error, &reconnect_status, &reconnect_snapshot, &my_colonists, &my_faction_goals>();
constexpr auto kPlaying = handlers<&playing_error, &playing_snapshot, &state_update, &buildable_list, &plantable_list,
                                   &recipe_list, &my_colonists, &my_faction_goals, &portal_list, &debug_world_meta,
                                   &save_complete, &world_clock, &map_meta_updated>();

const std::array<Handler, std::variant_size_v<ServerMessage>>& table_of(Phase phase) {
  switch (phase) {
    case Phase::Connecting: return kConnecting;
    case Phase::Embark: return kEmbark;
    case Phase::Reconnecting: return kReconnecting;
    case Phase::Playing: break;
  }
  return kPlaying;
}

}  // namespace

// What applying a message costs, in the unit of kEntitiesAppliedPerFrame.
size_t work_of(const ServerMessage& message) {
  if (const auto* update = std::get_if<msg::StateUpdate>(&message)) return std::max<size_t>(update->events.size(), 1);
  if (const auto* snapshot = std::get_if<msg::AreaState>(&message))
    return std::max<size_t>(snapshot->entities.size(), 1);
  return 1;
}

std::optional<ScreenTransition> apply_message(AppState& app, Phase phase, ServerMessage& message, double now,
                                              Requests& requests) {
  std::optional<ScreenTransition> transition;
  Batch b{app, transition, now, requests};
  if (const Handler handle = table_of(phase)[message.index()]) handle(b, message);
  return transition;
}

void on_error(AppState& app, std::string message, bool server_error, double now) {
  GameState& game = app.game;
  if (!server_error) {
    log_line(fmt::format("[client] Error: {}", message));
    app.status_line = fmt::format("Error: {}", message);
    return;
  }
  log_line(fmt::format("[client] Server error: {}", message));
  if (game.panels.save_pending) {
    game.panels.save_pending = false;
    game.panels.toast.show(fmt::format("Error: {}", message), now);
  }
  if (game.panels.faction_goals_open) game.panels.faction_goals_error = fmt::format("Error: {}", message);
}

void apply_area_snapshot(std::optional<ScreenTransition>& transition, AppState& app, msg::AreaState snapshot,
                         SnapshotMode mode, Requests& requests) {
  GameState& game = app.game;
  mirror(game).world_tick = snapshot.world_tick;

  AreaCache area;
  auto& entities = snapshot.entities;
  area.entities.reserve(entities.size());
  with_lookahead(
      area.entities, entities.size(), [&](size_t i) -> std::string_view { return entities[i].id; },
      [&](size_t i, size_t hash) {
        // A repeated id: the last one wins.
        mirror(game).retired.add(area.entities.put(entities[i].id, hash, std::move(entities[i])));
      });
  const auto previous = mirror(game).areas.find(snapshot.area_id);
  if (previous != mirror(game).areas.end()) {
    mirror(game).retired.add(std::move(previous->second.entities));
  } else {
    game.interaction.camera.centres.insert_or_assign(
        snapshot.area_id,
        std::pair{static_cast<float>(snapshot.map_width) * 0.5f, static_cast<float>(snapshot.map_height) * 0.5f});
  }
  area.grid = std::move(snapshot.grid);
  area.map_display_name = std::move(snapshot.map_display_name);
  area.map_owner_id = std::move(snapshot.map_owner_id);
  area.map_width = snapshot.map_width;
  area.map_height = snapshot.map_height;
  mirror(game).areas.insert_or_assign(snapshot.area_id, std::move(area));

  game.show_area(snapshot.area_id);

  if (mode == SnapshotMode::Playing) {
    std::vector<std::string> evicted;
    for (auto it = mirror(game).areas.begin();
         mirror(game).areas.size() > kMaxCachedAreas && it != mirror(game).areas.end();) {
      if (it->first == mirror(game).active_area_id) {
        ++it;
        continue;
      }
      evicted.push_back(it->first);
      mirror(game).retired.add(std::move(it->second.entities));
      game.interaction.camera.centres.erase(it->first);
      it = mirror(game).areas.erase(it);
    }
    for (auto& id : evicted) requests.push_back(msg::UnsubscribeFromArea{std::move(id)});
  }

  if (std::optional<std::string> pending = std::exchange(game.interaction.pending_select_id, std::nullopt)) {
    const AreaCache* active = game.active_area();
    if (active && active->entities.contains(*pending))
      for (ClientMessage& asked : game.select_entity(std::move(pending), std::nullopt))
        requests.push_back(std::move(asked));
  }

  requests.push_back(msg::GetMyColonists{});
  if (mode == SnapshotMode::Connecting) transition = transition::ToPlaying{};
}

void apply_state_update(GameState& game, msg::StateUpdate& update) {
  if (const auto it = mirror(game).areas.find(update.area_id); it != mirror(game).areas.end()) {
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
                  mirror(game).retired.add(entities.put(event.id, hash, std::move(kind.entity)));
                } else if constexpr (std::is_same_v<K, delta::Destroy>) {
                  mirror(game).retired.add(entities.extract(event.id, hash));
                } else {
                  entities.set_position(event.id, hash, std::move(kind.position));
                }
              },
              event.delta);
        });
  }
  // A destroyed selection goes, even when a later delta of the same list brings the entity back.
  if (update.area_id != mirror(game).active_area_id || !game.interaction.selected_entity_id) return;
  for (const auto& event : update.events) {
    if (std::holds_alternative<delta::Destroy>(event.delta) && event.id == *game.interaction.selected_entity_id) {
      game.interaction.selected_entity_id.reset();
      game.panels.info_tab = InfoTab::Info;
      return;
    }
  }
}

}  // namespace qm
