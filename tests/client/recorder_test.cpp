// Recording a session: every message of the current connection reaches the file in order with its
// direction and time; a new connection starts the file afresh; a disk that stalls or fails ends the
// recording with one log line while the callers go on.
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

#include "recorder.hpp"
#include "shared/recording.hpp"

namespace qm {
namespace {

using recording::Direction;
using std::chrono::microseconds;

struct Seen {
  Direction direction;
  int64_t micros;
  std::vector<uint8_t> bytes;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> records_of(const std::vector<uint8_t>& file) {
  auto opened = recording::Reader::open(file);
  if (!std::holds_alternative<recording::Reader>(opened)) {
    ADD_FAILURE() << std::get<std::string>(opened);
    return {};
  }
  auto& reader = std::get<recording::Reader>(opened);
  std::vector<Seen> out;
  while (const auto r = reader.next())
    out.push_back({r->direction, r->time.count(), {r->bytes.begin(), r->bytes.end()}});
  EXPECT_EQ(reader.ending(), recording::Ending::Complete);
  return out;
}

// A clock the test moves by hand.
struct HandClock {
  std::atomic<int64_t> micros{1'000'000};
  Recorder::Clock clock() {
    return [this] { return std::chrono::steady_clock::time_point(microseconds(micros.load())); };
  }
};

// An output that keeps what it is given, and can be told to stall or to fail.
struct Watched {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<uint8_t> bytes;
  bool stall = false;
  bool stalled = false;  // the writing thread waits inside append
  std::optional<std::string> failure;

  class Output final : public Recorder::Output {
   public:
    explicit Output(Watched& w) : w_(w) {}
    std::optional<std::string> restart() override {
      const std::lock_guard lock(w_.mutex);
      w_.bytes.clear();
      return std::nullopt;
    }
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
    hand.micros += 7;  // time counts from the connection, not from the recorder
    const auto tap = recorder.begin_connection();
    hand.micros += 5;
    tap->sent(std::vector<uint8_t>{1, 2});
    hand.micros += 1'245;
    tap->received(std::vector<uint8_t>{3});
    tap->received(std::vector<uint8_t>{});
    hand.micros += 3'000'000;
    tap->sent(std::vector<uint8_t>(100'000, 9));
  }  // the recorder writes what it holds before it goes
  const std::vector<Seen> expected{{Direction::Out, 5, {1, 2}},
                                   {Direction::In, 1'250, {3}},
                                   {Direction::In, 1'250, {}},
                                   {Direction::Out, 3'001'250, std::vector<uint8_t>(100'000, 9)}};
  EXPECT_EQ(records_of(bytes_of(path)), expected);
  std::filesystem::remove(path);
}

TEST(Recorder, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
  const auto output = Recorder::open_file("/nonexistent-folder/session.qmrec");
  ASSERT_TRUE(std::holds_alternative<std::string>(output));
  EXPECT_EQ(std::get<std::string>(output), "No such file or directory");
}

TEST(Recorder, ANewConnectionStartsTheRecordingAfreshAndTheOldOneRecordsNothingMore) {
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
    second->received(std::vector<uint8_t>{3});
  }
  EXPECT_EQ(records_of(watched.bytes), (std::vector<Seen>{{Direction::In, 20, {3}}}));
}

TEST(Recorder, ADiskThatCannotKeepUpEndsTheRecordingOnceWhileTheCallersGoOn) {
  Watched watched;
  HandClock hand;
  const std::vector<uint8_t> message(30, 7);  // 43 bytes as a record
  Recorder recorder(watched.output(), "session.qmrec", 100, hand.clock());
  watched.stall = true;
  const auto tap = recorder.begin_connection();
  watched.wait_until([&] { return watched.stalled; });  // the writing thread is stuck in the header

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
  const size_t expected_size = recording::kHeaderBytes + 2 * (recording::kRecordHeaderBytes + message.size());
  watched.wait_until([&] { return watched.bytes.size() == expected_size; });
  EXPECT_EQ(records_of(watched.bytes), (std::vector<Seen>{{Direction::In, 0, message}, {Direction::In, 0, message}}));

  // The next connection is recorded again.
  const auto next = recorder.begin_connection();
  next->sent(std::vector<uint8_t>{4});
  const size_t one_record = recording::kHeaderBytes + recording::kRecordHeaderBytes + 1;
  watched.wait_until([&] { return watched.bytes.size() == one_record; });
  EXPECT_EQ(records_of(watched.bytes), (std::vector<Seen>{{Direction::Out, 0, {4}}}));
}

TEST(Recorder, AFailedWriteEndsTheRecordingWithOneLine) {
  Watched watched;
  watched.failure = "No space left on device";
  testing::internal::CaptureStderr();
  {
    Recorder recorder(watched.output(), "session.qmrec");
    const auto tap = recorder.begin_connection();
    for (int i = 0; i < 3; ++i) tap->received(std::vector<uint8_t>{1, 2, 3});
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[record] cannot write session.qmrec: No space left on device; the recording stops here\n");
  EXPECT_TRUE(watched.bytes.empty());
}

}  // namespace
}  // namespace qm
