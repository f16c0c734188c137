// The client's mirror against the recorder's: random sessions play through the real frame loop while
// the recorder's state follows the same messages, both ways, as the recorder's thread sees them; a
// fresh client given the recorder's keyframe must then hold what the client that played holds, area
// for area and entity for entity, in the same order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../client/fixtures.hpp"
#include "loop_harness.hpp"
#include "shared/session_state.hpp"
#include "sync/mirror_access.hpp"
#include "sync/net_messages.hpp"

namespace qm {
namespace {

// More areas than the client caches, so it evicts them and unsubscribes.
constexpr int kAreas = kMaxCachedAreas + 4;
constexpr int kEntityIds = 40;

struct Oracle : test::LoopHarness {
  std::mt19937 random;
  recording::SessionState recorded;

  std::string area_name(int i) const { return "area" + std::to_string(i); }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  bool one_in(int n) { return below(n) == 0; }

  SerializedEntity random_entity(const std::string& area) {
    const std::string id = "e" + std::to_string(below(kEntityIds));
    SerializedEntity e = one_in(3) ? test::pawn(id, area, below(32), below(24), one_in(2) ? "p-ada" : "p-bo")
                                   : test::entity(id, area, below(32), below(24));
    if (one_in(4)) e.name = Name{"N" + std::to_string(below(100)), "N", ""};
    return e;
  }
  msg::AreaState random_snapshot(const std::string& area) {
    msg::AreaState s = snapshot(area);
    for (int n = below(12); n > 0; --n) s.entities.push_back(random_entity(area));  // ids may repeat
    s.map_display_name = "Map " + std::to_string(below(5));
    if (one_in(2)) s.map_owner_id = "p-ada";
    s.world_tick = static_cast<uint64_t>(below(1000));
    return s;
  }
  msg::StateUpdate random_update() {
    msg::StateUpdate u;
    u.area_id = area_name(below(kAreas));
    for (int n = below(6) + 1; n > 0; --n) {
      const std::string id = "e" + std::to_string(below(kEntityIds));
      switch (below(3)) {
        case 0: u.events.push_back({id, delta::Full{random_entity(u.area_id)}}); break;
        case 1: u.events.push_back({id, delta::Destroy{}}); break;
        default: u.events.push_back({id, delta::Position{Position{below(32), below(24), u.area_id}}}); break;
      }
    }
    return u;
  }
  ServerMessage random_message() {
    switch (below(12)) {
      case 0:
      case 1: return random_snapshot(area_name(below(kAreas)));
      case 2: return msg::MapMetaUpdated{area_name(below(kAreas)), "Renamed " + std::to_string(below(9)), std::nullopt};
      case 3: return msg::WorldClock{static_cast<uint64_t>(below(100000))};
      case 4: {
        msg::DebugWorldMeta meta;
        meta.tick = static_cast<uint64_t>(below(100000));
        for (int i = below(4); i > 0; --i) meta.area_ids.push_back(area_name(below(kAreas)));
        return meta;
      }
      case 5: {
        msg::MyColonists colonists;
        for (int i = below(4); i > 0; --i) colonists.colonists.push_back(random_entity(area_name(0)));
        return colonists;
      }
      case 6: {
        msg::MyFactionGoals goals;
        for (int i = below(4); i > 0; --i)
          goals.goals.push_back({one_in(2) ? "LogReserve" : "FoodStockpile", area_name(below(3))});
        return goals;
      }
      case 7: {
        BuildableInfo hut;
        hut.id = "hut" + std::to_string(below(3));
        return msg::BuildableList{{hut}};
      }
      case 8: {
        PlantableInfo berry;
        berry.id = "berry" + std::to_string(below(3));
        return msg::PlantableList{{berry}};
      }
      default: return random_update();
    }
  }

  // The server's message reaches both, and what the client sends in answer reaches the recorder.
  void give(ServerMessage m) {
    recorded.received(encode_server_message(m));
    ASSERT_TRUE(peers.back().deliver(std::move(m)));
    frame();
    for (const ClientMessage& sent : peers.back().take_sent()) {
      if (std::holds_alternative<msg::UnsubscribeFromArea>(sent)) ++unsubscribed;
      recorded.sent(encode_client_message(sent));
    }
  }
  int unsubscribed = 0;  // areas the client evicted, over every session
  int reconnects = 0;

