// Keeping up what the client holds, and writing it as a keyframe.
#include "shared/session_state.hpp"

#include <algorithm>
#include <type_traits>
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
    if (leave->area_id != active_area_) areas_.erase(leave->area_id);
  }
}

void SessionState::apply(ServerMessage& message) {
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::Welcome>) {
          player_id_ = std::move(m.player_id);
        } else if constexpr (std::is_same_v<M, msg::PlayerStatus>) {
          // A world that no longer knows the player: the client starts from nothing but the login.
          if (m.is_new) {
            std::optional<std::string> player = std::move(player_id_);
            *this = SessionState{};
            player_id_ = std::move(player);
            connected_ = true;
          }
        } else if constexpr (std::is_same_v<M, msg::AreaState>) {
          // A reconnect's first snapshot leaves no entity of the old mirror to pass for current.
          if (std::exchange(first_snapshot_, false)) std::erase_if(areas_, [&](const auto& a) { return a.first != m.area_id; });
          Area area;
          for (SerializedEntity& e : m.entities) {
            std::string id = e.id;
            area.entities.insert_or_assign(std::move(id), std::move(e));  // a repeated id: the last one wins
          }
          area.grid = std::move(m.grid);
          area.map_width = m.map_width;
          area.map_height = m.map_height;
          area.map_display_name = std::move(m.map_display_name);
          area.map_owner_id = std::move(m.map_owner_id);
          areas_.insert_or_assign(m.area_id, std::move(area));
          active_area_ = std::move(m.area_id);
          world_tick_ = m.world_tick;
        } else if constexpr (std::is_same_v<M, msg::StateUpdate>) {
          const auto it = areas_.find(m.area_id);
          if (it == areas_.end()) return;
          auto& entities = it->second.entities;
          for (EntityDelta& event : m.events) {
            std::visit(
                [&](auto& kind) {
                  using K = std::decay_t<decltype(kind)>;
                  if constexpr (std::is_same_v<K, delta::Full>) {
                    entities.insert_or_assign(event.id, std::move(kind.entity));
                  } else if constexpr (std::is_same_v<K, delta::Destroy>) {
                    entities.erase(event.id);
                  } else if (const auto e = entities.find(event.id); e != entities.end()) {
                    e->second.position = std::move(kind.position);
                  }
                },
                event.delta);
          }
        } else if constexpr (std::is_same_v<M, msg::MapMetaUpdated>) {
          const auto it = areas_.find(m.area_id);
          if (it == areas_.end()) return;
          it->second.map_display_name = std::move(m.map_display_name);
          it->second.map_owner_id = std::move(m.map_owner_id);
        } else if constexpr (std::is_same_v<M, msg::WorldClock>) {
          world_tick_ = m.tick;
        } else if constexpr (std::is_same_v<M, msg::DebugWorldMeta>) {
          world_tick_ = m.tick;
          debug_meta_ = std::move(m);
        } else if constexpr (std::is_same_v<M, msg::MyColonists>) {
          colonists_ = std::move(m);
        } else if constexpr (std::is_same_v<M, msg::MyFactionGoals>) {
          goals_ = std::move(m);
        } else if constexpr (std::is_same_v<M, msg::BuildableList>) {
          buildables_ = std::move(m);
        } else if constexpr (std::is_same_v<M, msg::PlantableList>) {
          plantables_ = std::move(m);
        } else if constexpr (std::is_same_v<M, msg::RecipeList>) {
          recipes_ = std::move(m);
        } else if constexpr (std::is_same_v<M, msg::PortalList>) {
          portals_ = std::move(m);
        }
      },
      message);
}

std::vector<ServerMessage> SessionState::keyframe() const {
  std::vector<ServerMessage> out;
  if (player_id_) out.emplace_back(msg::Welcome{*player_id_});
  const auto snapshot = [&](const std::string& id, const Area& area) {
    msg::AreaState m;
    m.area_id = id;
    m.entities.reserve(area.entities.size());
    for (const auto& [_, e] : area.entities) m.entities.push_back(e);
    m.grid = area.grid;
    m.map_width = area.map_width;
    m.map_height = area.map_height;
    m.map_display_name = area.map_display_name;
    m.map_owner_id = area.map_owner_id;
    m.world_tick = world_tick_;
    out.emplace_back(std::move(m));
  };
  for (const auto& [id, area] : areas_)
    if (id != active_area_) snapshot(id, area);
  if (active_area_) {
    if (const auto it = areas_.find(*active_area_); it != areas_.end()) snapshot(it->first, it->second);
  }
  if (colonists_) out.emplace_back(*colonists_);
  if (goals_) out.emplace_back(*goals_);
  if (buildables_) out.emplace_back(*buildables_);
  if (plantables_) out.emplace_back(*plantables_);
  if (recipes_) out.emplace_back(*recipes_);
  if (portals_) out.emplace_back(*portals_);
  if (debug_meta_) out.emplace_back(*debug_meta_);
  out.emplace_back(msg::WorldClock{world_tick_});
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

std::vector<uint8_t> cut_recording(const File& file, std::chrono::microseconds from, std::chrono::microseconds to,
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
      if (record->time > to) break;
      if (!started) {
        started = true;
        if (before.connected()) {
          writer.append({Kind::Began, std::chrono::microseconds(0), {}}, out);
          writer.state() = before;
          writer.keyframe(std::chrono::microseconds(0), out, true);
        }
      }
      if (record->kind == Kind::Key) continue;
      Record shifted = *record;
      shifted.time = record->time - from;
      writer.append(shifted, out);
      writer.keyframe(shifted.time, out);
    }
    if (started && blocks[i].last > to) break;
  }
  writer.finish(out);
  return out;
}

}  // namespace qm::recording
