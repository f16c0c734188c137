// Server messages applied to the game state: the login, the playing phase, snapshots and deltas.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "app/panel_access.hpp"
#include "app/poll_phase.hpp"
#include "fixtures.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"

namespace qm {
namespace {

using test::area_with;
using test::entity;
using test::pawn;

// Server messages are queued on an in-memory peer, poll_phase takes them off as one frame would in
// a given phase, and the tests read the resulting game state, status line, notices and outgoing
// messages. A transition ends the batch, and so does the limit on entities applied per frame; what
// was not taken stays queued for the next poll. Most delta tests skip the queue and apply an
// update directly to a GameState. Entities that are replaced, destroyed or evicted move to a
// retired store, which is released separately, and several tests count what it holds.
msg::AreaState snapshot(std::string id, std::vector<SerializedEntity> entities = {}, uint32_t w = 64, uint32_t h = 48) {
  msg::AreaState s;
  s.area_id = std::move(id);
  s.entities = std::move(entities);
  s.map_width = w;
  s.map_height = h;
  s.grid.assign(h, std::vector<TileKind>(w, TileKind::Grass));
  return s;
}

// Taking the update by value lets tests write it in braces, while apply_state_update is still
// handed a named object.
void apply_update(GameState& g, msg::StateUpdate update) { apply_state_update(g, update); }

struct Poll : test::App {
  // Queues all the messages first and then polls once, so one call stands for one frame. The phase
  // is the caller's choice and does not follow the returned transition; a test that wants the next
  // screen has to pass its phase itself.
  std::optional<ScreenTransition> poll(Phase phase, std::vector<ServerMessage> messages, double now = 10.0) {
    for (auto& m : messages) EXPECT_TRUE(peer.deliver(std::move(m)));
    std::optional<ScreenTransition> transition;
    poll_phase(transition, app, phase, now);
    return transition;
  }
};

TEST(Login, WelcomeStatusAndInitializedDriveTheHandshake) {
  Poll t;
  test::StderrCapture log;
  EXPECT_FALSE(t.poll(Phase::Connecting, {msg::Welcome{"p-ada"}}).has_value());
  EXPECT_EQ(t.app.game.world().my_player_id, "p-ada");
  EXPECT_EQ(t.app.status_line, "Checking player...");
  // Sent messages are compared as whole lists, so an extra request would fail here as well as a
  // missing one.
  EXPECT_EQ(t.sent(), (std::vector<ClientMessage>{msg::CheckPlayer{}}));

  // A returning player without a starting area: nothing happens.
  EXPECT_FALSE(t.poll(Phase::Connecting, {msg::PlayerStatus{false, std::nullopt}}).has_value());
  EXPECT_EQ(t.app.status_line, "Checking player...");
  EXPECT_TRUE(t.sent().empty());

  EXPECT_FALSE(t.poll(Phase::Connecting, {msg::PlayerStatus{false, "home"}}).has_value());
  EXPECT_EQ(t.app.status_line, "Loading world...");
  // The subscription goes out before the request for the area's state.
  EXPECT_EQ(t.sent(), (std::vector<ClientMessage>{msg::SubscribeToArea{"home"}, msg::FetchAreaState{"home"}}));

  // A newly initialized player takes the same route into the area as a returning one.
  EXPECT_FALSE(t.poll(Phase::Connecting, {msg::PlayerInitialized{"isle"}}).has_value());
  EXPECT_EQ(t.sent(), (std::vector<ClientMessage>{msg::SubscribeToArea{"isle"}, msg::FetchAreaState{"isle"}}));
  EXPECT_EQ(log.text(), "");
}

TEST(Login, NewPlayerRollsAnEmbarkAndEndsTheBatch) {
  Poll t;
  t.app.rng = Pcg32(5);
  // A second generator with the same seed yields the same numbers, so the expected embark can be
  // rolled here without copying it. The comparison holds only if the roll starts from a generator
  // nothing else has drawn from.
  Pcg32 mirror(5);
  const auto transition = t.poll(Phase::Connecting, {msg::PlayerStatus{true, std::nullopt}, msg::Welcome{"late"}});
  EXPECT_EQ(transition, ScreenTransition(transition::ToEmbark{}));
  ASSERT_TRUE(t.app.embark.has_value());
  EXPECT_EQ(*t.app.embark, roll_embark(mirror));
  // The Welcome after the transition waits for the embark screen, which has no use for it.
  EXPECT_EQ(t.app.game.world().my_player_id, "");
  EXPECT_FALSE(t.poll(Phase::Embark, {}).has_value());
  EXPECT_EQ(t.app.game.world().my_player_id, "");
  // The queue is empty, so the Embark poll did take the late Welcome and dropped it, rather than
  // leaving it to be met again while playing.
  EXPECT_FALSE(t.app.network->try_receive().has_value());
}

TEST(Login, FirstSnapshotSwitchesToPlayingAndWhatFollowsItReachesThePlayingScreen) {
  Poll t;
  // Destroys the very entity the snapshot brings, so whether t1 is present tells if this update
  // has been applied yet.
  msg::StateUpdate update{"isle", {{"t1", delta::Destroy{}}}};
  const auto transition = t.poll(Phase::Connecting, {snapshot("isle", {entity("t1", "isle", 1, 1)}), update});
  EXPECT_EQ(transition, ScreenTransition(transition::ToPlaying{}));
  EXPECT_EQ(t.app.game.world().active_area_id, "isle");
  // The transition ended the batch after the snapshot, so t1 is still there; the poll in the
  // Playing phase then removes it.
  EXPECT_TRUE(t.app.game.world().areas.at("isle").entities.contains("t1"));
  EXPECT_EQ(t.sent(), (std::vector<ClientMessage>{msg::GetMyColonists{}}));
  EXPECT_FALSE(t.poll(Phase::Playing, {}).has_value());
  EXPECT_FALSE(t.app.game.world().areas.at("isle").entities.contains("t1"));
}

TEST(Errors, WhileConnectingOrEmbarkingTheyReplaceTheStatusLine) {
  for (const Phase phase : {Phase::Connecting, Phase::Embark}) {
    Poll t;
    test::StderrCapture log;
    // The text reaches the status line and the log unchanged, each with its own prefix.
    t.poll(phase, {msg::Error{"IO error: Connection refused (os error 111)"}});
    EXPECT_EQ(t.app.status_line, "Error: IO error: Connection refused (os error 111)");
    EXPECT_EQ(log.text(), "[client] Error: IO error: Connection refused (os error 111)\n");
  }
}

TEST(Errors, WhilePlayingTheyReachTheLogANoticeTheMessagesTheSaveToastAndTheGoalsWindow) {
  Poll t;
  {
    test::StderrCapture log;
    t.poll(Phase::Playing, {msg::Error{"(121, 133) is taken by Berry bush"}}, 3.0);
    EXPECT_EQ(log.text(), "[client] Server error: (121, 133) is taken by Berry bush\n");
    // A notice lasts from its arrival up to, but not including, kNoticeSeconds later: at 0.01
    // before the end it shows, and at the end itself it is gone.
    EXPECT_EQ(t.app.diagnostics.notices_at(3.0 + kNoticeSeconds - 0.01),
              std::vector<std::string_view>{"(121, 133) is taken by Berry bush"});
    EXPECT_EQ(t.app.diagnostics.notices_at(3.0 + kNoticeSeconds), std::vector<std::string_view>{});
    ASSERT_EQ(t.app.diagnostics.lines().size(), 1u);
    EXPECT_EQ(t.app.diagnostics.lines()[0].line, "[client] Server error: (121, 133) is taken by Berry bush");
    EXPECT_EQ(t.app.diagnostics.lines()[0].kind, DiagnosticKind::ServerError);
    // No save is pending and the goals window is closed, so neither the toast nor the goals note
    // takes the error. The status line also stays empty while playing.
    EXPECT_EQ(t.app.game.panels().toast.at(10.0), "");
    EXPECT_EQ(t.app.game.panels().goals.note, "");
    EXPECT_EQ(t.app.status_line, "");
  }
  // With a save pending and the goals window open, the next error reaches both. It also clears the
  // pending save, which would otherwise go on waiting for an answer that has already come.
  PanelAccess::of(t.app.game).save_pending = true;
  PanelAccess::of(t.app.game).layout.goals = true;
  test::StderrCapture log;
  t.poll(Phase::Playing, {msg::Error{"disk full"}}, 100.0);
  EXPECT_FALSE(t.app.game.panels().save_pending);
  // The toast starts at 100 and lasts two seconds, with the end excluded: 101.99 shows it and
  // 102.0 does not.
  EXPECT_EQ(t.app.game.panels().toast.at(101.99), "Error: disk full");
  EXPECT_EQ(t.app.game.panels().toast.at(102.0), "");
  EXPECT_EQ(t.app.game.panels().goals.note, "Error: disk full");
  EXPECT_EQ(log.text(), "[client] Server error: disk full\n");
}

// An offer of a link to one of the player's portals is announced once, as it arrives; offers already
// known, and offers to other players' portals, are not.
TEST(Playing, AnIncomingPortalOfferIsAnnouncedAsItArrives) {
  Poll t;
  mirror(t.app.game).my_player_id = "me";
  SerializedEntity mine = entity("gate", "isle", 1, 1);
  mine.owner_id = "me";
  // An offers record with nothing in it: the gate starts out known and without offers, so the
  // later update is what brings the news.
  mine.pending_portal_offers = PendingPortalOffers{};
  SerializedEntity theirs = entity("their-gate", "isle", 2, 2);
  theirs.owner_id = "carol";
  t.poll(Phase::Playing, {snapshot("isle", {mine, theirs})});
  // Both gates gain an offer in the same update, and only the owner's id tells them apart.
  mine.pending_portal_offers->incoming = {{"p-bob", "bob"}};
  theirs.pending_portal_offers = PendingPortalOffers{{{"p-dan", "dan"}}, std::nullopt};
  test::StderrCapture log;
  t.poll(Phase::Playing, {msg::StateUpdate{"isle", {{"gate", delta::Full{mine}}, {"their-gate", delta::Full{theirs}}}}},
         20.0);
  EXPECT_EQ(t.app.diagnostics.notices_at(20.0), std::vector<std::string_view>{"bob offers to link portals with you"});
  EXPECT_EQ(log.text(), "[client] bob offers to link portals with you\n");
  // The same offer again, with a second one: only the second is news.
  mine.pending_portal_offers->incoming.push_back({"p-eve", "eve"});
  t.poll(Phase::Playing, {msg::StateUpdate{"isle", {{"gate", delta::Full{mine}}}}}, 21.0);
  // A full entity carries its entire offer list, so news is found by comparing with the cached
  // one. Bob's notice from 20.0 is still showing a second later; had he been announced again he
  // would be listed twice.
  EXPECT_EQ(t.app.diagnostics.notices_at(21.0),
            (std::vector<std::string_view>{"bob offers to link portals with you", "eve offers to link portals with you"}));
}

TEST(Playing, SaveCompleteLogsAndShowsAToastForTwoSeconds) {
  Poll t;
  PanelAccess::of(t.app.game).save_pending = true;
  test::StderrCapture log;
  t.poll(Phase::Playing, {msg::SaveComplete{}}, 7.5);
  EXPECT_EQ(log.text(), "[client] Save complete\n");
  EXPECT_FALSE(t.app.game.panels().save_pending);
  // Saved at 7.5, shown for two seconds, gone at exactly 9.5.
  EXPECT_EQ(t.app.game.panels().toast.at(9.49), "Save complete");
  EXPECT_EQ(t.app.game.panels().toast.at(9.5), "");
}

TEST(Playing, ListsReplaceTheirField) {
  Poll t;
  GameState& g = t.app.game;
  BuildableInfo hut;
  hut.id = "hut";
  t.poll(Phase::Playing, {msg::BuildableList{{hut}}});
  ASSERT_TRUE(g.world().buildables.has_value());
  EXPECT_EQ(g.world().buildables->size(), 1u);

  // An empty list is still an answer. The fields must hold an empty vector rather than no value,
  // because a missing value is what makes the client ask again, as it does for a workshop's
  // recipes.
  t.poll(Phase::Playing, {msg::PlantableList{{}}, msg::RecipeList{{}}, msg::PortalList{{}}});
  EXPECT_EQ(g.world().plantables, std::vector<PlantableInfo>{});
  EXPECT_EQ(g.world().recipes, std::vector<RecipeInfo>{});
  EXPECT_EQ(g.world().portals, std::vector<PortalSummary>{});
}

TEST(Playing, ClockMetaGoalsColonistsAndMapNames) {
  Poll t;
  GameState& g = t.app.game;
  mirror(g).my_player_id = "me";
  // Cached by hand so that the name update for "a" has something to change. The one for "uncached"
  // has not, and must not create an area.
  mirror(g).areas["a"] = area_with({});
  t.poll(Phase::Playing, {msg::WorldClock{4800}});
  EXPECT_EQ(g.world().world_tick, 4800u);
  msg::DebugWorldMeta meta;
  meta.tick = 9000;
  meta.area_ids = {"a", "b"};
  t.poll(Phase::Playing, {meta, msg::MyFactionGoals{{{"LogReserve", "b"}, {"FoodStockpile", "a"}}},
                          msg::MyColonists{{pawn("p1", "a", 0, 0, "me")}}, msg::MapMetaUpdated{"a", "Home", "me"},
                          msg::MapMetaUpdated{"uncached", "X", std::nullopt}, msg::Welcome{"someone-else"}});
  // The debug data carries a tick of its own, which replaces the 4800 set by the clock message.
  EXPECT_EQ(g.world().world_tick, 9000u);
  EXPECT_EQ(g.world().debug_area_ids, (std::vector<std::string>{"a", "b"}));
  // The goals were sent with LogReserve first, so the stored list does not keep the order of the
  // message.
  EXPECT_EQ(g.world().my_faction_goals.front().def_id, "FoodStockpile");
  EXPECT_EQ(g.world().my_colonist_ids, (std::vector<std::string>{"p1"}));
  EXPECT_EQ(g.world().areas.at("a").map_display_name, "Home");
  EXPECT_EQ(g.world().areas.at("a").map_owner_id, "me");
  EXPECT_FALSE(g.world().areas.contains("uncached"));
  EXPECT_EQ(g.world().my_player_id, "me");  // Welcome is ignored while playing
}

TEST(Phases, EachPhaseIgnoresWhatItDoesNotHandle) {
  Poll t;
  t.poll(Phase::Connecting, {msg::WorldClock{5}, msg::SaveComplete{}, msg::StateUpdate{"a", {}}});
  EXPECT_EQ(t.app.game.world().world_tick, 0u);
  EXPECT_EQ(t.app.game.panels().toast.at(10.0), "");
  // While embarking even a Welcome and a snapshot are ignored: no player id is set, no area is
  // cached and no request goes out.
  t.poll(Phase::Embark, {msg::Welcome{"x"}, snapshot("a")});
  EXPECT_EQ(t.app.game.world().my_player_id, "");
  EXPECT_TRUE(t.app.game.world().areas.empty());
  EXPECT_TRUE(t.sent().empty());
}

TEST(Phases, WithoutANetworkNothingIsTaken) {
  Poll t;
  auto network = std::move(t.app.network);
  // Moving out of an optional leaves it holding a moved-from object, so it must be reset to count
  // as having no network.
  t.app.network.reset();
  // The delivery succeeds because the network lives on in the local variable. The message waits
  // there, and is applied once the network is put back.
  EXPECT_TRUE(t.peer.deliver(msg::WorldClock{5}));
  std::optional<ScreenTransition> transition;
  poll_phase(transition, t.app, Phase::Playing, 0.0);
  EXPECT_EQ(t.app.game.world().world_tick, 0u);
  t.app.network = std::move(network);
  poll_phase(transition, t.app, Phase::Playing, 0.0);
  EXPECT_EQ(t.app.game.world().world_tick, 5u);
}

// A backlog of updates worth two and a half frames: each frame applies what the bound lets it take,
// the rest waits in the queue, and in the end every update has been applied once, in order.
TEST(Drain, ABacklogBeyondTheBoundIsAppliedOverSeveralFramesInOrder) {
  Poll t;
  GameState& g = t.app.game;
  mirror(g).areas["a"] = area_with({entity("marker", "a", 0, 0)});
  // Update k brings entity uk, then moves the marker to (k, 1), (k, 2), ... .
  constexpr size_t kDeltas = kEntitiesAppliedPerFrame / 4 + 1;
  // With a bound above 12, three updates stay below it and the fourth reaches it, since each is
  // just over a quarter of the bound. Ten updates therefore go through as 4, 4 and 2, in three
  // frames.
  constexpr int kUpdates = 10;
  const auto id = [](int k) { return "u" + std::to_string(k); };
  for (int k = 0; k < kUpdates; ++k) {
    msg::StateUpdate update{"a", {{id(k), delta::Full{entity(id(k), "a", k, 0)}}}};
    // With the entity above this makes kDeltas events in all. The last one leaves the marker at
    // (k, kDeltas - 1), which gives each update an ending that can be recognised.
    for (size_t j = 1; j < kDeltas; ++j) update.events.push_back({"marker", delta::Position{{k, int32_t(j), "a"}}});
    ASSERT_TRUE(t.peer.deliver(std::move(update)));
  }

  int applied = 0;
  int frames = 0;
  // The limit on frames stops the loop even if polling makes no progress.
  while (applied < kUpdates && frames < kUpdates) {
    std::optional<ScreenTransition> transition;
    poll_phase(transition, t.app, Phase::Playing, 0.0);
    ++frames;
    const auto& entities = mirror(g).areas.at("a").entities;
    // Counts the updates that have arrived without a gap from the first. The loop after it then
    // finds any later one that got in ahead of its turn.
    int now = 0;
    while (now < kUpdates && entities.contains(id(now))) ++now;
    for (int k = now; k < kUpdates; ++k)
      EXPECT_FALSE(entities.contains(id(k))) << "update " << k << " jumped the queue";
    ASSERT_GT(now, applied) << "frame " << frames << " applied nothing";
    // The marker stands where the last applied update ends, so that update was applied to its end
    // and not cut off at the bound.
    EXPECT_EQ(*entities.at("marker").position, (Position{now - 1, int32_t(kDeltas - 1), "a"}));
    // Every update but the one that reached the bound fitted under it, and the frame went up to it.
    const size_t taken = static_cast<size_t>(now - applied);
    // Without its last update the frame was still under the bound: with four taken, three quarters
    // and a little. Taking a fifth would fail here.
    EXPECT_LT((taken - 1) * kDeltas, kEntitiesAppliedPerFrame) << "frame " << frames;
    // The last frame is left out, as the queue may run dry before the bound is reached.
    if (now < kUpdates) {
      EXPECT_GE(taken * kDeltas, kEntitiesAppliedPerFrame) << "frame " << frames;
    }
    applied = now;
  }
  EXPECT_EQ(applied, kUpdates);
  // Without a bound everything would go through in one frame and the checks above would still
  // hold; this is what shows the backlog was split.
  EXPECT_GT(frames, 2);
  EXPECT_FALSE(t.app.network->try_receive().has_value());
}

// Neither a transition nor the bound loses a message: what comes after waits for the next screen.
TEST(Drain, ATransitionEndsTheBatchAndWhatWasNotTakenWaitsForTheNextScreen) {
  Poll t;
  GameState& g = t.app.game;
  msg::StateUpdate big{"isle", {}};
  // Exactly as many entities as one frame applies, so this update uses up the whole allowance and
  // the clock behind it has to wait.
  for (size_t i = 0; i < kEntitiesAppliedPerFrame; ++i) {
    const std::string id = "b" + std::to_string(i);
    big.events.push_back({id, delta::Full{entity(id, "isle", 0, 0)}});
  }
  const auto transition = t.poll(Phase::Connecting, {snapshot("isle"), big, msg::WorldClock{42}});
  // Three messages take three frames: the snapshot ends the first by its transition, the large
  // update fills the second, and the clock comes in the third.
  EXPECT_EQ(transition, ScreenTransition(transition::ToPlaying{}));
  EXPECT_EQ(g.world().world_tick, 0u);
  EXPECT_FALSE(t.poll(Phase::Playing, {}).has_value());
  EXPECT_EQ(g.world().areas.at("isle").entities.size(), kEntitiesAppliedPerFrame);
  EXPECT_EQ(g.world().world_tick, 0u);  // behind the bound
  EXPECT_FALSE(t.poll(Phase::Playing, {}).has_value());
  EXPECT_EQ(g.world().world_tick, 42u);
}

TEST(Snapshot, KeepsTheCameraOfAKnownAreaAndCentresANewOne) {
  Poll t;
  GameState& g = t.app.game;
  t.poll(Phase::Playing, {snapshot("a", {}, 64, 48)});
  // A new area is centred on half its size: 64 x 48 gives (32, 24).
  EXPECT_EQ(g.interaction().camera.centre_of("a"), (std::pair{32.0f, 24.0f}));
  g.camera().centre_on("a", {3.0f, 4.0f});
  PanelAccess::of(g).rename_dialog = RenameDialog{"a", "New name"};
  (void)g.select_clicked(TileCoord{1, 1}, g.selected_id());
  test::reach(g.tools(), mode::PlaceBuilding{"hut", std::nullopt});
  // The same area at another size. Centring it again would give (5, 5), so the camera's (3, 4)
  // shows it was left alone. The dialog and the tool stay as well, but the tile last clicked is
  // forgotten.
  t.poll(Phase::Playing, {snapshot("a", {}, 10, 10)});
  EXPECT_EQ(g.interaction().camera.centre_of("a"), (std::pair{3.0f, 4.0f}));
  EXPECT_TRUE(g.panels().rename_dialog.has_value());
  EXPECT_FALSE(g.interaction().selection.last_click_tile().has_value());
  EXPECT_EQ(g.world().areas.at("a").map_width, 10u);
  EXPECT_EQ(g.interaction().tools.mode(), InputMode(mode::PlaceBuilding{"hut", std::nullopt}));

  // Another area: the tool armed on the first one goes, as with Escape.
  t.poll(Phase::Playing, {snapshot("b")});
  EXPECT_EQ(g.world().active_area_id, "b");
  EXPECT_FALSE(g.panels().rename_dialog.has_value());
  EXPECT_EQ(g.interaction().tools.mode(), InputMode(mode::Normal{}));
}

TEST(Snapshot, RepeatedIdsKeepTheLastAndTheTickFollowsTheSnapshot) {
  Poll t;
  // One snapshot with the same id twice: the later entity wins, so x is 2 and not 1.
  msg::AreaState s = snapshot("a", {entity("e", "a", 1, 1), entity("e", "a", 2, 2)});
  s.world_tick = 777;
  t.poll(Phase::Playing, {s});
  EXPECT_EQ(t.app.game.world().areas.at("a").entities.at("e").position->x, 2);
  EXPECT_EQ(t.app.game.world().world_tick, 777u);
}

TEST(Snapshot, ANinthAreaEvictsOneOtherAndUnsubscribesWhilePlayingOnly) {
  Poll t;
  GameState& g = t.app.game;
  // The phase is passed in by hand, so the transitions these snapshots cause are ignored and all
  // nine areas arrive while connecting.
  for (int i = 0; i < 8; ++i) t.poll(Phase::Connecting, {snapshot("area" + std::to_string(i))});
  t.poll(Phase::Connecting, {snapshot("area8")});
  EXPECT_EQ(g.world().areas.size(), 9u);  // no bound while connecting
  // Empties the queue, so that the lists below hold only what was sent while playing.
  t.sent();

  // Nine areas are cached, and this snapshot adds none, yet the limit of eight is applied now that
  // the phase is Playing. The active area0 is passed over and area1 goes.
  t.poll(Phase::Playing, {snapshot("area0")});
  EXPECT_EQ(g.world().areas.size(), 8u);
  EXPECT_TRUE(g.world().areas.contains("area0"));  // the active one is never evicted
  EXPECT_EQ(t.sent(), (std::vector<ClientMessage>{msg::UnsubscribeFromArea{"area1"}, msg::GetMyColonists{}}));

  // Now area9 is active and area0 is evicted, although its snapshot came after those of area2 to
  // area8: the choice does not go by which was refreshed last.
  t.poll(Phase::Playing, {snapshot("area9")});
  EXPECT_EQ(g.world().areas.size(), 8u);
  EXPECT_EQ(t.sent(), (std::vector<ClientMessage>{msg::UnsubscribeFromArea{"area0"}, msg::GetMyColonists{}}));
}

TEST(Snapshot, PendingSelectionIsConsumedAndSelectedWhenPresent) {
  Poll t;
  GameState& g = t.app.game;
  g.expect_selection("ghost");
  t.poll(Phase::Playing, {snapshot("a", {pawn("p1", "a", 0, 0, "me")})});
  // The expected selection is dropped even though the snapshot has no such entity, so it cannot
  // take effect in some later area.
  EXPECT_FALSE(g.interaction().selection.expected().has_value());
  EXPECT_FALSE(g.selected_id().has_value());

  g.expect_selection("p1");
  test::StderrCapture log;
  t.poll(Phase::Playing, {snapshot("a", {pawn("p1", "a", 0, 0, "me")})});
  EXPECT_EQ(g.selected_id(), "p1");
  EXPECT_EQ(log.text(), "[input] Selected: Some(\"p1\")\n");
}

TEST(Deltas, FullDestroyAndPositionPatchACachedArea) {
  GameState g;
  mirror(g).areas["a"] = area_with({entity("t1", "a", 1, 1), entity("t2", "a", 2, 2)});
  // Unlike what entity() builds, this one has no position, so a position delta has to supply one
  // and not merely change it.
  SerializedEntity bare;
  bare.id = "bare";
  mirror(g).areas["a"].entities.put("bare", std::move(bare));
  SerializedEntity renamed = entity("t1", "a", 9, 9);
  renamed.name = Name{"Oak", "Oak", ""};
  // One list covers the cases side by side. Destroying an unknown id does nothing, and moving an
  // unknown id must not create it. A full entity replaces the cached one entirely, name and
  // position included, or is added when the id is new.
  apply_update(g, {"a",
                   {{"t1", delta::Full{renamed}},
                    {"t2", delta::Destroy{}},
                    {"gone", delta::Destroy{}},
                    {"bare", delta::Position{{5, 6, "a"}}},
                    {"nobody", delta::Position{{1, 1, "a"}}},
                    {"new", delta::Full{entity("new", "a", 3, 3)}},
                    {"filed", delta::Full{entity("elsewhere", "a", 4, 4)}}}});
  const auto& entities = mirror(g).areas.at("a").entities;
  EXPECT_EQ(entities.at("t1"), renamed);
  EXPECT_FALSE(entities.contains("t2"));
  EXPECT_EQ(*entities.at("bare").position, (Position{5, 6, "a"}));
  EXPECT_FALSE(entities.contains("nobody"));
  EXPECT_TRUE(entities.contains("new"));
  // An entity sent under another id than its own is filed, and named, as sent: it reads back the same.
  EXPECT_EQ(entities.at("filed").id, "filed");
  EXPECT_FALSE(entities.contains("elsewhere"));

  // An update for an area that is not cached is dropped whole and must not bring the area into
  // being.
  apply_update(g, {"uncached", {{"x", delta::Full{entity("x", "uncached", 0, 0)}}}});
  EXPECT_FALSE(g.world().areas.contains("uncached"));
}

// Lookups run ahead of the deltas they serve. A long list that keeps coming back to a few ids, and
// grows the table midway, must still read as one delta applied after another.
TEST(Deltas, ALongListActsAsEachDeltaAppliedInTurn) {
  GameState g;
  mirror(g).areas["a"] = area_with({});
  // A plain map changed one delta at a time serves as the reference for what the list must come
  // to.
  std::map<std::string, Position> model;
  size_t retired = 0;
  msg::StateUpdate update{"a", {}};
  // The fixed seed gives the same sequence on each run. With 3000 deltas over 40 ids, each id
  // comes back about 75 times.
  std::mt19937 rng(3);
  for (int32_t i = 0; i < 3000; ++i) {
    const std::string id = "e" + std::to_string(rng() % 40);
    // Looked up before the delta is applied, so it tells whether the id existed until now. A full
    // entity or a destroy then retires one entity only if it did.
    const auto it = model.find(id);
    switch (rng() % 3) {
      case 0:
        update.events.push_back({id, delta::Full{entity(id, "a", i, 0)}});
        retired += it != model.end();
        model[id] = Position{i, 0, "a"};
        break;
      case 1:
        update.events.push_back({id, delta::Destroy{}});
        retired += it != model.end();
        if (it != model.end()) model.erase(it);
        break;
      // A move changes the entity in place and retires nothing, and for an unknown id the model,
      // too, stays as it is.
      case 2:
        update.events.push_back({id, delta::Position{{i, 1, "a"}}});
        if (it != model.end()) it->second = Position{i, 1, "a"};
        break;
    }
  }
  // The 3000 deltas go in with a single call, so lookups made early in the list can be out of date
  // by the time their delta is reached.
  apply_state_update(g, update);
  const auto& entities = mirror(g).areas.at("a").entities;
  ASSERT_EQ(entities.size(), model.size());
  for (const auto& [id, position] : model) EXPECT_EQ(entities.at(id).position, position) << id;
  // The count as well as the contents must match: one entity retired for each replaced or
  // destroyed, and none for additions and moves.
  EXPECT_EQ(g.world().retired.size(), retired);
}

TEST(Deltas, DestroyingTheSelectionClearsItOnlyInTheActiveArea) {
  GameState g;
  mirror(g).areas["a"] = area_with({entity("t1", "a", 1, 1)});
  // The same id in two areas, so that matching on the id alone would clear the selection for a
  // change in the wrong area.
  mirror(g).areas["b"] = area_with({entity("t1", "b", 1, 1)});
  mirror(g).active_area_id = "a";
  (void)g.select_entity("t1", std::nullopt);
  // Moved off its first tab, so that the return to Info when the selection goes can be seen.
  PanelAccess::of(g).info.tab = InfoTab::Debug;
  apply_update(g, {"b", {{"t1", delta::Destroy{}}}});
  EXPECT_EQ(g.selected_id(), "t1");
  // Even when the same list brings the entity back.
  apply_update(g, {"a", {{"t1", delta::Destroy{}}, {"t1", delta::Full{entity("t1", "a", 1, 1)}}}});
  EXPECT_FALSE(g.selected_id().has_value());
  EXPECT_EQ(g.panels().info.tab, InfoTab::Info);
  EXPECT_TRUE(g.world().areas.at("a").entities.contains("t1"));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(Snapshot, ReplacedAndEvictedEntitiesAreFreedOverLaterFrames) {
  Poll t;
  GameState& g = t.app.game;
  std::vector<SerializedEntity> many;
  for (int i = 0; i < 5; ++i) many.push_back(entity("e" + std::to_string(i), "a", i, 0));
  t.poll(Phase::Playing, {snapshot("a", many)});
  t.poll(Phase::Playing, {snapshot("a", {entity("new", "a", 0, 0)})});
  EXPECT_EQ(g.world().areas.at("a").entities.size(), 1u);
  // The five replaced entities are still held after the poll that replaced them; the call to
  // release then frees as many as its budget allows, leaving 3 of 5.
  EXPECT_EQ(g.world().retired.size(), 5u);
  mirror(g).retired.release(2);
  EXPECT_EQ(g.world().retired.size(), 3u);
  // "a" and b0 to b6 make eight areas. b7 then pushes out "a" and b8 pushes out b0, each with one
  // entity, so 3 held become 5.
  for (int i = 0; i < 9; ++i) t.poll(Phase::Playing, {snapshot("b" + std::to_string(i), {entity("x", "b", 0, 0)})});
  EXPECT_EQ(g.world().retired.size(), 3u + 1u + 1u);  // "a" (one entity now) and b0 were evicted
  mirror(g).retired.release(kEntitiesFreedPerFrame);
  EXPECT_EQ(g.world().retired.size(), 0u);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(Deltas, ReplacedAndDestroyedEntitiesAreRetiredAndTheHeldCountStaysBounded) {
  GameState g;
  mirror(g).areas["a"] = area_with({entity("t1", "a", 1, 1), entity("t2", "a", 2, 2)});
  apply_update(g, {"a",
                   {{"t1", delta::Full{entity("t1", "a", 5, 5)}},
                    {"t2", delta::Destroy{}},
                    {"t3", delta::Full{entity("t3", "a", 3, 3)}}}});
  EXPECT_EQ(g.world().retired.size(), 2u);  // the old t1 and t2; t3 replaced nothing
  mirror(g).retired.release(1);
  EXPECT_EQ(g.world().retired.size(), 1u);

  RetiredEntities r;
  RetiredEntities::Map big;
  // Ten more than may be held. The release below has to drop those ten and, having no budget, not
  // one more.
  for (size_t i = 0; i < RetiredEntities::kMaxHeld + 10; ++i) big.put(std::to_string(i), SerializedEntity{});
  r.add(std::move(big));
  r.release(0);  // even with no budget, what is over the bound goes at once
  EXPECT_EQ(r.size(), RetiredEntities::kMaxHeld);
}

}  // namespace
}  // namespace qm
