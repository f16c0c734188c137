// A recorded session played back: a Network link that hands the recorded server messages to the same
// handlers as a live connection, at their recorded times divided by the chosen speed, and sends nothing.
// A run of several connections plays as one link: each connection's end is handed out as a live one's
// would be, and the next connection's messages follow at their times.
//
// Seeking: a replay can start at any moment of the file. It then hands out at once the messages of
// the last keyframe before that moment, as if a connection had just given them, and every record
// after the keyframe up to the moment; the caller applies them all before drawing, and the replay
// plays on from there.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/network.hpp"
#include "net/replay_view.hpp"
#include "shared/recording.hpp"
#include "shared/recording_file.hpp"

namespace qm {

// A recording read whole and checked once, shared by every replay of it.
struct ReplayFile {
  std::string name;  // the path as the player gave it
  std::vector<uint8_t> bytes;
  std::optional<recording::File> file;    // over `bytes`
  size_t records = 0;                     // whole messages, either way
  std::chrono::microseconds duration{0};  // the time of the last whole record
  recording::Ending ending = recording::Ending::Complete;
  size_t readable_bytes = 0;  // where the readable part ends
  std::string player_name;    // of the first recorded Connect; empty without one
  const recording::Index& index() const { return file->index(); }
};

// The speeds the replay bar steps through.
inline constexpr std::array<double, 9> kReplaySpeeds{0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0};
// `steps` speeds up (positive) or down from `speed`, which need not be one of them (--speed 10: up
// is 16, down 8); the slowest and fastest are as far as it goes.
double stepped_speed(double speed, int steps);

// Reads a recording; the reason when it is not one this client can play.
std::variant<std::shared_ptr<const ReplayFile>, std::string> load_replay_file(const std::filesystem::path& path);

// The log line for a file whose readable part ends before the file does; none for a whole one.
std::optional<std::string> ending_note(const ReplayFile& file);

class Replay final : public Network::Link, public ReplayView {
 public:
  // A replay from the start, or from `at` seconds of the file (see above).
  Replay(std::shared_ptr<const ReplayFile> file, double speed, double at = 0.0);
  // A Network playing `file` from its start, or from `at`.
  static Network network(std::shared_ptr<const ReplayFile> file, double speed, double at = 0.0);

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
  void set_paused(bool paused) { paused_ = paused; }
  bool paused() const override { return paused_; }
  double speed() const override { return speed_; }
  void set_speed(double speed) { speed_ = speed; }
  // Records due now remain to be handed out (or a connection's end to be taken): what the caller
  // applies before drawing after a seek.
  bool has_due() const;
  // Lets the records after the recorded embark come, as the next frame does.
  void pass_embark() { embark_reached_ = false; }
  // Orders are not logged: a seek's catching up asks for what the recorded player asked long ago.
  void set_quiet(bool quiet) { quiet_ = quiet; }
  const std::shared_ptr<const ReplayFile>& file() const { return file_; }
  // Moves the recorded time forward to `seconds` (never back: that needs a new replay): the records
  // up to there are due.
  void move_forward_to(double seconds);
  // A keyframe lies after `from` and at or before `to`: a new replay from it reaches `to` sooner than
  // this one playing on.
  bool keyframe_between(double from, double to) const;
  // The last marker more than a second before `seconds`, and the first one after it: so a second
  // press, just after a jump to a marker, goes on to the one before.
  std::optional<double> marker_before(double seconds) const;
  std::optional<double> marker_after(double seconds) const;
  // Every record has been played, and the last connection's end, if it was recorded, handed out.
  bool ended() const override { return !next_ && !end_; }
  double time() const override { return time_; }  // recorded seconds played
  double duration() const override;
  std::span<const std::chrono::microseconds> markers() const override;
  // True in the frame whose drain reached the moment the recorded player pressed "Embark!": the embark
  // screen then does as it did live. Until the next frame, no later message is handed out, so the
  // island's first messages reach the connecting screen, as they did.
  bool reached_recorded_embark() const { return embark_reached_; }
  // What the recorded player sent with "Embark!" on the embark screen the replay is at: the next
  // recorded InitializeNewPlayer of this connection; none when the player left it without embarking.
  std::optional<msg::InitializeNewPlayer> recorded_embark() const;

 private:
  // The next record of the file, loading the blocks in turn; a block that cannot be read is skipped
  // with one log line.
  void step();
  bool load_block();

  std::shared_ptr<const ReplayFile> file_;
  double speed_;
  size_t next_block_ = 0;
  std::vector<uint8_t> buffer_;  // the block being played, decompressed
  std::optional<recording::Reader> reader_;
  std::optional<recording::Record> next_;
  double time_ = 0.0;
  bool quiet_ = false;
  bool from_keyframe_ = true;  // no message handed out yet: a keyframe here is this replay's start
  std::optional<double> last_now_;
  bool paused_ = false;
  bool embark_reached_ = false;
  std::optional<ConnectionEnd> end_;  // reached and not yet taken
};

}  // namespace qm
