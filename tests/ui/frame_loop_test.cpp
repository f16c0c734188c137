// The frame loop's pacing and screen state machine, driven by scripted input and a fake clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../client/fixtures.hpp"
#include "../client/recording_fixture.hpp"
#include "app/frame_loop.hpp"
#include "app/panel_access.hpp"
#include "loop_harness.hpp"
#include "support.hpp"
#include "sync/mirror_access.hpp"
#include "sync/net_messages.hpp"
#include "tool_steps.hpp"
#include "ui/components/hud.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;

using test::FakeClock;
using Loop = test::LoopHarness;

TEST_F(Loop, PacingSleepsOutTheFrameAndNeverAfterASlowOne) {
  frame();
  EXPECT_TRUE(clock.sleeps.empty());  // the first frame does not wait
  clock.t += 5ms;
  frame();
  ASSERT_EQ(clock.sleeps.size(), 1u);
  // The wait is what the frame has left over: 5 ms are already spent, so the sleep is the period
  // less 5 ms.
  EXPECT_EQ(clock.sleeps[0], kFramePeriod - 5ms);
  clock.t += 20ms;
  frame();
  EXPECT_EQ(clock.sleeps.size(), 1u);  // a 20 ms frame is followed at once
  clock.t -= 3s;                       // a clock that went backwards counts as no time passed
  frame();
  ASSERT_EQ(clock.sleeps.size(), 2u);
  // Taken as it stands, an elapsed time of minus 3 s would ask for a sleep of kFramePeriod + 3 s.
  // Counted as zero it gives exactly one period.
  EXPECT_EQ(clock.sleeps[1], kFramePeriod);
}

TEST_F(Loop, AnInvalidAddressStaysOnTheTitleWithTheReason) {
  // Ports end at 65535, so 70000 is refused while the address is parsed, before the connect
  // function is called.
  app.server_address = "host:70000";
  connect_as("Ada");
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_EQ(app.status_line, "invalid port");
  // The request is used up even when it fails; left set, it would be tried again in the next
  // frame.
  EXPECT_FALSE(app.connect_requested);
  EXPECT_TRUE(connects.empty());
  // Blanks alone count as no address at all.
  app.server_address = "   ";
  app.connect_requested = true;
  frame();
  EXPECT_EQ(app.status_line, "server address is empty");
}

TEST_F(Loop, ConnectStartsTheNetworkAndShowsWhoIsConnecting) {
  connect_as("Ada");
  EXPECT_EQ(loop.screen(), Screen::Connecting);
  // The bare address gains the scheme, the port 8080 and the closing slash on its way to the
  // connect function.
  EXPECT_EQ(connects, (std::vector<std::pair<std::string, std::string>>{{"ws://127.0.0.1:8080/", "Ada"}}));
  EXPECT_EQ(app.status_line, "Connecting as 'Ada'...");
  // The id is the typed name from the moment of connecting; no Welcome has been delivered yet.
  EXPECT_EQ(app.game.world().my_player_id, "Ada");
  ASSERT_TRUE(app.network.has_value());
}

TEST_F(Loop, EscapeWhileConnectingDropsTheNetworkUnlessTheDrainMovedOn) {
  connect_as("Ada");
  // Kept for comparison: coming back to the title puts up another splash.
  const auto splash = app.title_splash;
  frame(escape());
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_EQ(app.status_line, "") << "nothing is under way any more";
  EXPECT_FALSE(app.network.has_value());
  EXPECT_FALSE(peers[0].deliver(msg::Pong{}));  // both queues closed with the handle
  EXPECT_NE(app.title_splash, splash);
  EXPECT_EQ(app.player_name, "Ada");

  // A second connection gets its own peer, hence peers[1] from here on.
  connect_as("Ada");
  msg::AreaState area;
  area.area_id = "isle";
  // The area waits in the queue when Escape arrives in the same frame. The drain goes first and
  // moves the screen to Playing, so the Escape meant for the Connecting screen no longer drops the
  // network.
  ASSERT_TRUE(peers[1].deliver(area));
  frame(escape());
  EXPECT_EQ(loop.screen(), Screen::Playing);
  EXPECT_TRUE(app.network.has_value());
}

