// Playing a recording back: server messages at their recorded times over the speed, what does not
// decode skipped, the client's own records passed over, pauses, the recorded embark, orders logged and
// not sent; files that cannot be played refused with their reason, files cut short played as far as
// they are whole.
#include <gtest/gtest.h>

#include "recording_fixture.hpp"
#include "replay.hpp"

namespace qm {
namespace {

using recording::Direction;
using test::RecordingBuilder;

// Every message due now, as one frame's drain would take them.
std::vector<ServerMessage> drain(Replay& replay) {
  std::vector<ServerMessage> out;
  while (auto m = replay.try_receive()) out.push_back(std::move(*m));
  return out;
}

TEST(Replay, HandsOutTheRecordedServerMessagesAtTheirTimesOverTheSpeed) {
  // Times a double holds exactly, so the steps land on the records' times.
  const auto file = test::loaded(RecordingBuilder{}
                                     .out(0.0, msg::Connect{"Ada"})
                                     .in(0.0625, msg::Welcome{"Ada"})
                                     .out(0.07, msg::CheckPlayer{})
                                     .raw(0.5, Direction::In, {0xc1})  // dropped, as the worker drops it
                                     .in(1.0, msg::PlayerStatus{false, "home"})
                                     .in(2.0, msg::WorldClock{7})
                                     .bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->records, 6u);
  EXPECT_EQ(file->player_name, "Ada");
  EXPECT_EQ(file->ending, recording::Ending::Complete);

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
    EXPECT_EQ(replay.ended(), s.recorded == 2.0) << s.frame_clock;
  }
  EXPECT_TRUE(replay.ended());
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
  const Network network = Replay::network(file, 1.0);
  ASSERT_NE(network.replay(), nullptr);
  testing::internal::CaptureStderr();
  network.send(msg::Move{"c1", 3, 4, "home"});
  network.send(msg::SaveGame{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[replay] not sent: {\"Move\":{\"area_id\":\"home\",\"entity_id\":\"c1\",\"x\":3,\"y\":4}}\n"
            "[replay] not sent: \"SaveGame\"\n");
}

TEST(Replay, AFileThatCannotBePlayedIsRefusedWithTheReason) {
  auto version_2 = recording::header();
  version_2[recording::kMagic.size()] = 2;
  struct Case {
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  const Case cases[] = {
      {{}, "not a Quillmere recording"},
      {{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a Quillmere recording"},
      {version_2, "recording format version 2 is not supported (this client reads version 1)"},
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

}  // namespace
}  // namespace qm
