// Recording sessions. The worker's threads only append encoded records to a bounded buffer under a
// short lock; one writing thread moves the buffer to the output and flushes it, so every record that
// has reached the output is in the system's hands, whatever happens to the process afterwards.
#include "recorder.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "log.hpp"
#include "shared/recording.hpp"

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
  bool recording = false;        // false before the first connection and after a recording stopped
  bool restart_pending = false;  // the output must start afresh before `pending` is written
  bool closing = false;

  void append(uint64_t from, recording::Direction direction, std::chrono::microseconds time,
              std::span<const uint8_t> message) {
    bool dropped = false;
    {
      const std::lock_guard lock(mutex);
      if (closing || !recording || from != connection) return;
      if (pending.size() + recording::kRecordHeaderBytes + message.size() > capacity ||
          !recording::append_record(pending, direction, time, message)) {
        recording = false;
        dropped = true;
      }
    }
    if (dropped) {
      log_line(fmt::format("[record] {}: the disk cannot keep up; the recording stops here", name));
      return;
    }
    wake.notify_one();
  }

  // Stops recording connection `of` after a failed write; its records still buffered go with it.
  void fail(uint64_t of, const std::string& reason) {
    {
      const std::lock_guard lock(mutex);
      if (of != connection || !recording) return;
      recording = false;
      pending.clear();
    }
    log_line(fmt::format("[record] cannot write {}: {}; the recording stops here", name, reason));
  }

  void write_loop() {
    std::vector<uint8_t> batch;
    for (;;) {
      bool restart = false;
      uint64_t of = 0;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return closing || restart_pending || !pending.empty(); });
        if (!restart_pending && pending.empty()) return;  // closing, and everything is written
        restart = std::exchange(restart_pending, false);
        batch.swap(pending);
        of = connection;
      }
      // One write and one flush per batch: while the disk keeps up a batch is one record, and when it
      // lags, catching up costs one system call, not one per message.
      std::optional<std::string> failure;
      if (restart) {
        failure = output->restart();
        if (!failure) failure = output->append(recording::header());
      }
      if (!failure && !batch.empty()) failure = output->append(batch);
      if (failure) fail(of, *failure);
      batch.clear();
    }
  }
};

namespace {

class ConnectionTap final : public WireTap {
 public:
  ConnectionTap(std::shared_ptr<Recorder::Shared> shared, uint64_t connection)
      : shared_(std::move(shared)), connection_(connection), start_(shared_->clock()) {}

  void sent(std::span<const uint8_t> message) override { record(recording::Direction::Out, message); }
  void received(std::span<const uint8_t> message) override { record(recording::Direction::In, message); }

 private:
  void record(recording::Direction direction, std::span<const uint8_t> message) {
    const auto time = std::chrono::duration_cast<std::chrono::microseconds>(shared_->clock() - start_);
    shared_->append(connection_, direction, time, message);
  }

  std::shared_ptr<Recorder::Shared> shared_;
  const uint64_t connection_;
  const std::chrono::steady_clock::time_point start_;
};

class FileOutput final : public Recorder::Output {
 public:
  FileOutput(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}
  ~FileOutput() override {
    if (file_) std::fclose(file_);
  }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  std::optional<std::string> restart() override {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) return std::strerror(errno);
    return std::nullopt;
  }

  std::optional<std::string> append(std::span<const uint8_t> bytes) override {
    if (!file_) return std::string("the file is not open");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
      return std::strerror(errno);
    return std::nullopt;
  }

 private:
  std::string path_;
  std::FILE* file_;
};

}  // namespace

std::variant<std::unique_ptr<Recorder::Output>, std::string> Recorder::open_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::string(std::strerror(errno));
  auto output = std::make_unique<FileOutput>(path, file);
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
    shared_->recording = true;
    shared_->restart_pending = true;
    shared_->pending.clear();  // the end of the recording the new one replaces
  }
  shared_->wake.notify_one();
  return std::make_shared<ConnectionTap>(shared_, connection);
}

}  // namespace qm
