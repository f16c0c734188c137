// The playing screen when its connection ends: the banner says why at once, the picture stays, orders
// are refused saying so, "Reconnect" brings the player back to the map in view, the automatic
// reconnects wait longer each time, and "Leave" goes to the title. Also how the connecting and embark
// screens show an end. All on the frame loop's fake clock, with in-memory connections.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../client/fixtures.hpp"
#include "../client/recording_fixture.hpp"
#include "app/panel_access.hpp"
#include "input/handle_input.hpp"
#include "loop_harness.hpp"
#include "panel_harness.hpp"
#include "state/connection_loss.hpp"
#include "tool_steps.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/components/connection_banner.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;

using BannerPanel = test::PanelHarness;

const ConnectionEnd kClosed{EndCause::ClosedByServer, "the server closed the connection (1001 going away)"};
const ConnectionEnd kRefused{EndCause::OpenFailed, "IO error: Connection refused"};

struct LostConnection : test::LoopHarness {
  // On the playing screen of "isle", looking at "cave", which the player travelled to, with the
  // camera moved and zoomed.
  void play() {
    play_in(snapshot("isle", {test::entity("tree", "isle", 3, 4)}));
    ASSERT_TRUE(peers[0].deliver(snapshot("cave", {test::entity("rock", "cave", 5, 6)})));
    frame();
    ASSERT_EQ(app.game.world().active_area_id, "cave");
    app.game.camera().centre_on(app.game.world().active_area_id, {7.0f, 9.0f});
    app.game.camera().zoom_to(5.0f);
    peers[0].take_sent();
  }
  // Ends the playing connection as the worker would, and lets a frame take it in and the next show
  // the banner (a window is hidden in the frame it first appears).
  void lose(const ConnectionEnd& end = kClosed) {
    peers.back().end(end);
    frame();
    frame();
  }
  bool shows(const std::string& text) const { return gui.has("text:" + text); }
  // Frames on the fake clock until `seconds` have passed.
  void wait(double seconds) {
    clock.t += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    frame();
  }
  // Logs in on the latest connection as a returning player whose starting area is "isle".
  void log_in_again() {
    ASSERT_TRUE(peers.back().step(ConnectStep::LoggingIn));
    ASSERT_TRUE(peers.back().deliver(msg::Welcome{"p-ada"}));
    ASSERT_TRUE(peers.back().deliver(msg::PlayerStatus{false, "isle"}));
    frame();
  }
};

TEST_F(LostConnection, TheBannerSaysWhyAtOnceTheMapStaysAndOrdersAreRefusedSayingSo) {
  play();
  test::reach(app.game.tools(), mode::ZoneArmed{});
  PanelAccess::of(app.game).save_pending = true;
  test::StderrCapture log;
  lose();

  ASSERT_TRUE(app.loss.has_value());
  EXPECT_EQ(loop.screen(), Screen::Playing);
  EXPECT_TRUE(shows("Connection lost: the server closed the connection (1001 going away)"));
  EXPECT_TRUE(shows("Reconnecting in 1 s"));
  EXPECT_TRUE(gui.has("banner.reconnect"));
  EXPECT_TRUE(gui.has("banner.leave"));
  EXPECT_GE(gui.rect("banner").min.y, ui::kHudHeight) << "the banner hides the HUD bar";
  // Nothing is pretended: the armed tool is left and the save no longer waits.
  EXPECT_EQ(app.game.interaction().tools.mode(), InputMode(mode::Normal{}));
  EXPECT_FALSE(app.game.panels().save_pending);
  // The picture stays: the mirror, the camera, and the view can still be moved.
  EXPECT_EQ(app.game.world().areas.size(), 2u);
  clock.t += 500ms;  // a frame half a second long: the pan is half a second's
  frame(pressing(Key::Right));
  EXPECT_EQ(app.game.interaction().camera.centre_of(app.game.world().active_area_id).first,
            7.0f + 0.5f * kPanTilesPerSecond);

  // B opens the build list, which asks the server for it: refused, in the window and in the log.
  frame(pressing(Key::B));
  EXPECT_EQ(app.game.panels().toast.at(loop.frame_clock()), "Not sent: the connection is lost");
  EXPECT_TRUE(peers[0].take_sent().empty());
  // The list will not come: it says so rather than "Loading...".
  frame();
  EXPECT_TRUE(gui.has(ui::kNotLoaded));
  const std::string text = log.text();
  EXPECT_NE(text.find("[client] Connection lost: the server closed the connection (1001 going away)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[client] Not sent: the connection is lost: \"GetBuildables\"\n"), std::string::npos) << text;
  // The Messages window reads the same two lines back, without a second line in the log.
  std::vector<std::string> kept;
  for (const Diagnostic& d : app.diagnostics.lines()) kept.push_back(d.line);
  EXPECT_EQ(kept, (std::vector<std::string>{
                      "[client] Connection lost: the server closed the connection (1001 going away)",
                      "[client] Not sent: the connection is lost: \"GetBuildables\""}));
  EXPECT_EQ(text.find("GetBuildables"), text.rfind("GetBuildables")) << text;
}