TEST_F(Loop, ANewPlayerEmbarksAndTheOrderGoesOut) {
  connect_as("Ada");
  ASSERT_TRUE(peers[0].deliver(msg::Welcome{"Ada"}));
  ASSERT_TRUE(peers[0].deliver(msg::PlayerStatus{true, std::nullopt}));
  frame();
  EXPECT_EQ(loop.screen(), Screen::Embark);
  ASSERT_TRUE(app.embark.has_value());
  app.embark->island_name = "  Brumeveil ";
  // Copied because app.embark is emptied when the order goes out, and the order is compared with
  // it below.
  const EmbarkState chosen = *app.embark;
  // Taking the sent messages here also empties the list, so that the order stands alone in it
  // later.
  EXPECT_EQ(peers[0].take_sent(), (std::vector<ClientMessage>{msg::CheckPlayer{}}));

  // Clicking "Embark!" in the form.
  frame();
  const ImVec2 button = gui.rect("Embark!").centre();
  // An ImGui button fires on release over the item that was pressed. Hover, press and release
  // therefore each get a frame of their own.
  ImGui::GetIO().MousePos = button;
  frame();
  ImGui::GetIO().MouseDown[0] = true;
  frame();
  ImGui::GetIO().MouseDown[0] = false;
  frame();
  EXPECT_EQ(loop.screen(), Screen::Connecting);
  EXPECT_EQ(app.status_line, "Creating your island...");
  EXPECT_FALSE(app.embark.has_value());
  const auto sent = peers[0].take_sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& order = std::get<msg::InitializeNewPlayer>(sent[0]);
  // The blanks round the typed name are trimmed: "  Brumeveil " goes out as "Brumeveil".
  EXPECT_EQ(order.island_name, "Brumeveil");
  EXPECT_EQ(order.colonists[2].name_first, chosen.colonists[2].first_name);
  // The form holds an appearance index, while the message carries the sprite's cell, x first.
  EXPECT_EQ(order.colonists[2].sprite_x, appearance_cell(chosen.colonists[2].appearance).first);
}

// A recorded session played back at ten times its pace: the screens follow the recording, the
// recorded "Embark!" included, Space pauses, the HUD says how far it is, and Escape leaves.
struct ReplayLoop : ::testing::Test {
  test::HeadlessGui gui;
  AppContext app;
  FakeClock clock;
  test::RecordingPainter painter;
  std::shared_ptr<const ReplayFile> file = recorded();
  // Declared last because its initializer uses app, gui and clock, which must exist by then; it is
  // also destroyed before them. The connect function ignores the address and name it is given and
  // plays the file at ten times its pace.
  FrameLoop loop{app, gui.gui, clock, [this](std::string, std::string) { return Replay::network(file, 10.0); }};

  ReplayLoop() {
    app.atlas = test::patterned_sheet(gui.textures);
    // Starts with the connection under way, so the replay skips the title and its form.
    loop.start_with(transition::Connect{file->name, file->player_name});
  }

  // The gaps leave room for the checks: Embark stays from 0.2 to 5.0, which is 0.48 s at tenfold
  // pace, and the game is on screen from 5.2 until the update at 30.0, another 2.48 s.
  static std::shared_ptr<const ReplayFile> recorded() {
    msg::AreaState area;
    area.area_id = "home";
    area.map_width = area.map_height = 16;
    area.grid.assign(16, std::vector<TileKind>(16, TileKind::Grass));
    area.entities = {test::entity("tree", "home", 3, 4), test::entity("rock", "home", 5, 6)};
    // The update is the last entry and destroys the rock, so the rock's presence tells whether the
    // replay has got to its end.
    const msg::StateUpdate update{"home", {{"tree", delta::Position{{7, 8, "home"}}}, {"rock", delta::Destroy{}}}};
    return test::loaded(test::RecordingBuilder{}
                            .out(0.0, msg::Connect{"Ada"})
                            .in(0.1, msg::Welcome{"Ada"})
                            .out(0.11, msg::CheckPlayer{})
                            .in(0.2, msg::PlayerStatus{true, std::nullopt})
                            .out(5.0, msg::InitializeNewPlayer{"Testholm",
                                                               {{"Zo\u00eb", "Ash", appearance_cell(7).first,
                                                                 appearance_cell(7).second}}})
                            .in(5.1, msg::PlayerInitialized{"home"})
                            .out(5.11, msg::SubscribeToArea{"home"})
                            .out(5.12, msg::FetchAreaState{"home"})
                            .in(5.2, area)
                            .in(30.0, update)
                            .bytes);
  }

