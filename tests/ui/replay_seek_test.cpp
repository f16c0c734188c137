// Seeking a replay shows what playing straight through to the same moment shows: the mirror, the HUD's
// texts and the screen, at twenty moments taken in a scrambled order, forwards and backwards, into an
// area switch and across a reconnect; and the keys and the replay bar seek.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "../client/fixtures.hpp"
#include "../client/recording_fixture.hpp"
#include "app/frame_loop.hpp"
#include "app/panel_access.hpp"
#include "loop_harness.hpp"
#include "shared/session_state.hpp"
#include "support.hpp"
#include "sync/mirror_file.hpp"
#include "ui/components/hud.hpp"
#include "ui/components/replay_bar.hpp"

namespace qm {
namespace {

using std::chrono::microseconds;
using test::FakeClock;

microseconds at(double seconds) { return microseconds(static_cast<int64_t>(seconds * 1'000'000)); }

msg::AreaState area(std::string id, int count, int x0) {
  msg::AreaState s;
  s.area_id = id;
  s.map_width = s.map_height = 32;
  s.grid.assign(32, std::vector<TileKind>(32, TileKind::Grass));
  for (int i = 0; i < count; ++i)
    s.entities.push_back(test::entity(id + "-" + std::to_string(i), id, (x0 + i) % 32, i / 32));
  return s;
}

// A run of two connections as the recorder writes it, keyframes included: the login, the area "home",
// a switch to "far" at 12 s and back at 20 s, deltas to both every quarter second, a marker at 15 s,
// the connection lost at 25 s and the player back at 28 s, with deltas to 40 s.
std::vector<uint8_t> session() {
  recording::SessionWriter writer;
  std::vector<uint8_t> out;
  writer.start(out);
  const auto put = [&](double t, recording::Kind kind, std::vector<uint8_t> bytes) {
    EXPECT_TRUE(writer.append({kind, at(t), bytes}, out));
  };
  const auto in = [&](double t, const ServerMessage& m) { put(t, recording::Kind::In, encode_server_message(m)); };
  const auto sent = [&](double t, const ClientMessage& m) { put(t, recording::Kind::Out, encode_client_message(m)); };
  const auto login = [&](double t) {
    put(t, recording::Kind::Began, {});
    sent(t, msg::Connect{"Ada"});
    in(t + 0.25, msg::Welcome{"p-ada"});
    in(t + 0.5, msg::PlayerStatus{false, "home"});
    in(t + 0.75, area("home", 40, 0));
    in(t + 0.75, msg::MyColonists{{test::pawn("home-0", "home", 0, 0, "p-ada")}});
  };
  login(0.0);
  int n = 0;
  for (double t = 1.0; t <= 40.0; t += 0.25, ++n) {
    if (t > 25.0 && t < 29.0) continue;  // the connection is down
    if (t == 29.0) login(28.0);
    if (t == 12.0) in(t, area("far", 20, 5));
    if (t == 20.0) in(t, area("home", 30, 3));
    msg::StateUpdate home{"home", {}};
    home.events.push_back({"home-" + std::to_string(n % 30), delta::Position{{n % 32, (n / 32) % 32, "home"}}});
    if (n % 9 == 0)
      home.events.push_back(
          {"home-new-" + std::to_string(n), delta::Full{test::entity("home-new-" + std::to_string(n), "home", 1, 1)}});
    if (n % 13 == 0) home.events.push_back({"home-" + std::to_string(n % 30), delta::Destroy{}});
    in(t, home);
    if (t > 12.0 && t < 20.0)
      in(t, msg::StateUpdate{"far", {{"far-" + std::to_string(n % 20), delta::Position{{n % 32, 3, "far"}}}}});
    if (n % 4 == 0) in(t, msg::WorldClock{static_cast<uint64_t>(1000 + n * 10)});
    if (t == 15.0) put(t, recording::Kind::Marker, {});
    if (t == 25.0) put(t, recording::Kind::Ended, recording::ended_bytes("Reset", "the connection was reset"));
    // Keyframes now and then, as the recorder writes them when the records since the last one weigh
    // enough (this run is too small to reach that on its own).
    if (std::fmod(t, 5.0) == 2.5) writer.keyframe(at(t), out, true);
  }
  writer.finish(out);
  return out;
}

// What a moment of the replay shows.
struct Shown {
  std::string mirror;
  std::string hud;  // but the replay's time
  std::string replay;
  Screen screen;
  bool lost;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "screen " << static_cast<int>(s.screen) << (s.lost ? " lost" : "") << " hud [" << s.hud << " | " << s.replay
      << "] mirror " << s.mirror.substr(0, 400);
}

struct Seeking : ::testing::Test {
  test::HeadlessGui gui;
  AppContext app;
  FakeClock clock;
  test::RecordingPainter painter;
  std::shared_ptr<const ReplayFile> file = test::loaded(session());
  FrameLoop loop{app, gui.gui, clock, [this](std::string, std::string) { return Replay::network(file, 1.0); }};

