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

// Recorded times are whole microseconds. The replay reckons in seconds with the fraction kept, so
// 1500000 gives 1.5.
double seconds(std::chrono::microseconds t) { return std::chrono::duration<double>(t).count(); }

// The kind is tested first, so only sent messages are decoded; one that does not decode counts as
// no embark.
bool is_embark(const recording::Record& record) {
  if (record.kind != recording::Kind::Out) return false;
  const auto message = decode_client_message(record.bytes);
  return message && std::holds_alternative<msg::InitializeNewPlayer>(*message);
}

// A damaged end still ends the connection: what the player saw then was a connection lost.
ConnectionEnd end_of(const recording::Record& record) {
  const auto ended = recording::read_ended(record.bytes);
  if (!ended) return {EndCause::ReadError, "the recorded end cannot be read"};
  // The reason is copied into a string of its own, because the record's bytes lie in a buffer that
  // the next block overwrites.
  return {end_cause_named(ended->cause).value_or(EndCause::ReadError), std::string(ended->reason)};
}

std::variant<std::vector<uint8_t>, std::string> read_whole(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::string(std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  // fread gives 0 both at the end of the file and on an error; only ferror, asked after the loop,
  // tells them apart.
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  std::fclose(file);
  if (failed) return std::string(std::strerror(error));
  return bytes;
}

}  // namespace

// Takes one step per call and recurses with one fewer. From 10 with 2 steps, the first speed above
// 10 is 16, then the first above 16 is 32.
double stepped_speed(double speed, int steps) {
  if (steps == 0) return speed;
  if (steps > 0) {
    for (const double s : kReplaySpeeds)
      if (s > speed) return stepped_speed(s, steps - 1);
    // A speed already beyond the table stays as it is: from 100, a step up gives 100, not 64.
    return std::max(speed, kReplaySpeeds.back());
  }
  // Walks the table from the fastest down, so the first speed below the current one is also the
  // nearest: from 10 that is 8.
  for (auto it = kReplaySpeeds.rbegin(); it != kReplaySpeeds.rend(); ++it)
    if (*it < speed) return stepped_speed(*it, steps + 1);
  return std::min(speed, kReplaySpeeds.front());
}