  // The order is fixed: pace() before the GUI frame begins, step() inside it, finish_frame() once
  // it is over.
  void frame(const FrameInput& input = {}) {
    loop.pace();
    gui.frame([&] { loop.step(input, painter); });
    loop.finish_frame();
  }
  // Frames until `done` holds, at most a thousand.
  template <class P>
  void frames_until(P done) {
    // The limit turns a state that is not reached into a failed check instead of an endless loop.
    // It does not report that it ran out, so a caller has to check the condition again afterwards.
    for (int n = 0; !done() && n < 1000; ++n) frame();
  }
  // Needs a network that is a replay: not to be called after Escape has dropped it.
  Replay& replay() { return *app.network->replay(); }
  static FrameInput pressing(Key key) {
    FrameInput input;
    input.press(key);
    return input;
  }
};

TEST_F(ReplayLoop, FollowsTheRecordedScreensAndSendsNothing) {
  ASSERT_TRUE(file);
  // Set up before the first frame, because the messages held back are logged from the handlers on.
  test::StderrCapture log;
  EXPECT_EQ(loop.screen(), Screen::Connecting);
  EXPECT_EQ(app.status_line, "Connecting as 'Ada'...");
  frames_until([&] { return loop.screen() == Screen::Embark; });
  ASSERT_EQ(loop.screen(), Screen::Embark);
  EXPECT_EQ(app.game.world().my_player_id, "Ada");
  // The island and colonist the recorded player sent, not a new roll.
  ASSERT_TRUE(app.embark.has_value());
  EXPECT_EQ(app.embark->island_name, "Testholm");
  EXPECT_EQ(app.embark->colonists[0].first_name, "Zo\u00eb");
  EXPECT_EQ(app.embark->colonists[0].last_name, "Ash");
  // The recording holds just the sprite cell, so the index 7 has been worked back from
  // appearance_cell(7).
  EXPECT_EQ(app.embark->colonists[0].appearance, 7u);

  // The screen leaves in the frame in which the recording reaches the recorded "Embark!".
  frames_until([&] { return loop.screen() != Screen::Embark; });
  // One frame moves the recording on by ten frame periods. The first frame at or past 5.0 must
  // therefore lie less than that beyond it; a larger time would mean the screen left late.
  const double per_frame = 10.0 * std::chrono::duration<double>(kFramePeriod).count();
  EXPECT_GE(replay().time(), 5.0);
  EXPECT_LT(replay().time(), 5.0 + per_frame);
  EXPECT_EQ(loop.screen(), Screen::Connecting);
  EXPECT_EQ(app.status_line, "Creating your island...");
  frames_until([&] { return loop.screen() == Screen::Playing; });
  ASSERT_EQ(loop.screen(), Screen::Playing);
  EXPECT_EQ(app.game.world().active_area_id, "home");

  frames_until([&] { return replay().ended(); });
  ASSERT_TRUE(replay().ended());
  // Draws once more after the end, so that the HUD has had a frame to show it.
  frame();
  const auto& entities = mirror(app.game).areas.at("home").entities;
  // Two entities were recorded: the rock is destroyed, and the tree has moved from (3, 4) to (7,
  // 8).
  ASSERT_EQ(entities.size(), 1u);
  EXPECT_EQ(entities.find("tree")->second.position, (Position{7, 8, "home"}));
  EXPECT_TRUE(gui.has("text:Replay ended"));
  EXPECT_EQ(loop.screen(), Screen::Playing);  // the last state stays on screen

  // What the handlers and the embark screen would have sent was only logged.
  const std::string text = log.text();
  for (const char* line : {"[replay] not sent: \"CheckPlayer\"\n", "[replay] not sent: {\"InitializeNewPlayer\":",
                           "[replay] not sent: {\"SubscribeToArea\":{\"area_id\":\"home\"}}\n",
                           "[replay] not sent: {\"FetchAreaState\":{\"area_id\":\"home\"}}\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }

  frame(pressing(Key::Escape));
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_FALSE(app.network.has_value());
}

TEST_F(ReplayLoop, SpacePausesAndResumesAndTheHudSaysWhere) {
  ASSERT_TRUE(file);
  // Keeps the lines about messages not sent out of the test's own output.
  test::StderrCapture quiet;
  frames_until([&] { return loop.screen() == Screen::Playing; });
  ASSERT_EQ(loop.screen(), Screen::Playing);
  frame(pressing(Key::Space));
  ASSERT_TRUE(replay().paused());
  const double at = replay().time();
  // Running, these frames would carry the recording on by 1200 frame periods.
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_EQ(replay().time(), at);
  // 30.0 is the time of the last recorded message, which the label gives as the length.
  EXPECT_TRUE(gui.has("text:" + ui::hud::replay_label(at, 30.0, true, false))) << at;
  EXPECT_TRUE(app.game.world().areas.at("home").entities.contains("rock"));

  // In a text field Space is a space.
  PanelAccess::of(app.game).rename_dialog = RenameDialog{"home", ""};
  mirror(app.game).areas.at("home").map_owner_id = "Ada";
  // Gives the dialog time to appear and its field to take the keyboard before Space is pressed.
  frame();
  frame();
  frame(pressing(Key::Space));
  // Still paused means that the key went to the field; as a command it would have resumed the
  // replay.
  EXPECT_TRUE(replay().paused());
  // With the dialog gone and a frame drawn without it, Space is a command again.
  PanelAccess::of(app.game).rename_dialog.reset();
  frame();

  frame(pressing(Key::Space));
  EXPECT_FALSE(replay().paused());
  frames_until([&] { return replay().ended(); });
  EXPECT_FALSE(app.game.world().areas.at("home").entities.contains("rock"));
}

TEST_F(Loop, EscapeOnTheEmbarkScreenLeavesForTheTitle) {
  connect_as("Ada");
  ASSERT_TRUE(peers[0].deliver(msg::PlayerStatus{true, std::nullopt}));
  frame();
  ASSERT_EQ(loop.screen(), Screen::Embark);
  frame(escape());
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_EQ(app.status_line, "") << "\"Checking player...\" is no longer true";

  connect_as("Ada");
  // No Welcome was delivered here: the status alone is enough to reach the Embark screen.
  ASSERT_TRUE(peers[1].deliver(msg::PlayerStatus{true, std::nullopt}));
  frame();
  ASSERT_EQ(loop.screen(), Screen::Embark);
  // The error arrives in the frame of the Escape and is drained first. Leaving clears a progress
  // line, as in the first half, but keeps an error.
  ASSERT_TRUE(peers[1].deliver(msg::Error{"late"}));
  frame(escape());
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_FALSE(app.embark.has_value());
  EXPECT_FALSE(app.network.has_value());
  EXPECT_EQ(app.status_line, "Error: late");  // errors while embarking only reach the status line
}

TEST_F(Loop, EscapeWhilePlayingLeavesTheToolThenThePanelThenTheGame) {
  play_in(snapshot("isle"));

  // One Escape ends the drag and closes the Orders flyout along with it, while the game stays on
  // screen.
  test::reach(app.game.tools(), mode::BulkDrag{DesignationKind::Chop, {1, 1}, {2, 2}});
  PanelAccess::of(app.game).layout.flyout = OpenPanel::Orders;
  frame(escape());
  EXPECT_EQ(app.game.interaction().tools.mode(), InputMode(mode::Normal{}));
  EXPECT_EQ(app.game.panels().layout.flyout, OpenPanel::None);
  EXPECT_EQ(loop.screen(), Screen::Playing);

  // With no tool in use, the press goes to the open panel.
  PanelAccess::of(app.game).layout.flyout = OpenPanel::BuildList;
  frame(escape());
  EXPECT_EQ(app.game.panels().layout.flyout, OpenPanel::None);
  EXPECT_EQ(loop.screen(), Screen::Playing);

  // The rename dialog goes first, with its field holding the keyboard, and renames nothing.
  mirror(app.game).areas.at("isle").map_owner_id = mirror(app.game).my_player_id;
  PanelAccess::of(app.game).rename_dialog = RenameDialog{"isle", "Typed but not applied"};
  // A tool armed under the dialog shows that this Escape stops at the dialog: the mode must still
  // be ZoneArmed afterwards.
  test::reach(app.game.tools(), mode::ZoneArmed{});
  frame();
  frame(escape());
  EXPECT_FALSE(app.game.panels().rename_dialog.has_value());
  EXPECT_EQ(app.game.interaction().tools.mode(), InputMode(mode::ZoneArmed{}));
  EXPECT_EQ(loop.screen(), Screen::Playing);
  // Puts the tool away, so that the last Escape finds nothing left to close and leaves the game.
  test::reach(app.game.tools(), mode::Normal{});
  // A rename that was applied would show up here as a message.
  EXPECT_EQ(peers[0].take_sent(), std::vector<ClientMessage>{});

  const auto splash = app.title_splash;
  app.status_line = "Loading world...";
  frame(escape());
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_FALSE(app.network.has_value());
  // The world is reset with the connection, while the name and address typed on the title are kept
  // for the next try.
  EXPECT_TRUE(app.game.world().areas.empty());
  EXPECT_EQ(app.game.world().my_player_id, "");
  EXPECT_EQ(app.status_line, "");
  EXPECT_EQ(app.player_name, "Ada");
  EXPECT_EQ(app.server_address, "127.0.0.1");
  EXPECT_NE(app.title_splash, splash);
}

TEST_F(Loop, ToastsExpireOnTheFrameClock) {
  play_in(snapshot("isle"));
  ASSERT_TRUE(peers[0].deliver(msg::SaveComplete{}));
  frame();
  ASSERT_EQ(app.game.panels().toast.at(loop.frame_clock()), "Save complete");
  // The steps are longer than a frame period, so pacing adds no sleep of its own. The toast has to
  // last longer than one second and be gone after two.
  clock.t += 1s;
  frame();
  EXPECT_EQ(app.game.panels().toast.at(loop.frame_clock()), "Save complete");
  clock.t += 1s;
  frame();
  EXPECT_EQ(app.game.panels().toast.at(loop.frame_clock()), "");
}

// Updates that keep the drain at its bound every frame, as a flooding server does: six of 750 Full
// deltas a frame, the last going whole past the bound. What they replace is freed as fast as it is
// retired; it used to pile up by the difference each frame, to a hundred thousand entities.
TEST_F(Loop, UnderAFloodOfUpdatesTheReplacedEntitiesDoNotPileUp) {
  constexpr size_t kDeltas = 750;
  msg::AreaState area = snapshot("isle");
  for (size_t i = 0; i < kDeltas; ++i) area.entities.push_back(test::entity("t" + std::to_string(i), "isle", 0, 0));
  play_in(std::move(area));
  // The division rounds down and the one added makes up for it: five updates carry 3750 deltas and
  // stay within the bound, the sixth brings them to 4500 and passes it.
  const size_t per_frame = kEntitiesAppliedPerFrame / kDeltas + 1;
  for (int32_t n = 0; n < 40; ++n) {
    for (size_t m = 0; m < per_frame; ++m) {
      msg::StateUpdate update;
      update.area_id = "isle";
      for (size_t i = 0; i < kDeltas; ++i) {
        const std::string id = "t" + std::to_string(i);
        // x carries the round's number, so the position checked after the frame shows that this
        // round's updates were applied and not left waiting.
        update.events.push_back({id, delta::Full{test::entity(id, "isle", n, 0)}});
      }
      ASSERT_TRUE(peers[0].deliver(std::move(update)));
    }
    frame();
    ASSERT_EQ(app.game.world().areas.at("isle").entities.at("t0").position->x, n) << "frame " << n;
    EXPECT_LE(app.game.world().retired.size(), kEntitiesAppliedPerFrame) << "frame " << n;
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A loopback port that nothing listens on: bound once to learn a free number, then closed.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which asks the system to choose a free one;
  // getsockname then reads back which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The port is stored in network byte order and has to be turned round before it is used as a
  // number.
  return ntohs(address.sin_port);
}

TEST(LoopWithARealNetwork, NoServerShowsAnIoErrorAndEscapeReturnsToTheTitle) {
  test::HeadlessGui gui;
  AppContext app;
  app.atlas = test::patterned_sheet(gui.textures);
  // Frames take real time here, which gives the network's own work time to finish between them.
  SteadyFrameClock clock;
  FrameLoop loop(app, gui.gui, clock,
                 [](std::string url, std::string name) { return Network::connect(std::move(url), std::move(name)); });
  test::RecordingPainter painter;
  auto frame = [&](const FrameInput& input) {
    loop.pace();
    gui.frame([&] { loop.step(input, painter); });
    loop.finish_frame();
  };

  app.server_address = "127.0.0.1:" + std::to_string(closed_port());
  app.player_name = "Ada";
  app.connect_requested = true;
  test::StderrCapture log;
  frame({});
  ASSERT_EQ(loop.screen(), Screen::Connecting);
  // The refusal reaches the status line some frames after connecting. The loop stops at the first
  // error and gives up after 600 frames, so the check below then shows the status it was left
  // with.
  for (int i = 0; i < 600 && app.status_line.rfind("Error: ", 0) != 0; ++i) frame({});
  // rfind with position 0 can match at the start alone, which makes it a test for the prefix.
  EXPECT_EQ(app.status_line.rfind("Error: IO error: ", 0), 0u) << app.status_line;
  EXPECT_TRUE(gui.has("status"));
  FrameInput escape;
  escape.press(Key::Escape);
  frame(escape);
  EXPECT_EQ(loop.screen(), Screen::Title);
  EXPECT_FALSE(app.network.has_value());
  // The error is logged once, with the same text as the status line, which still holds it after
  // the return to the title.
  EXPECT_EQ(log.text(), "[client] " + app.status_line + "\n");
}

}  // namespace
}  // namespace qm
