// A recorded session played back: a Network link that hands the recorded server messages to the same
// handlers as a live connection, at their recorded times divided by the chosen speed, and sends nothing.
// A run of several connections plays as one link: each connection's end is handed out as a live one's
// would be, and the next connection's messages follow at their times.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/network.hpp"
#include "shared/recording.hpp"

namespace qm {

// A recording read whole and checked once, shared by every replay of it.
struct ReplayFile {
  std::string name;  // the path as the player gave it
  std::vector<uint8_t> bytes;
  size_t records = 0;                     // whole records, either way, marks included
  std::chrono::microseconds duration{0};  // the time of the last whole record
  recording::Ending ending = recording::Ending::Complete;
  size_t readable_bytes = 0;  // where the whole records end
  std::string player_name;    // of the first recorded Connect; empty without one
};

// Reads a recording; the reason when it is not one this client can play.
std::variant<std::shared_ptr<const ReplayFile>, std::string> load_replay_file(const std::filesystem::path& path);

// The log line for a file whose readable part ends before the file does; none for a whole one.
std::optional<std::string> ending_note(const ReplayFile& file);

class Replay final : public Network::Link {
 public:
  Replay(std::shared_ptr<const ReplayFile> file, double speed);
  // A Network playing `file` from its start.
  static Network network(std::shared_ptr<const ReplayFile> file, double speed);

  // Nothing is sent: the order is logged as "[replay] not sent: {message}".
  void send(ClientMessage message) override;
  // The next recorded server message that is due, skipping what does not decode, as the worker does.
  // None from a connection's recorded end, once due, until take_end() has handed it out.
  std::optional<ServerMessage> try_receive() override;
  // The recorded end of a connection, once try_receive() has reached it; given once. A cause this
  // client does not know reads as ReadError.
  std::optional<ConnectionEnd> take_end() override;
  Replay* replay() override { return this; }

  // Once a frame, before the drain, with the frame clock in seconds: the recorded time moves on by the
  // frame clock's progress since the last call times the speed, unless paused, and never past the last
  // record.
  void advance(double now);
  void toggle_pause() { paused_ = !paused_; }
  bool paused() const { return paused_; }
  // Every record has been played, and the last connection's end, if it was recorded, handed out.
  bool ended() const { return !next_ && !end_; }
  double time() const { return time_; }  // recorded seconds played
  double duration() const;
  // True in the frame whose drain reached the moment the recorded player pressed "Embark!": the embark
  // screen then does as it did live. Until the next frame, no later message is handed out, so the
  // island's first messages reach the connecting screen, as they did.
  bool reached_recorded_embark() const { return embark_reached_; }

 private:
  std::shared_ptr<const ReplayFile> file_;
  double speed_;
  recording::Reader reader_;
  std::optional<recording::Record> next_;
  double time_ = 0.0;
  std::optional<double> last_now_;
  bool paused_ = false;
  bool embark_reached_ = false;
  std::optional<ConnectionEnd> end_;  // reached and not yet taken
};

}  // namespace qm
