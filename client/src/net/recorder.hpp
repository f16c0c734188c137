// Recording sessions: every message of every connection of the run appended to one file, with a mark
// where each connection began and ended, by a thread of its own, so that neither the frame loop nor the
// network worker ever waits for the disk. That thread also compresses the records and keeps up the
// state they give, which it writes as a keyframe now and then: the frame loop pays for neither.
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

#include "net/network.hpp"

namespace qm {

class Recorder {
 public:
  // Where the recording's bytes go: a file, or whatever a test needs to watch. Used by the writing
  // thread only.
  class Output {
   public:
    virtual ~Output() = default;
    // Appends the bytes and hands them to the system, so they outlast the process.
    virtual std::optional<std::string> append(std::span<const uint8_t> bytes) = 0;
  };

  // The file at `path`, created or emptied, holding a recording's header; the reason when it cannot be
  // written. The recorder only ever appends to it.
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

  // The tap of a connection that starts now: its "began" mark is appended, then its messages and its
  // end as the tap sees them. Times count from the run's first connection, so the gaps between
  // connections stay in the file. The taps of earlier connections record nothing more, not even their
  // end. Main thread.
  std::shared_ptr<WireTap> begin_connection();

  // Marks the moment: "something looked wrong here". Its time in the recording, or none when nothing
  // is being recorded (before the first connection, or after the recording stopped). Main thread.
  std::optional<std::chrono::microseconds> mark();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread writer_;
};

}  // namespace qm
