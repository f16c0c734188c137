// Recording a session: every message of every connection of the run reaches one file in order with
// its direction and time, between the marks of the connection's beginning and end, times going on
// across the gaps; a connection superseded by a later one records nothing more; a disk that stalls or
// fails ends the recording for the rest of the run with one log line while the callers go on.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "net/recorder.hpp"
#include "shared/messages.hpp"
#include "shared/recording.hpp"
#include "shared/recording_file.hpp"
#include "shared/session_state.hpp"

namespace qm {
namespace {

using recording::Kind;
using std::chrono::microseconds;

struct Seen {
  Kind kind;
  int64_t micros;
  std::vector<uint8_t> bytes;
  bool operator==(const Seen&) const = default;
};

// The records of a file as far as it is readable: a whole one, or one the recorder is still writing.
std::vector<Seen> records_of(const std::vector<uint8_t>& file, bool keys = false) {
  auto opened = recording::File::open(file);
  if (!std::holds_alternative<recording::File>(opened)) {
    ADD_FAILURE() << std::get<std::string>(opened);
    return {};
  }
  std::vector<Seen> out;
  std::get<recording::File>(opened).for_each_record(
      [&](const recording::Record& r) {
        if (keys || r.kind != Kind::Key) out.push_back({r.kind, r.time.count(), {r.bytes.begin(), r.bytes.end()}});
      },
      [](const recording::Block& b, const std::string& reason) {
        ADD_FAILURE() << "block at " << b.offset << ": " << reason;
      });
  return out;
}

// A clock the test moves by hand.
struct HandClock {
  std::atomic<int64_t> micros{1'000'000};
  Recorder::Clock clock() {
    return [this] { return std::chrono::steady_clock::time_point(microseconds(micros.load())); };
  }
};

std::vector<uint8_t> ended_bytes(const ConnectionEnd& end) {
  return recording::ended_bytes(end_cause_name(end.cause), end.reason);
}

// An output that keeps what it is given, and can be told to stall or to fail. It starts as
// Recorder::open_file leaves a file: with the header.
struct Watched {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<uint8_t> bytes = recording::header();
  bool stall = false;
  bool stalled = false;  // the writing thread waits inside append
  std::optional<std::string> failure;

  class Output final : public Recorder::Output {
   public:
    explicit Output(Watched& w) : w_(w) {}
    std::optional<std::string> append(std::span<const uint8_t> bytes) override {
      std::unique_lock lock(w_.mutex);
      if (w_.stall) {
        w_.stalled = true;
        w_.changed.notify_all();
        w_.changed.wait(lock, [&] { return !w_.stall; });
      }
      if (w_.failure) return w_.failure;
      w_.bytes.insert(w_.bytes.end(), bytes.begin(), bytes.end());
      w_.changed.notify_all();
      return std::nullopt;
    }

   private:
    Watched& w_;
  };

