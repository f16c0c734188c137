// The records of a recording: one per WebSocket message of a run, either way, with a mark where each
// connection began and where it ended, the player's markers, and the keyframes' messages.
//
//   header  8 bytes of magic, then the format version as u32
//   record  kind u8, microseconds since the run's first connection began u64, length u32, then that
//           many bytes:
//             0 in, 1 out  the message exactly as it crossed the wire
//             2 began      none
//             3 ended      the cause's name, '\n', the reason: UTF-8
//             4 marker     none: the player marked this moment
//             5 key        a server message of a keyframe: what the client held at that moment,
//                          written as the messages that give it (see session_state.hpp)
//
// Integers are little-endian. Versions 1 and 2 hold the records one after another right after the
// header, so a file whose writer was killed ends at most in one partial record, and every whole record
// before it is readable; version 1 files hold messages of a single connection only (kinds 0 and 1),
// timed from its start. Version 3 compresses the records in blocks (recording_file.hpp).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qm::recording {

inline constexpr std::array<uint8_t, 8> kMagic{0x89, 'Q', 'M', 'R', 'E', 'C', 0x0d, 0x0a};
inline constexpr uint32_t kVersion = 3;        // what is written
inline constexpr uint32_t kOldestVersion = 1;  // still read
inline constexpr size_t kHeaderBytes = kMagic.size() + 4;
inline constexpr size_t kRecordHeaderBytes = 1 + 8 + 4;

// What a record holds: a message in or out, the mark of a connection that began or ended, a marker, or
// a keyframe's message.
enum class Kind : uint8_t { In = 0, Out = 1, Began = 2, Ended = 3, Marker = 4, Key = 5 };

// The last kind a version has.
inline constexpr Kind last_kind(uint32_t version) {
  return version == 1 ? Kind::Out : version == 2 ? Kind::Ended : Kind::Key;
}

// The largest message a record holds: the largest the network lets in.
inline constexpr size_t kMaxMessageBytes = size_t{16} << 20;

struct Record {
  Kind kind = Kind::In;
  std::chrono::microseconds time{0};  // since the run's first connection began
  std::span<const uint8_t> bytes;     // borrowed from the file's bytes
};

// Whole seconds as m:ss, minutes without bound: how players read and give a recording's times.
std::string minutes_seconds(double seconds);
// "m:ss" (seconds below 60, minutes any count of digits) or plain seconds, as seconds; none for
// anything else.
std::optional<double> parse_minutes_seconds(std::string_view text);

// The bytes a recording of `version` starts with.
std::vector<uint8_t> header(uint32_t version = kVersion);

// Appends one record to `out`; false, leaving `out` as it was, when the bytes are too long for a record.
bool append_record(std::vector<uint8_t>& out, Kind kind, std::chrono::microseconds time,
                   std::span<const uint8_t> bytes);

// The bytes of an ended record. The cause is a name the client gives (its EndCause), kept as text
// here so that the file's layout needs nothing from the client.
std::vector<uint8_t> ended_bytes(std::string_view cause, std::string_view reason);

// An ended record's bytes read back, borrowed from them.
struct Ended {
  std::string_view cause;
  std::string_view reason;
};
// None when the bytes are not UTF-8 or hold no '\n'.
std::optional<Ended> read_ended(std::span<const uint8_t> bytes);

// How the readable part of a file ended.
enum class Ending : uint8_t {
  Complete,  // after a whole record, at the end of the file
  Cut,       // in the middle of a record: the file ends before the record does
  Damaged,   // at a record of a kind the file's version does not have
};

// Walks the records of a file's bytes, which it borrows. Every length is checked against the bytes
// that remain, and nothing is allocated, so no file can make it read out of bounds or reserve memory.
class Reader {
 public:
  // A reader at the first record of a file of version 1 or 2; the reason when the bytes are not a
  // recording this client reads, or one whose records lie in compressed blocks.
  static std::variant<Reader, std::string> open(std::span<const uint8_t> file);
  // A reader of records lying one after another in `records` (a block's, once decompressed), with the
  // kinds of `version`.
  static Reader over(std::span<const uint8_t> records, uint32_t version) { return Reader(records, version, 0); }
  // Checks the header: the version, or the reason the bytes are not a recording this client reads.
  static std::variant<uint32_t, std::string> version_of(std::span<const uint8_t> file);

  // The next whole record; none once the readable part is over (see ending()).
  std::optional<Record> next();
  // Meaningful once next() has returned none.
  Ending ending() const { return ending_; }
  // Where the next record starts, or where reading stopped: a byte offset into the bytes read.
  size_t offset() const { return offset_; }
  uint32_t version() const { return version_; }

 private:
  Reader(std::span<const uint8_t> file, uint32_t version, size_t offset)
      : file_(file), offset_(offset), version_(version) {}
  std::span<const uint8_t> file_;
  size_t offset_;
  uint32_t version_;
  Ending ending_ = Ending::Complete;
};

}  // namespace qm::recording
