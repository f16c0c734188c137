// Playing a recorded session back.
#include "net/replay.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "shared/json_codec.hpp"

namespace qm {
namespace {

double seconds(std::chrono::microseconds t) { return std::chrono::duration<double>(t).count(); }

recording::Reader reader_of(const ReplayFile& file) {
  // load_replay_file has checked the header.
  return std::get<recording::Reader>(recording::Reader::open(file.bytes));
}

bool is_embark(const recording::Record& record) {
  if (record.kind != recording::Kind::Out) return false;
  const auto message = decode_client_message(record.bytes);
  return message && std::holds_alternative<msg::InitializeNewPlayer>(*message);
}

// A damaged end still ends the connection: what the player saw then was a connection lost.
ConnectionEnd end_of(const recording::Record& record) {
  const auto ended = recording::read_ended(record.bytes);
  if (!ended) return {EndCause::ReadError, "the recorded end cannot be read"};
  return {end_cause_named(ended->cause).value_or(EndCause::ReadError), std::string(ended->reason)};
}

std::variant<std::vector<uint8_t>, std::string> read_whole(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::string(std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return std::string(std::strerror(error));
  return bytes;
}

}  // namespace

std::variant<std::shared_ptr<const ReplayFile>, std::string> load_replay_file(const std::filesystem::path& path) {
  auto read = read_whole(path);
  if (auto* reason = std::get_if<std::string>(&read)) return *reason;
  auto file = std::make_shared<ReplayFile>();
  file->name = path.string();
  file->bytes = std::move(std::get<std::vector<uint8_t>>(read));
  auto opened = recording::Reader::open(file->bytes);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  auto& reader = std::get<recording::Reader>(opened);
  bool connect_seen = false;
  while (const auto record = reader.next()) {
    ++file->records;
    file->duration = std::max(file->duration, record->time);
    if (record->kind == recording::Kind::Out && !connect_seen) {
      connect_seen = true;
      const auto message = decode_client_message(record->bytes);
      if (const auto* connect = message ? std::get_if<msg::Connect>(&*message) : nullptr)
        file->player_name = connect->player_name;
    }
  }
  file->ending = reader.ending();
  file->readable_bytes = reader.offset();
  return std::shared_ptr<const ReplayFile>(std::move(file));
}

std::optional<std::string> ending_note(const ReplayFile& file) {
  switch (file.ending) {
    case recording::Ending::Complete: return std::nullopt;
    case recording::Ending::Cut:
      return fmt::format("[replay] {} is cut in the middle of a record: replaying its {} whole messages", file.name,
                         file.records);
    case recording::Ending::Damaged:
      return fmt::format("[replay] {} has a damaged record at byte {}: replaying the {} whole messages before it",
                         file.name, file.readable_bytes, file.records);
  }
  return std::nullopt;
}

Replay::Replay(std::shared_ptr<const ReplayFile> file, double speed)
    : file_(std::move(file)), speed_(speed), reader_(reader_of(*file_)), next_(reader_.next()) {}

Network Replay::network(std::shared_ptr<const ReplayFile> file, double speed) {
  return Network(std::make_unique<Replay>(std::move(file), speed));
}

void Replay::send(ClientMessage message) { log_line("[replay] not sent: " + json_codec::message_text(message)); }

std::optional<ServerMessage> Replay::try_receive() {
  while (next_ && !embark_reached_ && !end_ && seconds(next_->time) <= time_) {
    const recording::Record record = *next_;
    next_ = reader_.next();
    switch (record.kind) {
      case recording::Kind::In:
        if (auto message = decode_server_message(record.bytes)) return message;
        break;
      case recording::Kind::Out:
        if (is_embark(record)) embark_reached_ = true;
        break;
      case recording::Kind::Began: break;  // the messages that follow say all it meant
      case recording::Kind::Ended: end_ = end_of(record); break;
    }
  }
  return std::nullopt;
}

std::optional<ConnectionEnd> Replay::take_end() { return std::exchange(end_, std::nullopt); }

void Replay::advance(double now) {
  embark_reached_ = false;
  // A clock that went backwards counts as no time passed.
  if (last_now_ && !paused_) time_ = std::min(time_ + std::max(now - *last_now_, 0.0) * speed_, duration());
  last_now_ = now;
}

double Replay::duration() const { return seconds(file_->duration); }

}  // namespace qm