  std::unique_ptr<Recorder::Output> output() { return std::make_unique<Output>(*this); }
  template <class P>
  void wait_until(P done) {
    std::unique_lock lock(mutex);
    changed.wait(lock, done);
  }
};

std::vector<uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path temporary(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".qmrec");
}

TEST(Recorder, EveryMessageOfTheConnectionReachesTheFileInOrderWithItsDirectionAndTime) {
  const auto path = temporary("recorder-order");
  HandClock hand;
  {
    auto output = Recorder::open_file(path.string());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Recorder::Output>>(output)) << std::get<std::string>(output);
    // Before any connection the file is a recording without records.
    EXPECT_EQ(bytes_of(path), recording::header());

    Recorder recorder(std::move(std::get<std::unique_ptr<Recorder::Output>>(output)), path.string(),
                      Recorder::kBufferBytes, hand.clock());
    hand.micros += 7;  // time counts from the first connection, not from the recorder
    const auto tap = recorder.begin_connection();
    hand.micros += 5;
    tap->sent(std::vector<uint8_t>{1, 2});
    hand.micros += 1'245;
    tap->received(std::vector<uint8_t>{3});
    tap->received(std::vector<uint8_t>{});
    hand.micros += 3'000'000;
    tap->sent(std::vector<uint8_t>(100'000, 9));
  }  // the recorder writes what it holds before it goes
  const std::vector<Seen> expected{{Kind::Began, 0, {}},
                                   {Kind::Out, 5, {1, 2}},
                                   {Kind::In, 1'250, {3}},
                                   {Kind::In, 1'250, {}},
                                   {Kind::Out, 3'001'250, std::vector<uint8_t>(100'000, 9)}};
  EXPECT_EQ(records_of(bytes_of(path)), expected);
  std::filesystem::remove(path);
}

TEST(Recorder, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
  const auto output = Recorder::open_file("/nonexistent-folder/session.qmrec");
  ASSERT_TRUE(std::holds_alternative<std::string>(output));
  EXPECT_EQ(std::get<std::string>(output), "No such file or directory");
}

TEST(Recorder, EveryConnectionOfTheRunGoesToOneFileBetweenItsMarksWithTimesGoingOnAcrossTheGaps) {
  const auto path = temporary("recorder-run");
  HandClock hand;
  const ConnectionEnd lost{EndCause::ClosedByServer, "the server closed the connection (1001 going away: restarting)"};
  const ConnectionEnd refused{EndCause::OpenFailed, "IO error: Connection refused"};
  const ConnectionEnd left{EndCause::Left, "the player left"};
  {
    auto output = Recorder::open_file(path.string());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Recorder::Output>>(output)) << std::get<std::string>(output);
    Recorder recorder(std::move(std::get<std::unique_ptr<Recorder::Output>>(output)), path.string(),
                      Recorder::kBufferBytes, hand.clock());
    hand.micros += 1'000;
    const auto first = recorder.begin_connection();
    hand.micros += 10;
    first->sent(std::vector<uint8_t>{1});
    hand.micros += 20;
    first->received(std::vector<uint8_t>{2});
    hand.micros += 5;
    first->ended(lost);
    hand.micros += 1'000'000;  // the wait before the reconnect
    const auto second = recorder.begin_connection();
    hand.micros += 3;
    second->ended(refused);  // it never opened
    hand.micros += 2'000'000;
    const auto third = recorder.begin_connection();
    hand.micros += 4;
    third->sent(std::vector<uint8_t>{3});
    third->received(std::vector<uint8_t>{4});
    hand.micros += 6;
    third->ended(left);
  }
  // One header: a second one would not read as a record, and records_of would say so.
  const auto bytes = bytes_of(path);
  ASSERT_GE(bytes.size(), recording::kHeaderBytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + recording::kHeaderBytes), recording::header());
  const std::vector<Seen> expected{
      {Kind::Began, 0, {}},         {Kind::Out, 10, {1}},
      {Kind::In, 30, {2}},          {Kind::Ended, 35, ended_bytes(lost)},
      {Kind::Began, 1'000'035, {}}, {Kind::Ended, 1'000'038, ended_bytes(refused)},
      {Kind::Began, 3'000'038, {}}, {Kind::Out, 3'000'042, {3}},
      {Kind::In, 3'000'042, {4}},   {Kind::Ended, 3'000'048, ended_bytes(left)},
  };
  EXPECT_EQ(records_of(bytes), expected);
  std::filesystem::remove(path);
}

TEST(Recorder, AConnectionSupersededByALaterOneRecordsNothingMoreNotEvenItsEnd) {
  Watched watched;
  HandClock hand;
  {
    Recorder recorder(watched.output(), "session.qmrec", Recorder::kBufferBytes, hand.clock());
    const auto first = recorder.begin_connection();
    first->received(std::vector<uint8_t>{1});
    hand.micros += 500;
    const auto second = recorder.begin_connection();
    hand.micros += 20;
    first->received(std::vector<uint8_t>{2});  // the old worker winding down
    first->ended({EndCause::Reset, "the connection was reset"});
    second->received(std::vector<uint8_t>{3});
  }
  EXPECT_EQ(
      records_of(watched.bytes),
      (std::vector<Seen>{{Kind::Began, 0, {}}, {Kind::In, 0, {1}}, {Kind::Began, 500, {}}, {Kind::In, 520, {3}}}));
}

TEST(Recorder, ADiskThatCannotKeepUpEndsTheRecordingForTheRestOfTheRunWhileTheCallersGoOn) {
  Watched watched;
  HandClock hand;
  const std::vector<uint8_t> message(30, 7);  // 43 bytes as a record
  auto recorder = std::make_unique<Recorder>(watched.output(), "session.qmrec", 100, hand.clock());
  watched.stall = true;
  const auto tap = recorder->begin_connection();
  watched.wait_until([&] { return watched.stalled; });  // the writing thread is stuck in the first mark

  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) tap->received(message);  // the third no longer fits: none of these waits
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[record] session.qmrec: the disk cannot keep up; the recording stops here\n");

  {
    const std::lock_guard lock(watched.mutex);
    watched.stall = false;
  }
  watched.changed.notify_all();
  // What was buffered before the recording stopped is still written, whole.
  const std::vector<Seen> written{{Kind::Began, 0, {}}, {Kind::In, 0, message}, {Kind::In, 0, message}};
  watched.wait_until([&] { return records_of(watched.bytes).size() == written.size(); });
  EXPECT_EQ(records_of(watched.bytes), written);

  // A later connection records nothing either: the run's file would have a hole no reader could see.
  testing::internal::CaptureStderr();
  const auto next = recorder->begin_connection();
  next->sent(std::vector<uint8_t>{4});
  next->ended({EndCause::Left, "the player left"});
  recorder.reset();  // writes whatever it holds
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(records_of(watched.bytes), written);
}

TEST(Recorder, AFailedWriteEndsTheRecordingWithOneLine) {
  Watched watched;
  watched.failure = "No space left on device";
  testing::internal::CaptureStderr();
  {
    Recorder recorder(watched.output(), "session.qmrec");
    const auto tap = recorder.begin_connection();
    for (int i = 0; i < 3; ++i) tap->received(std::vector<uint8_t>{1, 2, 3});
    const auto next = recorder.begin_connection();
    next->received(std::vector<uint8_t>{4});
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[record] cannot write session.qmrec: No space left on device; the recording stops here\n");
  EXPECT_EQ(watched.bytes, recording::header());
}

// The recorder compresses, marks and writes keyframes on its own thread; the file it leaves has its
// index, and every keyframe in it is the state the messages before it gave.
TEST(Recorder, TheFileHoldsTheMarkersAnIndexAndKeyframesOfTheStateSoFar) {
  Watched watched;
  HandClock hand;
  msg::AreaState home;
  home.area_id = "home";
  home.map_width = home.map_height = 8;
  home.grid.assign(8, std::vector<TileKind>(8, TileKind::Grass));
  for (int i = 0; i < 50; ++i) {
    SerializedEntity e;
    e.id = "e" + std::to_string(i);
    e.position = Position{i % 8, i / 8, "home"};
    home.entities.push_back(std::move(e));
  }
  recording::SessionState expected;
  {
    Recorder recorder(watched.output(), "session.qmrec", Recorder::kBufferBytes, hand.clock());
    EXPECT_EQ(recorder.mark(), std::nullopt);  // nothing is recorded before the first connection
    const auto tap = recorder.begin_connection();
    expected.began();
    const auto receive = [&](const ServerMessage& m) {
      const auto bytes = encode_server_message(m);
      tap->received(bytes);
      expected.received(bytes);
    };
    receive(msg::Welcome{"p-ada"});
    receive(home);
    hand.micros += 65'000'000;
    EXPECT_EQ(recorder.mark(), std::chrono::microseconds(65'000'000));
    // Enough deltas that the state is written again, more than once.
    for (int i = 0; i < 3000; ++i) {
      hand.micros += 1000;
      msg::StateUpdate update{"home", {}};
      for (int j = 0; j < 20; ++j)
        update.events.push_back({"e" + std::to_string((i + j) % 50), delta::Position{{i % 8, j % 8, "home"}}});
      receive(update);
    }
  }
  const auto opened = recording::File::open(watched.bytes);
  ASSERT_TRUE(std::holds_alternative<recording::File>(opened));
  const auto& file = std::get<recording::File>(opened);
  EXPECT_TRUE(file.indexed());
  ASSERT_EQ(file.index().markers.size(), 1u);
  EXPECT_EQ(file.index().markers[0], std::chrono::microseconds(65'000'000));
  EXPECT_EQ(file.index().messages_in, 3002u);
  size_t keyframes = 0;
  for (const auto& block : file.index().blocks) keyframes += block.keyframe ? 1 : 0;
  EXPECT_GE(keyframes, 2u);

  // The last keyframe, given to a fresh state, gives what the messages up to it gave.
  recording::SessionState replayed;
  bool in_key = false;
  file.for_each_record([&](const recording::Record& r) {
    if (r.kind == Kind::Key) {
      if (!in_key) {
        replayed = recording::SessionState{};
        replayed.began();
      }
      in_key = true;
      replayed.received(r.bytes);
      return;
    }
    in_key = false;
    if (r.kind == Kind::In) replayed.received(r.bytes);
  });
  EXPECT_EQ(replayed.keyframe(), expected.keyframe());
}

}  // namespace
}  // namespace qm
