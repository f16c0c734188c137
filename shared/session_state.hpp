// What the client holds of the world at a moment of a recorded run, kept up from the run's messages
// as they are recorded, and given back as server messages: a keyframe. A replay that hands those
// messages to a fresh client, then the records that followed, shows what playing the whole run gave.
//
// It follows the client's own rules for what it keeps: every area it received a snapshot of, patched
// by the deltas, until the client unsubscribes from it; a reconnect's first snapshot drops the others;
// a player the world no longer knows starts from nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/messages.hpp"
#include "shared/recording_file.hpp"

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
  bool has_world() const { return connected_ && active_area_.has_value(); }
  // The messages that give a fresh client this state, in the order to apply them: the welcome, the
  // snapshots of the cached areas with the one in view last, then the lists and the clock.
  std::vector<ServerMessage> keyframe() const;
  std::vector<std::vector<uint8_t>> encoded_keyframe() const;

 private:
  struct Area {
    std::map<std::string, SerializedEntity, std::less<>> entities;
    std::vector<std::vector<TileKind>> grid;
    uint32_t map_width = 0;
    uint32_t map_height = 0;
    std::string map_display_name;
    std::optional<std::string> map_owner_id;
  };
  void apply(ServerMessage& message);

  bool connected_ = false;
  bool first_snapshot_ = true;  // of the current connection
  std::optional<std::string> player_id_;
  std::map<std::string, Area, std::less<>> areas_;
  std::optional<std::string> active_area_;
  uint64_t world_tick_ = 0;
  std::optional<msg::MyColonists> colonists_;
  std::optional<msg::MyFactionGoals> goals_;
  std::optional<msg::BuildableList> buildables_;
  std::optional<msg::PlantableList> plantables_;
  std::optional<msg::RecipeList> recipes_;
  std::optional<msg::PortalList> portals_;
  std::optional<msg::DebugWorldMeta> debug_meta_;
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
// reason, to `damaged`; the stretch goes on without it.
std::vector<uint8_t> cut_recording(const File& file, std::chrono::microseconds from, std::chrono::microseconds to,
                                   const std::function<void(const Block&, const std::string&)>& damaged = {});

}  // namespace qm::recording