TEST_F(LostConnection, ReconnectBringsThePlayerBackToTheMapInViewWithAFreshMirror) {
  play();
  lose();
  click("banner.reconnect");
  ASSERT_EQ(connects.size(), 2u);
  EXPECT_EQ(connects[1], connects[0]) << "the same address and player name, typed again by nobody";
  frame();
  EXPECT_TRUE(shows("Reconnecting: resolving the address..."));
  EXPECT_FALSE(gui.has("banner.reconnect")) << "a second try while one runs";

  log_in_again();
  // Back to the area that was in view, not the starting one.
  EXPECT_EQ(peers[1].take_sent(), (std::vector<ClientMessage>{msg::CheckPlayer{}, msg::SubscribeToArea{"cave"},
                                                              msg::FetchAreaState{"cave"}}));
  EXPECT_TRUE(shows("Reconnecting: logging in..."));
  // Until the new snapshot is in, orders still go nowhere, and say so.
  frame(pressing(Key::B));
  EXPECT_EQ(app.game.panels().toast.at(loop.frame_clock()), "Not sent: the connection is lost");
  EXPECT_TRUE(peers[1].take_sent().empty());

  ASSERT_TRUE(peers[1].deliver(snapshot("cave", {test::entity("boulder", "cave", 1, 2)})));
  frame();
  EXPECT_FALSE(app.loss.has_value());
  EXPECT_FALSE(gui.has("banner"));
  EXPECT_EQ(app.game.panels().toast.at(loop.frame_clock()), "Reconnected");
  EXPECT_EQ(app.game.world().active_area_id, "cave");
  EXPECT_EQ(app.game.interaction().camera.centre_of(app.game.world().active_area_id),
            (std::pair<float, float>{7.0f, 9.0f}));
  EXPECT_EQ(app.game.interaction().camera.zoom(), 5.0f);
  // Nothing of the old mirror passes for current: the other area is gone, the rock with the old cave.
  EXPECT_EQ(app.game.world().areas.size(), 1u);
  EXPECT_FALSE(app.game.find_entity("rock"));
  EXPECT_TRUE(app.game.find_entity("boulder"));
  // The build list the player opened while the connection was lost is asked for again.
  EXPECT_EQ(peers[1].take_sent(), (std::vector<ClientMessage>{msg::GetMyColonists{}, msg::GetBuildables{}}));
}

TEST_F(LostConnection, ReconnectsByItselfWaitingLongerAfterEachFailedTryUpToHalfAMinute) {
  play();
  lose();
  const double waits[] = {1, 2, 4, 8, 16, 30, 30};
  for (size_t i = 0; i < std::size(waits); ++i) {
    const size_t tries = connects.size();
    wait(waits[i] - 0.1);
    EXPECT_EQ(connects.size(), tries) << "try " << i + 1 << " came early";
    wait(0.2);
    ASSERT_EQ(connects.size(), tries + 1) << "try " << i + 1 << " did not come";
    lose(kRefused);
    EXPECT_TRUE(shows("Reconnect failed: IO error: Connection refused"));
    if (i + 1 < std::size(waits)) {
      EXPECT_TRUE(shows(fmt::format("Reconnecting in {} s", waits[i + 1]))) << "after try " << i + 1;
    }
  }
  // "Reconnect" tries at once, whatever the wait.
  click("banner.reconnect");
  EXPECT_EQ(connects.size(), 1 + std::size(waits) + 1);
}

TEST_F(LostConnection, AServerThatRefusesThePlayerStopsTheAutomaticTries) {
  play();
  lose();
  wait(1.1);
  ASSERT_EQ(connects.size(), 2u);
  ASSERT_TRUE(peers[1].deliver(msg::Error{"'Ada' is the name of a faction; choose another"}));
  frame();
  EXPECT_TRUE(shows("The server refused the player: 'Ada' is the name of a faction; choose another"));
  wait(120.0);
  EXPECT_EQ(connects.size(), 2u);
  // The player may still ask.
  click("banner.reconnect");
  EXPECT_EQ(connects.size(), 3u);
}

TEST_F(LostConnection, TheAreaInViewRefusedFallsBackToTheStartingArea) {
  play();
  lose();
  wait(1.1);
  log_in_again();
  peers[1].take_sent();
  ASSERT_TRUE(peers[1].deliver(msg::Error{"No such area: cave"}));
  frame();
  EXPECT_EQ(peers[1].take_sent(),
            (std::vector<ClientMessage>{msg::SubscribeToArea{"isle"}, msg::FetchAreaState{"isle"}}));
  ASSERT_TRUE(peers[1].deliver(snapshot("isle")));
  frame();
  EXPECT_FALSE(app.loss.has_value());
  EXPECT_EQ(app.game.world().active_area_id, "isle");
}