  // The connection drops, and the client logs in again: the area in view comes back first.
  void reconnect() {
    peers.back().end(ConnectionEnd{EndCause::Reset, "the connection was reset"});
    recorded.ended();
    frame();
    clock.t += std::chrono::seconds(2);  // past the first automatic try's wait
    const size_t before = peers.size();
    frame();
    ASSERT_EQ(peers.size(), before + 1) << "the client reconnects by itself";
    recorded.began();
    const std::string area = app.game.world().active_area_id;
    give(msg::Welcome{"p-ada"});
    give(msg::PlayerStatus{false, area_name(0)});
    give(random_snapshot(area));
    ASSERT_FALSE(app.loss) << "the first snapshot ends the loss";
    ++reconnects;
  }

  void play(uint32_t seed) {
    random.seed(seed);
    connect_as("Ada");
    recorded.began();
    give(msg::Welcome{"p-ada"});
    give(msg::PlayerStatus{false, area_name(0)});
    give(random_snapshot(area_name(0)));
    ASSERT_EQ(loop.screen(), Screen::Playing);
    for (int i = 0; i < 300; ++i) {
      if (one_in(60)) {
        reconnect();
      } else {
        give(random_message());
      }
    }
    // More than the area in view to write, whatever came last.
    for (int i = 1; i < 4; ++i) give(random_snapshot(area_name(i)));
  }
};

// A fresh client given the keyframe, through the handlers any client applies messages with.
AppState client_of(const std::vector<ServerMessage>& keyframe) {
  AppState fresh;
  Phase phase = Phase::Connecting;
  Requests ignored;
  for (ServerMessage m : keyframe) {
    if (apply_message(fresh, phase, m, 0.0, ignored)) phase = Phase::Playing;
  }
  return fresh;
}

// An area's entities, in order, as a line a failure shows.
std::string listed(const AreaCache& area) {
  std::string out;
  for (const auto& [id, e] : area.entities) {
    out += id;
    if (e.position)
      out += "@" + std::to_string(e.position->x) + "," + std::to_string(e.position->y) + "," + e.position->area;
    out += " ";
  }
  return out;
}

void expect_same(const WorldMirror& played, const WorldMirror& fresh) {
  EXPECT_EQ(fresh.my_player_id, played.my_player_id);
  EXPECT_EQ(fresh.active_area_id, played.active_area_id);
  EXPECT_EQ(fresh.world_tick, played.world_tick);
  EXPECT_EQ(fresh.my_colonist_ids, played.my_colonist_ids);
  EXPECT_EQ(fresh.my_faction_goals, played.my_faction_goals);
  EXPECT_EQ(fresh.debug_area_ids, played.debug_area_ids);
  EXPECT_EQ(fresh.buildables, played.buildables);
  EXPECT_EQ(fresh.plantables, played.plantables);
  ASSERT_EQ(fresh.areas.size(), played.areas.size());
  for (const auto& [id, area] : played.areas) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(fresh.areas.contains(id));
    const AreaCache& other = fresh.areas.at(id);
    EXPECT_EQ(other.grid, area.grid);
    EXPECT_EQ(other.map_width, area.map_width);
    EXPECT_EQ(other.map_height, area.map_height);
    EXPECT_EQ(other.map_display_name, area.map_display_name);
    EXPECT_EQ(other.map_owner_id, area.map_owner_id);
    std::vector<SerializedEntity> a;
    std::vector<SerializedEntity> b;
    for (const auto& [entity_id, e] : area.entities) a.push_back(e);
    for (const auto& [entity_id, e] : other.entities) b.push_back(e);
    EXPECT_EQ(b, a) << "played: " << listed(area) << "\nfresh:  " << listed(other);
  }
}

TEST_F(Oracle, AKeyframeGivesAFreshClientTheMirrorPlayingGaveIt) {
  test::StderrCapture quiet;
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    play(seed);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(recorded.has_world());
    const WorldMirror& played = app.game.world();
    ASSERT_GT(played.areas.size(), 1u);
    expect_same(played, client_of(recorded.keyframe()).game.world());
    // The next session starts from the title screen, with nothing of this one.
    app.leave_game();
    loop.start_with(transition::ToTitle{});
    recorded = recording::SessionState{};
  }
  EXPECT_GT(unsubscribed, 0) << "the sessions overflowed the cache";
  EXPECT_GT(reconnects, 0) << "the sessions reconnected";
}

}  // namespace
}  // namespace qm