  Seeking() {
    app.atlas = test::patterned_sheet(gui.textures);
    loop.start_with(transition::Connect{file->name, file->player_name});
  }
  Replay& replay() { return *app.network->replay(); }
  // A frame a quarter second after the last one: at speed 1 the recording moves on as much.
  void frame(const FrameInput& input = {}) {
    clock.t += std::chrono::milliseconds(250);
    loop.pace();
    gui.frame([&] { loop.step(input, painter); });
    loop.finish_frame();
  }
  Shown shown() {
    const GameState& game = app.game;
    std::string hud = ui::hud::clock_label(game.world().world_tick);
    if (loop.screen() == Screen::Playing) {
      const AreaCache* active = game.active_area();
      hud += " | " + ui::hud::area_label(game) + " | " +
             ui::hud::statistics_label(active ? active->entities.size() : 0, game.interaction().camera.zoom(), 0);
    }
    for (const auto& id : game.world().my_colonist_ids) hud += " " + id;
    return {mirror_json(game), hud,
            ui::hud::replay_label(replay().time(), replay().duration(), replay().paused(), replay().ended()),
            loop.screen(), app.loss.has_value()};
  }
  // Straight through from the start, pausing at each of `moments` until everything due then is
  // applied: what each showed.
  template <class Moments>
  std::map<double, Shown> play_through(const Moments& moments) {
    std::map<double, Shown> out;
    frame();
    for (const double moment : moments) {
      while (replay().time() < moment) frame();
      EXPECT_EQ(replay().time(), moment);
      replay().set_paused(true);
      for (int i = 0; i < 10 && replay().has_due(); ++i) frame();
      frame();
      out[moment] = shown();
      replay().set_paused(false);
    }
    return out;
  }
};

// Quarter seconds, so that frames land on them: before the first snapshot, in the first keyframe's
// stretch, at and just after each area switch (12 s: the snapshot of "far" arrives in that very
// moment), at the marker, at the lost connection and in the gap, while logging in again, and after.
const double kMoments[] = {0.5,  0.75, 2.0,   2.5,  6.0,  11.75, 12.0,  12.25, 15.0,  19.75,
                           20.0, 22.5, 24.75, 25.0, 26.5, 28.5,  28.75, 31.0,  36.25, 40.0};

TEST_F(Seeking, EveryMomentSoughtShowsWhatPlayingThroughToItShowed) {
  ASSERT_TRUE(file);
  test::StderrCapture quiet;
  size_t keyframes = 0;
  for (const auto& block : file->index().blocks) keyframes += block.keyframe ? 1 : 0;
  ASSERT_GE(keyframes, 5u);

  const std::map<double, Shown> straight = play_through(kMoments);

  // A fresh replay, paused, sent to the same moments in a scrambled order.
  app.leave_game();
  loop.start_with(transition::Connect{file->name, file->player_name});
  frame();
  replay().set_paused(true);
  std::vector<double> order(std::begin(kMoments), std::end(kMoments));
  for (size_t i = 0; i < order.size(); ++i) std::swap(order[i], order[(i * 7 + 3) % order.size()]);
  for (const double moment : order) {
    loop.seek_replay(moment);
    frame();
    ASSERT_EQ(replay().time(), moment);
    EXPECT_EQ(shown(), straight.at(moment)) << "at " << moment;
  }
}

// The session as an older version's writer left it: without keyframes or markers; version 1 also
// without the marks of connections, and only the first connection, as that version held one alone.
std::vector<uint8_t> as_older_version(const std::vector<uint8_t>& whole, uint32_t version) {
  std::vector<uint8_t> out = recording::header(version);
  const auto opened = recording::File::open(whole);
  EXPECT_TRUE(std::holds_alternative<recording::File>(opened));
  if (!std::holds_alternative<recording::File>(opened)) return out;
  bool ended = false;
  std::get<recording::File>(opened).for_each_record([&](const recording::Record& r) {
    ended = ended || (version == 1 && r.kind == recording::Kind::Ended);
    if (ended || r.kind == recording::Kind::Key || r.kind > recording::last_kind(version)) return;
    EXPECT_TRUE(recording::append_record(out, r.kind, r.time, r.bytes));
  });
  return out;
}

// A stretch cut out of the recording replays on its own to what the whole recording showed over it,
// whichever version the recording is: a cut of version 1, which marks no connection's beginning, starts
// from the world as it stood too, instead of waiting on the connecting screen.
TEST_F(Seeking, ACutReplaysAsTheWholeRecordingDidOverItsStretch) {
  ASSERT_TRUE(file);
  test::StderrCapture quiet;
  const std::map<double, Shown> straight = play_through(kMoments);
  const std::vector<uint8_t> session_bytes = file->bytes;
  struct Case {
    uint32_t version;
    double from, to;
    std::vector<double> inside;  // moments of the cut; the whole showed them `from` later
    size_t markers;
  };
  const Case cases[] = {
      {3, 10.0, 30.0, {2.0, 2.25, 5.0, 9.75, 10.0, 12.5, 14.75, 15.0, 16.5, 18.5, 18.75}, 1},
      {2, 10.0, 30.0, {2.0, 2.25, 5.0, 9.75, 10.0, 12.5, 14.75, 15.0, 16.5, 18.5, 18.75}, 0},
      {1, 10.0, 20.0, {2.0, 2.25, 5.0, 9.75, 10.0}, 0},
      // No snapshot in the stretch: only its keyframe can take the client past the connecting screen.
      {1, 14.0, 19.75, {1.0, 5.75}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", from " << c.from << " s");
    const std::vector<uint8_t> bytes = c.version == 3 ? session_bytes : as_older_version(session_bytes, c.version);
    const auto whole = recording::File::open(bytes);
    ASSERT_TRUE(std::holds_alternative<recording::File>(whole));
    ASSERT_EQ(std::get<recording::File>(whole).version(), c.version);
    auto cut = recording::cut_recording(std::get<recording::File>(whole), at(c.from), at(c.to));
    ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(cut)) << std::get<std::string>(cut);
    file = test::loaded(std::get<std::vector<uint8_t>>(cut));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->duration, at(c.to - c.from));
    ASSERT_EQ(file->index().markers.size(), c.markers);
    if (c.markers > 0) {
      EXPECT_EQ(file->index().markers[0], at(5.0));
    }
    ASSERT_GE(file->index().blocks.size(), 2u);
    EXPECT_TRUE(file->index().blocks.front().keyframe || file->index().blocks.at(1).keyframe);