std::variant<std::shared_ptr<const ReplayFile>, std::string> load_replay_file(const std::filesystem::path& path) {
  auto read = read_whole(path);
  if (auto* reason = std::get_if<std::string>(&read)) return *reason;
  auto file = std::make_shared<ReplayFile>();
  file->name = path.string();
  // The bytes reach their final place before they are opened, since the opened file reads from
  // them for as long as it lives.
  file->bytes = std::move(std::get<std::vector<uint8_t>>(read));
  auto opened = recording::File::open(file->bytes);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  file->file.emplace(std::move(std::get<recording::File>(opened)));
  const recording::Index& index = file->index();
  file->records = index.messages_in + index.messages_out;
  file->duration = index.duration;
  file->ending = file->file->ending();
  // Starts just after the header, so a recording without a filled block ends there; otherwise the
  // last block with raw bytes sets the end.
  file->readable_bytes = recording::kHeaderBytes;
  for (const auto& block : index.blocks)
    if (block.raw_bytes > 0) file->readable_bytes = block.offset + block.stored_bytes;
  // The player's name is in the first Connect, near the start: the blocks are read only until it.
  std::vector<uint8_t> buffer;
  for (size_t i = 0; i < index.blocks.size() && file->player_name.empty(); ++i) {
    auto records = file->file->records(i, buffer);
    auto* reader = std::get_if<recording::Reader>(&records);
    // An unreadable block does not fail the load: the search for the name goes on in the next one.
    if (!reader) continue;
    bool found = false;
    while (const auto record = reader->next()) {
      if (record->kind != recording::Kind::Out) continue;
      const auto message = decode_client_message(record->bytes);
      if (const auto* connect = message ? std::get_if<msg::Connect>(&*message) : nullptr)
        file->player_name = connect->player_name;
      // The first sent message settles the search, whatever it is: if it is no Connect, the name
      // stays empty.
      found = true;
      break;
    }
    if (found) break;
  }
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

Replay::Replay(std::shared_ptr<const ReplayFile> file, double speed, double at)
    : file_(std::move(file)), speed_(speed) {
  // Keeps the start inside the recording. That time_ never exceeds duration() is what
  // move_forward_to() later relies on.
  time_ = std::clamp(at, 0.0, duration());
  if (time_ > 0.0) {
    // The last keyframe at or before the moment; without one, the start.
    const auto& blocks = file_->index().blocks;
    // Searches backwards, so the first match is the latest. With keyframes at 0, 60 and 120
    // seconds and a start at 90, the block at 60 is taken, and its records up to 90 are due at
    // once.
    for (size_t i = blocks.size(); i-- > 0;) {
      if (blocks[i].keyframe && seconds(blocks[i].first) <= time_) {
        next_block_ = i;
        break;
      }
    }
  }
  // Loads the first record, so that next_ is empty only when nothing is left to play.
  step();
}

Network Replay::network(std::shared_ptr<const ReplayFile> file, double speed, double at) {
  return Network(std::make_unique<Replay>(std::move(file), speed, at));
}

bool Replay::load_block() {
  const auto& blocks = file_->index().blocks;
  while (next_block_ < blocks.size()) {
    // Moves on before the block is read, so one that fails is passed over once and not tried
    // again.
    const size_t i = next_block_++;
    auto records = file_->file->records(i, buffer_);
    if (auto* reader = std::get_if<recording::Reader>(&records)) {
      reader_.emplace(*reader);
      return true;
    }
    const auto& block = blocks[i];
    log_line(fmt::format("[replay] {}: the block at byte {} cannot be read ({}): skipping {} to {}", file_->name,
                         block.offset, std::get<std::string>(records), recording::minutes_seconds(seconds(block.first)),
                         recording::minutes_seconds(seconds(block.last))));
  }
  return false;
}

void Replay::step() {
  // next_ and reader_ both refer to buffer_, which load_block() refills, so each is dropped before
  // a new block is loaded.
  next_.reset();
  while (!next_) {
    if (reader_) next_ = reader_->next();
    if (next_) return;
    // This block is used up. The loop goes on to the next, so a block that yields no record is
    // passed over too.
    reader_.reset();
    if (!load_block()) return;
  }
}

std::optional<msg::InitializeNewPlayer> Replay::recorded_embark() const {
  enum class Seen { Other, Found, ConnectionOver };
  std::optional<msg::InitializeNewPlayer> found;
  const auto look = [&found](const recording::Record& record) {
    if (record.kind == recording::Kind::Ended || record.kind == recording::Kind::Began) return Seen::ConnectionOver;
    if (record.kind != recording::Kind::Out) return Seen::Other;
    auto message = decode_client_message(record.bytes);
    auto* embark = message ? std::get_if<msg::InitializeNewPlayer>(&*message) : nullptr;
    if (!embark) return Seen::Other;
    found = std::move(*embark);
    return Seen::Found;
  };
  // From the record waiting to be played, through the rest of its block, then the blocks after it;
  // never past the end of this connection.
  if (!next_) return std::nullopt;
  // When the connection ends before an embark, found is still empty, and returning it says there
  // was none.
  if (look(*next_) != Seen::Other) return found;
  if (reader_) {
    // Reads ahead on a copy, so the replay's own place in the block does not move.
    recording::Reader rest = *reader_;
    while (const auto record = rest.next())
      if (look(*record) != Seen::Other) return found;
  }
  // A separate buffer, because buffer_ still holds the block that next_ and reader_ are reading.
  std::vector<uint8_t> buffer;
  const auto& blocks = file_->index().blocks;
  for (size_t i = next_block_; i < blocks.size(); ++i) {
    auto records = file_->file->records(i, buffer);
    auto* reader = std::get_if<recording::Reader>(&records);
    if (!reader) continue;
    while (const auto record = reader->next())
      if (look(*record) != Seen::Other) return found;
  }
  return std::nullopt;
}

void Replay::send(ClientMessage message) {
  if (!quiet_) log_line("[replay] not sent: " + json_codec::message_text(message));
}

// True also when what is due yields no message, such as a marker, so a caller catching up must go
// on until this is false rather than stop at the first empty try_receive().
bool Replay::has_due() const { return end_ || (next_ && !embark_reached_ && seconds(next_->time) <= time_); }

std::optional<ServerMessage> Replay::try_receive() {
  // Runs on through records that yield no message, and stops at the first that does, at a recorded
  // embark, at a connection's end, or at the first record not yet due.
  while (next_ && !embark_reached_ && !end_ && seconds(next_->time) <= time_) {
    // The record's bytes lie in the block being played: they are read before the next record, which
    // may be the next block's, replaces it.
    const recording::Record& record = *next_;
    // A keyframe's messages give the state only to a replay that starts from it: one before any
    // message of the play.
    if (record.kind == recording::Kind::In || record.kind == recording::Kind::Out) from_keyframe_ = false;
    std::optional<ServerMessage> message;
    switch (record.kind) {
      case recording::Kind::In: message = decode_server_message(record.bytes); break;
      case recording::Kind::Key:
        if (from_keyframe_) message = decode_server_message(record.bytes);
        break;
      case recording::Kind::Marker: break;
      case recording::Kind::Out:
        if (is_embark(record)) embark_reached_ = true;
        break;
      case recording::Kind::Began: break;  // the messages that follow say all it meant
      case recording::Kind::Ended: end_ = end_of(record); break;
    }
    // Steps before returning, so the next call does not meet the same record. From here on
    // `record` must not be used: step() replaces what it refers to.
    step();
    if (message) return message;
  }
  return std::nullopt;
}

// Emptying end_ is what lets try_receive() go on to the next connection's records.
std::optional<ConnectionEnd> Replay::take_end() { return std::exchange(end_, std::nullopt); }

// The first call only notes the clock, as there is nothing to measure from. After that, a frame of
// 0.5 seconds at speed 4 moves the recorded time on by 2 seconds.
void Replay::advance(double now) {
  embark_reached_ = false;
  // A clock that went backwards counts as no time passed.
  if (last_now_ && !paused_) time_ = std::min(time_ + std::max(now - *last_now_, 0.0) * speed_, duration());
  // Updated while paused too, or the whole length of the pause would be played at once on
  // resuming.
  last_now_ = now;
}

double Replay::duration() const { return seconds(file_->duration); }

std::span<const std::chrono::microseconds> Replay::markers() const { return file_->index().markers; }

// The current time is the lower bound, so an earlier moment leaves the replay where it is.
void Replay::move_forward_to(double seconds) { time_ = std::clamp(seconds, time_, duration()); }

bool Replay::keyframe_between(double from, double to) const {
  for (const auto& block : file_->index().blocks) {
    // With keyframes at 60 and 120, going from 60 to 100 finds none, as the one at 60 is already
    // behind; going from 60 to 120 finds the second.
    if (block.keyframe && seconds(block.first) > from && seconds(block.first) <= to) return true;
  }
  return false;
}

std::optional<double> Replay::marker_before(double at) const {
  std::optional<double> found;
  for (const auto marker : file_->index().markers)
    if (seconds(marker) < at - 1.0) found = seconds(marker);
  return found;
}

// A marker exactly at `at` does not count, so repeated jumps move on from one to the next.
std::optional<double> Replay::marker_after(double at) const {
  for (const auto marker : file_->index().markers)
    if (seconds(marker) > at) return seconds(marker);
  return std::nullopt;
}

}  // namespace qm
