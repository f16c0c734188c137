// Keeping up what the client holds, and writing it as a keyframe.
#include "shared/session_state.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace qm::recording {

void SessionState::began() {
  connected_ = true;
  first_snapshot_ = true;
}

void SessionState::ended() { connected_ = false; }

void SessionState::received(std::span<const uint8_t> bytes) {
  if (auto message = decode_server_message(bytes)) apply(*message);
}

void SessionState::sent(std::span<const uint8_t> bytes) {
  const auto message = decode_client_message(bytes);
  if (!message) return;
  if (const auto* leave = std::get_if<msg::UnsubscribeFromArea>(&*message)) {
    if (leave->area_id != mirror_.active_area_id) mirror_.forget_area(leave->area_id);
  }
  mirror_.retired.release_all();
}

void SessionState::apply(ServerMessage& message) {
  if (std::holds_alternative<msg::Welcome>(message)) welcomed_ = true;
  if (const auto* status = std::get_if<msg::PlayerStatus>(&message); status && status->is_new) {
    // A world that no longer knows the player: the client starts from nothing but the login.
    colonists_.reset();
    debug_meta_.reset();
    goals_received_ = false;
  }
  if (auto* snapshot = std::get_if<msg::AreaState>(&message); snapshot && std::exchange(first_snapshot_, false)) {
    // A reconnect's first snapshot leaves no entity of the old mirror to pass for current.
    std::vector<std::string> others;
    for (const auto& [id, area] : mirror_.areas)
      if (id != snapshot->area_id) others.push_back(id);
    for (const std::string& id : others) mirror_.forget_area(id);
  }
  if (const auto* colonists = std::get_if<msg::MyColonists>(&message)) colonists_ = *colonists;
  if (const auto* meta = std::get_if<msg::DebugWorldMeta>(&message)) debug_meta_ = *meta;
  if (std::holds_alternative<msg::MyFactionGoals>(message)) goals_received_ = true;
  apply_to_mirror(mirror_, message);
  // No frames here to spread the freeing over: the recorder's thread frees at once.
  mirror_.retired.release_all();
}

std::vector<ServerMessage> SessionState::keyframe() const {
  std::vector<ServerMessage> out;
  if (welcomed_) out.emplace_back(msg::Welcome{mirror_.my_player_id});
  const auto snapshot = [&](const std::string& id, const AreaCache& area) {
    msg::AreaState m;
    m.area_id = id;
    m.entities.reserve(area.entities.size());
    // In the mirror's own order, so a client given the keyframe holds its entities in that order too.
    for (const auto& [_, e] : area.entities) m.entities.push_back(e);
    m.grid = area.grid;
    m.map_width = area.map_width;
    m.map_height = area.map_height;
    m.map_display_name = area.map_display_name;
    m.map_owner_id = area.map_owner_id;
    m.world_tick = mirror_.world_tick;
    out.emplace_back(std::move(m));
  };
  for (const auto& [id, area] : mirror_.areas)
    if (id != mirror_.active_area_id) snapshot(id, area);
  if (const AreaCache* active = mirror_.active_area()) snapshot(mirror_.active_area_id, *active);
  if (colonists_) out.emplace_back(*colonists_);
  if (goals_received_) out.emplace_back(msg::MyFactionGoals{mirror_.my_faction_goals});
  if (mirror_.buildables) out.emplace_back(msg::BuildableList{*mirror_.buildables});
  if (mirror_.plantables) out.emplace_back(msg::PlantableList{*mirror_.plantables});
  if (mirror_.recipes) out.emplace_back(msg::RecipeList{*mirror_.recipes});
  if (mirror_.portals) out.emplace_back(msg::PortalList{*mirror_.portals});
  if (debug_meta_) out.emplace_back(*debug_meta_);
  out.emplace_back(msg::WorldClock{mirror_.world_tick});
  return out;
}

std::vector<std::vector<uint8_t>> SessionState::encoded_keyframe() const {
  std::vector<std::vector<uint8_t>> out;
  for (const ServerMessage& m : keyframe()) out.push_back(encode_server_message(m));
  return out;
}

