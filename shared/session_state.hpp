// What the client holds of the world at a moment of a recorded run, kept up from the run's messages
// as they are recorded, and given back as server messages: a keyframe. A replay that hands those
// messages to a fresh client, then the records that followed, shows what playing the whole run gave.
//
// It applies each message to a mirror of the client's own kind, so it keeps what the client keeps:
// every area it received a snapshot of, patched by the deltas, until the client unsubscribes from it;
// a reconnect's first snapshot drops the others; a player the world no longer knows starts from nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "shared/messages.hpp"
#include "shared/recording_file.hpp"
#include "shared/world_mirror.hpp"

namespace qm::recording {

class SessionState {
 public:
  // A connection begins: its messages follow.
  void began();
  // The connection ended: nothing more is held as current until the next one has a world again.
  void ended();
  // A message the client received, as it crossed the wire; one that does not decode is dropped, as
  // the client drops it.
  void received(std::span<const uint8_t> message);
  // A message the client sent: leaving an area's subscription drops it.
  void sent(std::span<const uint8_t> message);

  bool connected() const { return connected_; }
  // An area snapshot has arrived on the current connection: there is a world to write.
  bool has_world() const { return connected_ && mirror_.active_area() != nullptr; }
  // The messages that give a fresh client this state, in the order to apply them: the welcome, the
  // snapshots of the cached areas with the one in view last, then the lists and the clock.
  std::vector<ServerMessage> keyframe() const;
  std::vector<std::vector<uint8_t>> encoded_keyframe() const;

 private:
  void apply(ServerMessage& message);

  bool connected_ = false;
  bool first_snapshot_ = true;  // of the current connection
  bool welcomed_ = false;
  // The world as the client holds it, changed by each message as the client's own mirror is.
  WorldMirror mirror_;
  // What the mirror keeps only a part of, as the server sent it, to give a fresh client the same.
  std::optional<msg::MyColonists> colonists_;
  std::optional<msg::DebugWorldMeta> debug_meta_;
  bool goals_received_ = false;
};

// A Writer that keeps up the state of the records it writes and adds a keyframe whenever the records
// since the last one hold kKeyframeRatio times its bytes, and at least kMinKeyframeGap: a seek then
// reads at most a keyframe and that many times more, and keyframes add at most a fraction of that to
// the file. The recorder's writer, and qm-wire cut's.
class SessionWriter {
 public:
  static constexpr uint64_t kKeyframeRatio = 4;
  static constexpr uint64_t kMinKeyframeGap = uint64_t{256} << 10;

  void start(std::vector<uint8_t>& out) { writer_.start(out); }
  void started() { writer_.started(); }
  // Writes the record and keeps up the state; a keyframe's records are left out, as this writer
  // writes its own. False for a message too large for a record.
  bool append(const Record& record, std::vector<uint8_t>& out);
  // Writes a keyframe at `time` if one is due (always = true: whenever there is a world).
  void keyframe(std::chrono::microseconds time, std::vector<uint8_t>& out, bool always = false);
  void finish(std::vector<uint8_t>& out) { writer_.finish(out); }

  SessionState& state() { return state_; }
  const Index& index() const { return writer_.index(); }

 private:
  Writer writer_;
  SessionState state_;
};

// The stretch of `file` from `from` to `to` as a recording of its own, its times counted from `from`:
// the state at `from` as its first keyframe (when the player had a world then), then the records of
// the stretch, with keyframes as the recorder writes them. Each block that cannot be read, with the
// reason, to `damaged`; the stretch goes on without it. The reason instead when the stretch holds
// nothing to replay.
std::variant<std::vector<uint8_t>, std::string> cut_recording(
    const File& file, std::chrono::microseconds from, std::chrono::microseconds to,
    const std::function<void(const Block&, const std::string&)>& damaged = {});

}  // namespace qm::recording
