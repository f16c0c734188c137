// Recording sessions. The worker's threads only append encoded records to a bounded buffer under a
// short lock; one writing thread moves the buffer to the output and flushes it, so every record that
// has reached the output is in the system's hands, whatever happens to the process afterwards.
#include "net/recorder.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.hpp"
#include "shared/recording.hpp"
#include "shared/recording_file.hpp"
#include "shared/session_state.hpp"

namespace qm {

struct Recorder::Shared {
  Shared(std::unique_ptr<Output> out, std::string output_name, size_t buffer_bytes, Clock now_clock)
      : output(std::move(out)), name(std::move(output_name)), capacity(buffer_bytes), clock(std::move(now_clock)) {}

  std::unique_ptr<Output> output;  // the writing thread's
  const std::string name;
  const size_t capacity;
  const Clock clock;

  std::mutex mutex;
  std::condition_variable wake;
  // All below under `mutex`.
  std::vector<uint8_t> pending;  // whole records the writing thread has not taken yet
  uint64_t connection = 0;       // the connection being recorded, counted from 1
  // When the first connection began: every record of the run is timed from there.
  std::optional<std::chrono::steady_clock::time_point> origin;
  // Once the recording stops it stays stopped: records appended after a hole would pass for a whole run.
  bool recording = true;
  bool failed = false;  // the output refused a write: nothing more goes to it
  bool closing = false;

  recording::SessionWriter writer;  // the writing thread's own

  // Appends a record of connection `from` (0: whichever is current), timed now. The clock is read
  // under the lock, so the file's times never go backwards, whichever thread comes first. The time
  // given, or none when nothing was appended.
  std::optional<std::chrono::microseconds> append(uint64_t from, recording::Kind kind, std::span<const uint8_t> bytes) {
    bool dropped = false;
    std::chrono::microseconds time{0};
    {
      const std::lock_guard lock(mutex);
      if (closing || !recording || connection == 0 || (from != 0 && from != connection)) return std::nullopt;
      if (!origin) origin = clock();
      time = std::chrono::duration_cast<std::chrono::microseconds>(clock() - *origin);
      if (pending.size() + recording::kRecordHeaderBytes + bytes.size() > capacity ||
          !recording::append_record(pending, kind, time, bytes)) {
        recording = false;
        dropped = true;
      }
    }
    if (dropped) {
      log_line(fmt::format("[record] {}: the disk cannot keep up; the recording stops here", name));
      return std::nullopt;
    }
    wake.notify_one();
    return time;
  }

  // Stops the recording after a failed write; what is still buffered goes with it.
  void fail(const std::string& reason) {
    {
      const std::lock_guard lock(mutex);
      if (failed) return;
      recording = false;
      failed = true;
      pending.clear();
    }
    log_line(fmt::format("[record] cannot write {}: {}; the recording stops here", name, reason));
  }

  // Compresses a batch of records into `out`, and adds a keyframe when one is due.
  void compress(std::span<const uint8_t> batch, std::vector<uint8_t>& out) {
    auto reader = recording::Reader::over(batch, recording::kVersion);
    std::chrono::microseconds last{0};
    while (const auto record = reader.next()) {
      writer.append(*record, out);
      last = record->time;
    }
    writer.keyframe(last, out);
  }

  void write_loop() {
    std::vector<uint8_t> batch;
    std::vector<uint8_t> out;
    writer.started();
    for (;;) {
      bool done = false;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return closing || !pending.empty(); });
        done = closing && pending.empty();
        batch.swap(pending);
      }
      out.clear();
      compress(batch, out);
      if (done) writer.finish(out);
      // One write and one flush per batch: while the disk keeps up a batch is one record, and when it
      // lags, catching up costs one system call, not one per message.
      if (!out.empty() && !has_failed()) {
        if (auto failure = output->append(out)) fail(*failure);
      }
      batch.clear();
      if (done) return;
    }
  }

  bool has_failed() {
    const std::lock_guard lock(mutex);
    return failed;
  }
};

namespace {

class ConnectionTap final : public WireTap {
 public:
  ConnectionTap(std::shared_ptr<Recorder::Shared> shared, uint64_t connection)
      : shared_(std::move(shared)), connection_(connection) {}

  void sent(std::span<const uint8_t> message) override { shared_->append(connection_, recording::Kind::Out, message); }
  void received(std::span<const uint8_t> message) override {
    shared_->append(connection_, recording::Kind::In, message);
  }
  void ended(const ConnectionEnd& end) override {
    shared_->append(connection_, recording::Kind::Ended, recording::ended_bytes(end_cause_name(end.cause), end.reason));
  }

 private:
  std::shared_ptr<Recorder::Shared> shared_;
  const uint64_t connection_;
};

class FileOutput final : public Recorder::Output {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  ~FileOutput() override {
    if (file_) std::fclose(file_);
  }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  std::optional<std::string> append(std::span<const uint8_t> bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
      return std::strerror(errno);
    return std::nullopt;
  }

 private:
  std::FILE* file_;
};

}  // namespace

std::variant<std::unique_ptr<Recorder::Output>, std::string> Recorder::open_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::string(std::strerror(errno));
  auto output = std::make_unique<FileOutput>(file);
  if (auto failure = output->append(recording::header())) return *failure;
  return output;
}

Recorder::Recorder(std::unique_ptr<Output> output, std::string name, size_t buffer_bytes, Clock clock)
    : shared_(std::make_shared<Shared>(std::move(output), std::move(name), buffer_bytes, std::move(clock))),
      writer_([shared = shared_] { shared->write_loop(); }) {}

Recorder::~Recorder() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
  }
  shared_->wake.notify_one();
  writer_.join();
}

std::shared_ptr<WireTap> Recorder::begin_connection() {
  uint64_t connection = 0;
  {
    const std::lock_guard lock(shared_->mutex);
    connection = ++shared_->connection;
  }
  shared_->append(connection, recording::Kind::Began, {});
  return std::make_shared<ConnectionTap>(shared_, connection);
}

std::optional<std::chrono::microseconds> Recorder::mark() { return shared_->append(0, recording::Kind::Marker, {}); }

}  // namespace qm
