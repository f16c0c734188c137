// Recording sessions: every message of the current connection appended to one file by a thread of its
// own, so that neither the frame loop nor the network worker ever waits for the disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>

#include "network.hpp"

namespace qm {

class Recorder {
 public:
  // Where the recording's bytes go: a file, or whatever a test needs to watch. Used by the writing
  // thread only.
  class Output {
   public:
    virtual ~Output() = default;
    // Empties the destination: a new recording starts. The reason when it cannot.
    virtual std::optional<std::string> restart() = 0;
    // Appends the bytes and hands them to the system, so they outlast the process.
    virtual std::optional<std::string> append(std::span<const uint8_t> bytes) = 0;
  };

  // The file at `path`, created or emptied, holding a recording without records until the first
  // connection; the reason when it cannot be written.
  static std::variant<std::unique_ptr<Output>, std::string> open_file(const std::string& path);

  // Records waiting for the disk, in bytes: one and a half seconds of the heaviest flood the frame
  // loop drains (flood_bench: about 40 MB a second). A disk that falls further behind ends the
  // recording, never the game.
  static constexpr size_t kBufferBytes = size_t{64} << 20;

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `name` stands for the output in log lines.
  Recorder(std::unique_ptr<Output> output, std::string name, size_t buffer_bytes = kBufferBytes,
           Clock clock = std::chrono::steady_clock::now);
  // Writes what is buffered, then returns.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The tap of a connection that starts now: the output starts afresh with its messages, timed from
  // this call, and the taps of earlier connections record nothing more. Main thread.
  std::shared_ptr<WireTap> begin_connection();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread writer_;
};

}  // namespace qm