    app.leave_game();
    loop.start_with(transition::Connect{file->name, file->player_name});
    const std::map<double, Shown> shown_by_cut = play_through(c.inside);
    for (const double moment : c.inside) {
      Shown expected = straight.at(moment + c.from);
      Shown got = shown_by_cut.at(moment);
      expected.replay = got.replay = "";
      EXPECT_EQ(got, expected) << "at " << moment << " of the cut";
    }
  }
}

TEST_F(Seeking, TheKeysStepFiveSecondsAndJumpBetweenMarkers) {
  ASSERT_TRUE(file);
  test::StderrCapture quiet;
  frame();
  replay().set_paused(true);
  loop.seek_replay(10.0);
  PanelAccess::of(app.game).layout.overview = true;
  PanelAccess::of(app.game).layout.map_view = MapView{3.0f, std::pair{4.0f, 5.0f}};
  struct Step {
    Key key;
    double time;
  };
  const Step steps[] = {{Key::L, 15.0}, {Key::L, 20.0}, {Key::J, 15.0},      {Key::J, 10.0},      {Key::J, 5.0},
                        {Key::J, 0.0},  {Key::J, 0.0},  {Key::Period, 15.0}, {Key::Period, 15.0}, {Key::Comma, 0.0}};
  for (const Step& s : steps) {
    FrameInput input;
    input.press(s.key);
    frame(input);
    EXPECT_EQ(replay().time(), s.time) << static_cast<int>(s.key);
  }
  EXPECT_TRUE(app.game.panels().layout.overview) << "the Map window stays open through the seeks";
  ASSERT_TRUE(app.game.panels().layout.map_view);
  EXPECT_EQ(app.game.panels().layout.map_view->centre, (std::pair{4.0f, 5.0f}));
  EXPECT_EQ(replay().marker_after(0.0), 15.0);
  EXPECT_EQ(replay().marker_before(15.5), std::nullopt);  // the marker just jumped to is passed over
}