TEST_F(LostConnection, AWorldThatNoLongerKnowsThePlayerStartsANewColony) {
  play();
  lose();
  wait(1.1);
  ASSERT_TRUE(peers[1].deliver(msg::Welcome{"p-ada"}));
  ASSERT_TRUE(peers[1].deliver(msg::PlayerStatus{true, std::nullopt}));
  frame();
  frame();
  EXPECT_EQ(loop.screen(), Screen::Embark);
  EXPECT_FALSE(app.loss.has_value());
  EXPECT_TRUE(app.game.world().areas.empty());
  EXPECT_EQ(app.game.world().my_player_id, "p-ada");
  ASSERT_TRUE(app.network.has_value());
}

TEST_F(LostConnection, LeaveGoesToTheTitleAndStopsTrying) {
  play();
  lose();
  click("banner.leave");
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_FALSE(app.loss.has_value());
  EXPECT_FALSE(app.network.has_value());
  EXPECT_TRUE(app.game.world().areas.empty());
  wait(60.0);
  EXPECT_EQ(connects.size(), 1u);
}

TEST_F(LostConnection, TheConnectingBoxSaysItsStepThenTheEnd) {
  connect_as("Ada");
  for (const auto& [step, line] : {std::pair{ConnectStep::Resolving, "Resolving the address..."},
                                   std::pair{ConnectStep::Upgrading, "Upgrading to WebSocket..."},
                                   std::pair{ConnectStep::LoggingIn, "Logging in..."}}) {
    ASSERT_TRUE(peers[0].step(step));
    frame();
    EXPECT_TRUE(shows(line)) << line;
  }
  test::StderrCapture log;
  peers[0].end(kRefused);
  frame();
  frame();
  EXPECT_EQ(loop.screen(), Screen::Connecting);
  EXPECT_EQ(app.status_line, "Error: IO error: Connection refused");
  EXPECT_TRUE(shows("Not connected"));
  EXPECT_TRUE(shows("Press Esc to go back"));
  EXPECT_FALSE(shows("Logging in..."));
  EXPECT_EQ(log.text(), "[client] Error: IO error: Connection refused\n");
  frame(escape());
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_EQ(app.status_line, "Error: IO error: Connection refused");
}

TEST_F(LostConnection, AnEndOnTheEmbarkScreenShowsInTheConnectingBox) {
  connect_as("Ada");
  ASSERT_TRUE(peers[0].deliver(msg::PlayerStatus{true, std::nullopt}));
  frame();
  ASSERT_EQ(loop.screen(), Screen::Embark);
  peers[0].end(kClosed);
  frame();
  frame();
  EXPECT_EQ(loop.screen(), Screen::Connecting);
  EXPECT_FALSE(app.embark.has_value());
  EXPECT_EQ(app.status_line, "Error: the server closed the connection (1001 going away)");
  EXPECT_TRUE(shows("Not connected"));
}

// A recording of a session that lost its connection and came back: played, the gap shows as it did
// live, and the second connection brings the map back, with nothing sent and no try of the replay's own.
TEST(ReplayedLoss, TheGapShowsAsALostConnectionUntilTheRecordedReconnect) {
  test::HeadlessGui gui;
  AppContext app;
  app.atlas = test::patterned_sheet(gui.textures);
  test::FakeClock clock;
  test::RecordingPainter painter;
  const auto file =
      test::loaded(test::RecordingBuilder{}
                       .began(0.0)
                       .out(0.0, msg::Connect{"Ada"})
                       .in(0.1, msg::Welcome{"p-ada"})
                       .in(0.2, msg::PlayerStatus{false, "isle"})
                       .in(0.3, test::LoopHarness::snapshot("isle", {test::entity("tree", "isle", 3, 4)}))
                       .ended(1.0, kClosed)
                       .began(2.0)
                       .ended(2.1, kRefused)
                       .began(6.0)
                       .out(6.0, msg::Connect{"Ada"})
                       .in(6.1, msg::Welcome{"p-ada"})
                       .in(6.2, msg::PlayerStatus{false, "isle"})
                       .in(6.3, test::LoopHarness::snapshot("isle", {test::entity("stump", "isle", 3, 4)}))
                       .bytes);
  ASSERT_TRUE(file);
  size_t connects = 0;
  FrameLoop loop(app, gui.gui, clock, [&](std::string, std::string) {
    ++connects;
    return Replay::network(file, 1.0);
  });
  loop.start_with(transition::Connect{file->name, file->player_name});
  const auto at = [&](double seconds) {
    // Frames until the replay has played `seconds` of the recording.
    for (int n = 0; n < 2000 && app.network->replay()->time() < seconds; ++n) {
      loop.pace();
      gui.frame([&] { loop.step({}, painter); });
      loop.finish_frame();
    }
  };
  at(0.5);
  ASSERT_EQ(loop.screen(), Screen::Playing);
  at(1.5);
  ASSERT_TRUE(app.loss.has_value());
  EXPECT_TRUE(gui.has("text:Connection lost: the server closed the connection (1001 going away)"));
  EXPECT_FALSE(gui.has("banner.reconnect")) << "a replay reconnects when the recording did";
  at(3.0);
  EXPECT_TRUE(gui.has("text:Reconnect failed: IO error: Connection refused"));
  at(7.0);
  EXPECT_FALSE(app.loss.has_value());
  EXPECT_TRUE(app.game.find_entity("stump"));
  EXPECT_FALSE(app.game.find_entity("tree"));
  EXPECT_EQ(connects, 1u);
}