bool SessionWriter::append(const Record& record, std::vector<uint8_t>& out) {
  switch (record.kind) {
    case Kind::In: state_.received(record.bytes); break;
    case Kind::Out: state_.sent(record.bytes); break;
    case Kind::Began: state_.began(); break;
    case Kind::Ended: state_.ended(); break;
    case Kind::Marker: break;
    case Kind::Key: return true;
  }
  return writer_.append(record.kind, record.time, record.bytes, out);
}

void SessionWriter::keyframe(std::chrono::microseconds time, std::vector<uint8_t>& out, bool always) {
  if (!state_.has_world()) return;
  if (!always &&
      writer_.raw_since_keyframe() < std::max(kKeyframeRatio * writer_.last_keyframe_bytes(), kMinKeyframeGap))
    return;
  writer_.keyframe(time, state_.encoded_keyframe(), out);
}

std::variant<std::vector<uint8_t>, std::string> cut_recording(
    const File& file, std::chrono::microseconds from, std::chrono::microseconds to,
    const std::function<void(const Block&, const std::string&)>& damaged) {
  // The state at `from`: from the last keyframe before it, then the records up to it.
  const auto& blocks = file.index().blocks;
  size_t first_block = 0;
  for (size_t i = blocks.size(); i-- > 0;) {
    if (blocks[i].keyframe && blocks[i].first <= from) {
      first_block = i;
      break;
    }
  }
  SessionState before;
  // A file of version 1 holds a single connection from its first record on and marks no beginning:
  // without this, the state at `from` never counts as connected and the cut gets no keyframe.
  if (file.version() == 1) before.began();
  bool in_keyframe = true;  // Key records before any other of the blocks read: the keyframe started from
  SessionWriter writer;
  std::vector<uint8_t> out;
  writer.start(out);
  bool started = false;
  std::vector<uint8_t> buffer;
  for (size_t i = first_block; i < blocks.size(); ++i) {
    auto records = file.records(i, buffer);
    if (auto* reason = std::get_if<std::string>(&records)) {
      if (damaged) damaged(blocks[i], *reason);
      continue;
    }
    auto& reader = std::get<Reader>(records);
    while (const auto record = reader.next()) {
      if (record->kind != Kind::Key) in_keyframe = false;
      if (record->time < from) {
        switch (record->kind) {
          case Kind::Key:
            if (in_keyframe) {
              // A keyframe stands for a connection that has a world.
              if (!before.connected()) before.began();
              before.received(record->bytes);
            }
            break;
          case Kind::In: before.received(record->bytes); break;
          case Kind::Out: before.sent(record->bytes); break;
          case Kind::Began: before.began(); break;
          case Kind::Ended: before.ended(); break;
          case Kind::Marker: break;
        }
        continue;
      }
      // The first record from `from` on starts the cut, even one past `to`: a stretch in which
      // nothing changed still shows the world as it stood.
      if (!started) {
        started = true;
        if (before.connected()) {
          writer.append({Kind::Began, std::chrono::microseconds(0), {}}, out);
          writer.state() = before;
          writer.keyframe(std::chrono::microseconds(0), out, true);
        }
      }
      if (record->time > to) break;
      if (record->kind == Kind::Key) continue;
      Record shifted = *record;
      shifted.time = record->time - from;
      writer.append(shifted, out);
      writer.keyframe(shifted.time, out);
    }
    if (started && blocks[i].last > to) break;
  }
  const auto said = [](std::chrono::microseconds t) {
    return minutes_seconds(std::chrono::duration<double>(t).count());
  };
  if (!started) {
    if (file.index().duration < from)
      return "the recording ends at " + said(file.index().duration) + ", before the stretch starts at " + said(from);
    return "nothing readable was recorded from " + said(from) + " on";
  }
  // Between two connections: a file of no records would replay as a connecting screen forever.
  if (writer.index().raw_bytes == 0) return "nothing was recorded between " + said(from) + " and " + said(to);
  writer.finish(out);
  return out;
}

}  // namespace qm::recording
