// Playing a recording back: server messages at their recorded times over the speed, what does not
// decode skipped, the client's own records passed over, pauses, the recorded embark, orders logged and
// not sent; a run of several connections played in turn with each connection's end handed out between
// them; files that cannot be played refused with their reason, files cut short played as far as they
// are whole.
#include <gtest/gtest.h>

#include "net/replay.hpp"
#include "recording_fixture.hpp"

namespace qm {
namespace {

using recording::Kind;
using test::RecordingBuilder;

// Every message due now, as one frame's drain would take them.
std::vector<ServerMessage> drain(Replay& replay) {
  std::vector<ServerMessage> out;
  while (auto m = replay.try_receive()) out.push_back(std::move(*m));
  return out;
}

TEST(Replay, HandsOutTheRecordedServerMessagesAtTheirTimesOverTheSpeed) {
  // As written now, compressed, with its index and without, and as the older formats wrote them.
  for (const uint32_t version : {3u, 4u, 2u, 1u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    // Times a double holds exactly, so the steps land on the records' times.
    RecordingBuilder builder;
    builder.out(0.0, msg::Connect{"Ada"})
        .in(0.0625, msg::Welcome{"Ada"})
        .out(0.07, msg::CheckPlayer{})
        .raw(0.5, Kind::In, {0xc1})  // dropped, as the worker drops it
        .in(1.0, msg::PlayerStatus{false, "home"})
        .in(2.0, msg::WorldClock{7});
    // "Version 4" stands for a version 3 file whose writer was killed: no index.
    const auto file = test::loaded(version >= 3 ? builder.compressed(version == 3) : builder.labelled(version).bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->records, 6u);
    EXPECT_EQ(file->player_name, "Ada");
    EXPECT_EQ(file->ending, version == 4 ? recording::Ending::Cut : recording::Ending::Complete);

    Replay replay(file, 4.0);
    EXPECT_EQ(replay.duration(), 2.0);
    struct Step {
      double frame_clock;
      double recorded;
      std::vector<ServerMessage> due;
    };
    const Step steps[] = {
        {64.0, 0.0, {}},  // the first frame only starts the clock
        {64.0078125, 0.03125, {}},
        {64.015625, 0.0625, {msg::Welcome{"Ada"}}},
        {64.24609375, 0.984375, {}},
        {64.25, 1.0, {msg::PlayerStatus{false, "home"}}},
        {64.75, 2.0, {msg::WorldClock{7}}},  // never past the last record
        {70.0, 2.0, {}},
    };
    for (const auto& s : steps) {
      replay.advance(s.frame_clock);
      EXPECT_EQ(replay.time(), s.recorded) << s.frame_clock;
      EXPECT_EQ(drain(replay), s.due) << s.frame_clock;
      EXPECT_EQ(replay.take_end(), std::nullopt) << s.frame_clock;
      EXPECT_EQ(replay.ended(), s.recorded == 2.0) << s.frame_clock;
    }
    EXPECT_TRUE(replay.ended());
  }
}

const ConnectionEnd kLost{EndCause::ClosedByServer, "the server closed the connection (1001 going away: restarting)"};
const ConnectionEnd kLeft{EndCause::Left, "the player left"};

// Two connections of one run, the second after a wait of a second and a quarter.
std::shared_ptr<const ReplayFile> two_connections() {
  return test::loaded(RecordingBuilder{}
                          .began(0.0)
                          .out(0.0, msg::Connect{"Ada"})
                          .in(0.25, msg::Welcome{"Ada"})
                          .in(0.5, msg::WorldClock{1})
                          .ended(0.75, kLost)
                          .began(2.0)
                          .out(2.0, msg::Connect{"Bea"})
                          .in(2.5, msg::Welcome{"Ada"})
                          .in(3.0, msg::WorldClock{2})
                          .ended(3.5, kLeft)
                          .bytes);
}

TEST(Replay, ARunOfConnectionsPlaysEachInTurnWithItsEndBetweenAtTheRecordedTimes) {
  const auto file = two_connections();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->records, 6u);  // messages either way; the marks are not counted
  EXPECT_EQ(file->player_name, "Ada");
  Replay replay(file, 2.0);
  EXPECT_EQ(replay.duration(), 3.5);
  struct Step {
    double frame_clock;
    double recorded;
    std::vector<ServerMessage> due;
    std::optional<ConnectionEnd> end;  // taken after the drain, as the frame loop takes it
  };
  const Step steps[] = {
      {10.0, 0.0, {}, std::nullopt},
      {10.125, 0.25, {msg::Welcome{"Ada"}}, std::nullopt},
      {10.25, 0.5, {msg::WorldClock{1}}, std::nullopt},
      {10.3125, 0.625, {}, std::nullopt},
      {10.375, 0.75, {}, kLost},
      {10.5, 1.0, {}, std::nullopt},  // the gap passes at the replay's speed
      {11.0, 2.0, {}, std::nullopt},  // the next connection began: a mark, and its Connect goes nowhere
      {11.25, 2.5, {msg::Welcome{"Ada"}}, std::nullopt},
      {11.5, 3.0, {msg::WorldClock{2}}, std::nullopt},
      {11.75, 3.5, {}, kLeft},
  };
  for (const auto& s : steps) {
    replay.advance(s.frame_clock);
    EXPECT_EQ(replay.time(), s.recorded) << s.frame_clock;
    EXPECT_EQ(drain(replay), s.due) << s.frame_clock;
    EXPECT_EQ(replay.take_end(), s.end) << s.frame_clock;
    EXPECT_EQ(replay.take_end(), std::nullopt) << s.frame_clock;  // given once
    EXPECT_EQ(replay.ended(), s.recorded == 3.5) << s.frame_clock;
  }
}

TEST(Replay, ARecordedEndHoldsBackWhatFollowsUntilItIsTaken) {
  const auto file = two_connections();
  ASSERT_TRUE(file);
  Replay replay(file, 1.0);
  replay.advance(0.0);
  replay.advance(60.0);  // everything is due at once
  EXPECT_EQ(drain(replay), (std::vector<ServerMessage>{msg::Welcome{"Ada"}, msg::WorldClock{1}}));
  EXPECT_EQ(replay.try_receive(), std::nullopt);
  EXPECT_FALSE(replay.ended());
  EXPECT_EQ(replay.take_end(), kLost);
  EXPECT_EQ(drain(replay), (std::vector<ServerMessage>{msg::Welcome{"Ada"}, msg::WorldClock{2}}));
  EXPECT_FALSE(replay.ended());  // until the last connection's end is taken as well
  EXPECT_EQ(replay.take_end(), kLeft);
  EXPECT_TRUE(replay.ended());
  EXPECT_EQ(replay.take_end(), std::nullopt);
}

TEST(Replay, ARecordedEndThisClientCannotReadIsAReadError) {
  const auto text = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    std::vector<uint8_t> bytes;
    ConnectionEnd end;
  };
  const Case cases[] = {
      {text("TimedOut\nno answer for 15 s"), {EndCause::TimedOut, "no answer for 15 s"}},
      {text("Vanished\ngone without a word"), {EndCause::ReadError, "gone without a word"}},
      {text("Reset"), {EndCause::ReadError, "the recorded end cannot be read"}},
      {text("Reset\n\xff"), {EndCause::ReadError, "the recorded end cannot be read"}},
  };
  for (const auto& c : cases) {
    const auto file = test::loaded(RecordingBuilder{}.began(0.0).raw(1.0, Kind::Ended, c.bytes).bytes);
    ASSERT_TRUE(file);
    Replay replay(file, 1.0);
    replay.advance(0.0);
    replay.advance(1.0);
    EXPECT_EQ(drain(replay), std::vector<ServerMessage>{});
    EXPECT_EQ(replay.take_end(), c.end) << testing::PrintToString(c.bytes);
  }
}

TEST(Replay, PausedTheRecordedTimeStandsStillAndGoesOnWithoutAJump) {
  const auto file = test::loaded(RecordingBuilder{}.in(10.0, msg::Pong{}).bytes);
  ASSERT_TRUE(file);
  Replay replay(file, 2.0);
  replay.advance(0.0);
  replay.advance(1.0);
  EXPECT_EQ(replay.time(), 2.0);
  replay.toggle_pause();
  EXPECT_TRUE(replay.paused());
  replay.advance(4.0);
  EXPECT_EQ(replay.time(), 2.0);
  replay.toggle_pause();
  replay.advance(4.5);
  EXPECT_EQ(replay.time(), 3.0);
  replay.advance(3.0);  // a clock that went backwards counts as no time passed
  EXPECT_EQ(replay.time(), 3.0);
}

TEST(Replay, TheRecordedEmbarkHoldsBackWhatFollowsUntilTheNextFrame) {
  const msg::InitializeNewPlayer embark{"Testholm", {}};
  const auto file = test::loaded(RecordingBuilder{}
                                     .in(0.1, msg::PlayerStatus{true, std::nullopt})
                                     .out(1.0, embark)
                                     .in(1.01, msg::PlayerInitialized{"home"})
                                     .in(1.02, msg::Pong{})
                                     .bytes);
  ASSERT_TRUE(file);
  Replay replay(file, 1.0);
  replay.advance(0.0);
  replay.advance(5.0);  // everything is due at once
  EXPECT_EQ(drain(replay), (std::vector<ServerMessage>{msg::PlayerStatus{true, std::nullopt}}));
  EXPECT_TRUE(replay.reached_recorded_embark());
  EXPECT_EQ(replay.try_receive(), std::nullopt);
  replay.advance(5.0);
  EXPECT_FALSE(replay.reached_recorded_embark());
  EXPECT_EQ(drain(replay), (std::vector<ServerMessage>{msg::PlayerInitialized{"home"}, msg::Pong{}}));
  EXPECT_TRUE(replay.ended());
}

TEST(Replay, AnOrderIsLoggedAndSentNowhere) {
  const auto file = test::loaded(RecordingBuilder{}.in(0.0, msg::Pong{}).bytes);
  ASSERT_TRUE(file);
  Network network = Replay::network(file, 1.0);
  ASSERT_NE(network.replay(), nullptr);
  testing::internal::CaptureStderr();
  network.send(msg::Move{"c1", 3, 4, "home"});
  network.send(msg::SaveGame{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[replay] not sent: {\"Move\":{\"area_id\":\"home\",\"entity_id\":\"c1\",\"x\":3,\"y\":4}}\n"
            "[replay] not sent: \"SaveGame\"\n");
}

TEST(Replay, AFileThatCannotBePlayedIsRefusedWithTheReason) {
  auto version_4 = recording::header();
  version_4[recording::kMagic.size()] = 4;
  struct Case {
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  const Case cases[] = {
      {{}, "not a Quillmere recording"},
      {{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a Quillmere recording"},
      {version_4, "recording format version 4 is not supported (this client reads versions 1 to 3)"},
  };
  for (const auto& c : cases) {
    const auto result = test::load_bytes(c.bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(std::get<std::string>(result), c.reason);
  }
  const auto missing = load_replay_file("/nonexistent-folder/session.qmrec");
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing), "No such file or directory");
}

TEST(Replay, AFileCutShortPlaysItsWholeMessagesAndSaysSoOnce) {
  RecordingBuilder builder;
  builder.out(0.0, msg::Connect{"Ada"}).in(0.5, msg::Welcome{"Ada"});
  auto bytes = builder.in(1.0, msg::Pong{}).bytes;
  bytes.pop_back();
  const test::TemporaryFile cut("cut", bytes);
  const auto loaded = load_replay_file(cut.path);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const ReplayFile>>(loaded));
  const auto& file = *std::get<std::shared_ptr<const ReplayFile>>(loaded);
  EXPECT_EQ(file.records, 2u);
  EXPECT_EQ(ending_note(file),
            "[replay] " + cut.path.string() + " is cut in the middle of a record: replaying its 2 whole messages");

  auto damaged = builder.bytes;
  damaged.insert(damaged.end(), {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const auto with_damage = test::loaded(damaged);
  ASSERT_TRUE(with_damage);
  EXPECT_EQ(with_damage->records, 3u);
  EXPECT_EQ(ending_note(*with_damage), "[replay] " + with_damage->name + " has a damaged record at byte " +
                                           std::to_string(builder.bytes.size()) +
                                           ": replaying the 3 whole messages before it");
  EXPECT_EQ(ending_note(*test::loaded(builder.bytes)), std::nullopt);

  Replay replay(std::get<std::shared_ptr<const ReplayFile>>(loaded), 1.0);
  replay.advance(0.0);
  replay.advance(10.0);
  EXPECT_EQ(drain(replay), std::vector<ServerMessage>{msg::Welcome{"Ada"}});
  EXPECT_TRUE(replay.ended());
}

// A block that cannot be read costs its own messages and one log line; the replay plays on.
TEST(Replay, ADamagedBlockIsSkippedWithOneLineAndTheRestPlays) {
  recording::Writer writer;
  std::vector<uint8_t> bytes;
  writer.start(bytes);
  const auto in = [&](double t, const ServerMessage& m) {
    writer.append(Kind::In, std::chrono::microseconds(static_cast<int64_t>(t * 1e6)), encode_server_message(m), bytes);
  };
  in(0.5, msg::Welcome{"Ada"});
  writer.keyframe(std::chrono::microseconds(500'000), {}, bytes);  // ends the block: the next one starts
  in(65.0, msg::WorldClock{1});
  in(66.0, msg::WorldClock{2});
  writer.keyframe(std::chrono::microseconds(66'000'000), {}, bytes);
  in(70.0, msg::WorldClock{3});
  writer.finish(bytes);
  const auto& blocks = writer.index().blocks;
  ASSERT_EQ(blocks.size(), 3u);
  bytes[blocks[1].offset + blocks[1].stored_bytes - 3] ^= 0xff;  // the block's checksum no longer holds

  const auto file = test::loaded(bytes);
  ASSERT_TRUE(file);
  Replay replay(file, 1.0);
  replay.advance(0.0);
  replay.advance(100.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(drain(replay), (std::vector<ServerMessage>{msg::Welcome{"Ada"}, msg::WorldClock{3}}));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("[replay] " + file->name + ": the block at byte " + std::to_string(blocks[1].offset) +
                          " cannot be read (",
                      0),
            0u)
      << log;
  EXPECT_NE(log.find("): skipping 1:05 to 1:06\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_TRUE(replay.ended());
}

}  // namespace
}  // namespace qm