// ---- the banner's texts ------------------------------------------------------------------------------

TEST(ConnectionBanner, SaysWhyAndWhatComesNext) {
  ConnectionLoss waiting;
  waiting.reason = "the connection was reset";
  waiting.next_try = 12.2;

  ConnectionLoss failed = std::move(waiting);
  failed.failed_tries = 2;
  failed.last_failure = "IO error: Connection refused";

  ConnectionLoss refused;
  refused.reason = "no answer from the server for 15 s";
  refused.refusal = "Banned";

  ConnectionLoss replayed;  // a replay: no tries of ours, automatic or not
  replayed.reason = "the player left";
  replayed.replayed = true;

  struct Case {
    const char* name;
    const ConnectionLoss& loss;
    std::optional<ConnectStep> trying;
    std::vector<std::string> lines;
    bool offers_reconnect;
  };
  const Case cases[] = {
      {"waiting, part of a second rounded up",
       failed,
       std::nullopt,
       {"Connection lost: the connection was reset", "Reconnect failed: IO error: Connection refused",
        "Reconnecting in 3 s"},
       true},
      {"trying",
       failed,
       ConnectStep::Securing,
       {"Connection lost: the connection was reset", "Reconnect failed: IO error: Connection refused",
        "Reconnecting: securing the connection..."},
       false},
      {"refused",
       refused,
       std::nullopt,
       {"Connection lost: no answer from the server for 15 s", "The server refused the player: Banned"},
       true},
      {"replay", replayed, std::nullopt, {"Connection lost: the player left"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::connection_banner::lines(c.loss, c.trying, 10.0), c.lines) << c.name;
    EXPECT_EQ(ui::connection_banner::offers_reconnect(c.loss, c.trying), c.offers_reconnect) << c.name;
  }
  failed.next_try = 9.0;  // overdue: the try comes this frame
  EXPECT_EQ(ui::connection_banner::lines(failed, std::nullopt, 10.0).back(), "Reconnecting in 0 s");
}

// The server's words reach the banner whole, on its own lines, wrapped inside the window however long.
TEST_F(BannerPanel, ShowsTheServersWordsWholeWithinTheWindow) {
  ConnectionLoss loss;
  loss.reason = "the server closed the connection (4000: bye##now\n" + std::string(100, 'x') + ")";
  loss.next_try = 3.0;
  const auto draw = [&] {
    with_context([&](ui::PanelContext& context) {
      context.loss = &loss;
      ui::connection_banner::draw(context);
    });
  };
  gui.frame(draw);  // an auto-sized window shows from its second frame
  gui.frame(draw);
  EXPECT_TRUE(
      gui.has("text:Connection lost: the server closed the connection (4000: bye##now " + std::string(100, 'x') + ")"));
  const ui::ItemRect banner = gui.rect("banner");
  EXPECT_GE(banner.min.x, 0.0f);
  EXPECT_LE(banner.max.x, input.window_width);
  gui.click("banner.reconnect", draw);
  EXPECT_TRUE(app_asks.reconnect);
  EXPECT_FALSE(app_asks.leave);
  EXPECT_TRUE(sent().empty()) << "the banner only asks the frame loop";
}

TEST(ReconnectWait, DoublesFromTheFirstUpToTheLast) {
  const ConnectionSettings settings;
  const std::pair<unsigned, std::chrono::milliseconds> cases[] = {{0, 1s},  {1, 2s},  {2, 4s},     {3, 8s},   {4, 16s},
                                                                  {5, 30s}, {6, 30s}, {1000, 30s}, {~0u, 30s}};
  for (const auto& [failed, wait] : cases) EXPECT_EQ(reconnect_wait(failed, settings), wait) << failed;
}

}  // namespace
}  // namespace qm
