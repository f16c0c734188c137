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
  mirror(b.game()).apply(m);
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
  mirror(b.game()).apply(m);
  if (m.is_new) {
    b.app.embark = roll_embark(b.app.rng);
    b.transition = transition::ToEmbark{};
  } else if (m.starting_area_id) {
    subscribe_and_fetch(b, *m.starting_area_id);
  }
}

// What only changes the mirror.
template <class M>
void mirrored(Batch& b, M& m) {
  mirror(b.game()).apply(m);
}

// Offers of a link to one of the player's portals that this update brings: announced as they arrive,
// for the portal's panel shows them only while it is open.
std::vector<PortalOfferRef> new_portal_offers(const GameState& game, const msg::StateUpdate& update) {
  std::vector<PortalOfferRef> arrived;
  const auto area = game.world().areas.find(update.area_id);
  for (const EntityDelta& event : update.events) {
    const auto* full = std::get_if<delta::Full>(&event.delta);
    if (!full || !full->entity.pending_portal_offers || full->entity.owner_id != game.world().my_player_id) continue;
    const SerializedEntity* before = nullptr;
    if (area != game.world().areas.end()) {
      const auto it = area->second.entities.find(event.id);
      if (it != area->second.entities.end()) before = &it->second;
    }
    for (const PortalOfferRef& offer : full->entity.pending_portal_offers->incoming) {
      const bool known = before && before->pending_portal_offers &&
                         std::ranges::find(before->pending_portal_offers->incoming, offer) !=
                             before->pending_portal_offers->incoming.end();
      if (!known) arrived.push_back(offer);
    }
  }
  return arrived;
}

void state_update(Batch& b, msg::StateUpdate& m) {
  const std::vector<PortalOfferRef> offers = new_portal_offers(b.game(), m);
  apply_state_update(b.game(), m);
  for (const PortalOfferRef& offer : offers) {
    std::string text = fmt::format("{} offers to link portals with you", offer.player_id);
    log_line("[client] " + text);
    b.app.diagnostics.notify(std::move(text), b.now);
  }
}

void save_complete(Batch& b, msg::SaveComplete&) {
  log_line("[client] Save complete");
  b.game().save_complete(b.now);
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
  mirror(b.game()).apply(m);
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
  std::vector<std::string> others;
  for (const auto& [id, area] : b.game().world().areas)
    if (id != m.area_id) others.push_back(id);
  for (const std::string& id : others) evict_area(b.game(), id);
  apply_area_snapshot(b.transition, b.app, std::move(m), SnapshotMode::Connecting, b.requests);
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
                                      &player_status, &mirrored<msg::MyColonists>, &mirrored<msg::MyFactionGoals>>();
constexpr auto kEmbark = handlers<&connecting_error>();
constexpr auto kReconnecting = handlers<&welcome, &reconnect_error, &reconnect_status, &reconnect_snapshot,
                                        &mirrored<msg::MyColonists>, &mirrored<msg::MyFactionGoals>>();
constexpr auto kPlaying =
    handlers<&playing_error, &playing_snapshot, &state_update, &mirrored<msg::BuildableList>,
             &mirrored<msg::PlantableList>, &mirrored<msg::RecipeList>, &mirrored<msg::MyColonists>,
             &mirrored<msg::MyFactionGoals>, &mirrored<msg::PortalList>, &mirrored<msg::DebugWorldMeta>, &save_complete,
             &mirrored<msg::WorldClock>, &mirrored<msg::MapMetaUpdated>>();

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
    app.diagnostics.report(DiagnosticKind::ServerError, fmt::format("[client] Error: {}", message), wall_clock_time());
    app.status_line = fmt::format("{}{}", AppState::kErrorPrefix, message);
    return;
  }
  // Shown in the window as well as logged: a player started from the desktop never sees the log.
  app.diagnostics.server_error(message, wall_clock_time(), now);
  game.server_error(message, now);
}

void evict_area(GameState& game, std::string_view area_id) {
  mirror(game).forget_area(area_id);
  game.camera().forget(area_id);
}

void apply_area_snapshot(std::optional<ScreenTransition>& transition, AppState& app, msg::AreaState snapshot,
                         SnapshotMode mode, Requests& requests) {
  GameState& game = app.game;
  if (!game.world().areas.contains(snapshot.area_id)) {
    game.camera().first_look(snapshot.area_id, {static_cast<float>(snapshot.map_width) * 0.5f,
                                                static_cast<float>(snapshot.map_height) * 0.5f});
  }
  // Shown before it is applied: what belongs to the area it replaces in view goes with that one.
  game.show_area(snapshot.area_id);
  mirror(game).apply(snapshot);

  if (mode == SnapshotMode::Playing) {
    // The cache's bound: the first areas other than the one in view go, and their subscriptions.
    std::vector<std::string> evicted;
    for (const auto& [id, area] : game.world().areas) {
      if (game.world().areas.size() - evicted.size() <= kMaxCachedAreas) break;
      if (id != game.world().active_area_id) evicted.push_back(id);
    }
    for (std::string& id : evicted) {
      evict_area(game, id);
      requests.push_back(msg::UnsubscribeFromArea{std::move(id)});
    }
  }

  if (std::optional<std::string> pending = game.take_expected_selection()) {
    const AreaCache* active = game.active_area();
    if (active && active->entities.contains(*pending))
      for (ClientMessage& asked : game.select_entity(std::move(pending), std::nullopt))
        requests.push_back(std::move(asked));
  }

  requests.push_back(msg::GetMyColonists{});
  if (mode == SnapshotMode::Connecting) transition = transition::ToPlaying{};
}

void apply_state_update(GameState& game, msg::StateUpdate& update) {
  mirror(game).apply(update);
  // A destroyed selection goes, even when a later delta of the same list brings the entity back.
  if (update.area_id != mirror(game).active_area_id || !game.selected_id()) return;
  for (const auto& event : update.events) {
    if (std::holds_alternative<delta::Destroy>(event.delta) && event.id == *game.selected_id()) {
      game.selection_destroyed();
      return;
    }
  }
}

}  // namespace qm