TEST_F(Seeking, TheBarPlaysPausesChangesSpeedAndSeeksWhereItIsClicked) {
  ASSERT_TRUE(file);
  test::StderrCapture quiet;
  for (int i = 0; i < 8; ++i) frame();
  ASSERT_EQ(loop.screen(), Screen::Playing);
  ImGuiIO& io = ImGui::GetIO();
  const auto click = [&](const std::string& name, float x_fraction = 0.5f) {
    ASSERT_TRUE(gui.has(name)) << name;
    const auto r = gui.rect(name);
    io.MousePos = {r.min.x + (r.max.x - r.min.x) * x_fraction, (r.min.y + r.max.y) / 2.0f};
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = {-1.0f, -1.0f};
    frame();  // what the click asked is done after its frame is drawn: the next one shows it
  };
  click("replay_bar.pause");
  ASSERT_TRUE(replay().paused());
  EXPECT_TRUE(gui.has("text:" + ui::replay_bar::time_label(replay().time(), 40.0)));
  click("replay_bar.faster");
  click("replay_bar.faster");
  EXPECT_EQ(replay().speed(), 4.0);
  EXPECT_TRUE(gui.has("text:4x"));
  click("replay_bar.slower");
  EXPECT_EQ(replay().speed(), 2.0);

  // A click three quarters along the timeline: 30 s of the 40.
  click("replay_bar.timeline", 0.75f);
  const auto timeline = gui.rect("replay_bar.timeline");
  EXPECT_NEAR(replay().time(), 30.0, 40.0 / (timeline.max.x - timeline.min.x) + 1e-9);
  EXPECT_TRUE(replay().paused());
  EXPECT_EQ(replay().speed(), 2.0);
  EXPECT_EQ(app.game.world().active_area_id, "home");
  EXPECT_FALSE(app.loss.has_value());

  // A drag from a tenth to halfway whose last move comes with the release, in one frame, as a quick
  // hand or a remote desktop gives it: the replay ends where the pointer let go.
  const float left = timeline.min.x;
  const float width = timeline.max.x - timeline.min.x;
  const float y = (timeline.min.y + timeline.max.y) / 2.0f;
  io.MousePos = {left + width * 0.1f, y};
  frame();
  io.MouseDown[0] = true;
  frame();
  EXPECT_NEAR(replay().time(), 4.0, 0.1);
  io.MousePos = {left + width * 0.3f, y};
  frame();
  EXPECT_NEAR(replay().time(), 12.0, 0.1);
  io.MousePos = {left + width * 0.5f, y};
  io.MouseDown[0] = false;
  frame();
  frame();
  EXPECT_NEAR(replay().time(), 20.0, 0.1);

  // A drag that starts on the connecting screen and goes on over the map.
  io.MousePos = {left + width * 0.0125f, y};
  frame();
  io.MouseDown[0] = true;
  frame();
  EXPECT_EQ(loop.screen(), Screen::Connecting);
  for (const float f : {0.05f, 0.1f, 0.125f}) {
    io.MousePos = {left + width * f, y};
    frame();
    EXPECT_NEAR(replay().time(), 40.0 * f, 0.1) << f;
    EXPECT_EQ(loop.screen(), Screen::Playing);
  }
  io.MouseDown[0] = false;
  frame();
}

TEST(ReplayBar, TextsAndTheTimeline) {
  EXPECT_EQ(ui::replay_bar::time_label(65.4, 3600.0), "1:05 / 60:00");
  EXPECT_EQ(ui::replay_bar::speed_label(0.25), "0.25x");
  EXPECT_EQ(ui::replay_bar::speed_label(64.0), "64x");
  struct Case {
    float x;
    double seconds;
  };
  for (const Case c :
       {Case{100.0f, 0.0}, Case{50.0f, 0.0}, Case{300.0f, 60.0}, Case{500.0f, 120.0}, Case{900.0f, 120.0}}) {
    EXPECT_EQ(ui::replay_bar::time_at(c.x, 100.0f, 400.0f, 120.0), c.seconds) << c.x;
    if (c.x >= 100.0f && c.x <= 500.0f) {
      EXPECT_EQ(ui::replay_bar::x_of(c.seconds, 100.0f, 400.0f, 120.0), c.x);
    }
  }
  EXPECT_EQ(ui::replay_bar::time_at(300.0f, 100.0f, 0.0f, 120.0), 0.0);  // no width yet
  struct Speed {
    double from;
    int steps;
    double to;
  };
  for (const Speed s : {Speed{1.0, 1, 2.0}, Speed{1.0, -2, 0.25}, Speed{0.25, -1, 0.25}, Speed{64.0, 1, 64.0},
                        Speed{10.0, 1, 16.0}, Speed{10.0, -1, 8.0}, Speed{100.0, -1, 64.0}, Speed{4.0, 3, 32.0}})
    EXPECT_EQ(stepped_speed(s.from, s.steps), s.to) << s.from << " " << s.steps;
}

}  // namespace
}  // namespace qm
