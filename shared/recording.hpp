// The recording file: a header, then one record per WebSocket message of a session, either way.
//
//   header  8 bytes of magic, then the format version as u32
//   record  direction u8 (0 in, 1 out), microseconds since the recording began u64, length u32,
//           then that many bytes: the message exactly as it crossed the wire
//
// Integers are little-endian. Records are appended as messages cross, so a file whose writer was
// killed ends at most in one partial record, and every whole record before it is readable.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace qm::recording {

inline constexpr std::array<uint8_t, 8> kMagic{0x89, 'Q', 'M', 'R', 'E', 'C', 0x0d, 0x0a};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderBytes = kMagic.size() + 4;
inline constexpr size_t kRecordHeaderBytes = 1 + 8 + 4;

enum class Direction : uint8_t { In = 0, Out = 1 };

struct Record {
  Direction direction = Direction::In;
  std::chrono::microseconds time{0};  // since the recording began
  std::span<const uint8_t> bytes;     // borrowed from the file's bytes
};

// The bytes a recording starts with.
std::vector<uint8_t> header();

// Appends one record to `out`; false, leaving `out` as it was, when the message is too long for a record.
bool append_record(std::vector<uint8_t>& out, Direction direction, std::chrono::microseconds time,
                   std::span<const uint8_t> message);

// How the readable part of a file ended.
enum class Ending : uint8_t {
  Complete,  // after a whole record, at the end of the file
  Cut,       // in the middle of a record: the file ends before the record does
  Damaged,   // at a record whose direction is neither in nor out
};

// Walks the records of a file's bytes, which it borrows. Every length is checked against the bytes
// that remain, and nothing is allocated, so no file can make it read out of bounds or reserve memory.
class Reader {
 public:
  // A reader at the first record; the reason when the bytes are not a recording this client reads.
  static std::variant<Reader, std::string> open(std::span<const uint8_t> file);

  // The next whole record; none once the readable part is over (see ending()).
  std::optional<Record> next();
  // Meaningful once next() has returned none.
  Ending ending() const { return ending_; }
  // Where the next record starts, or where reading stopped: a byte offset into the file.
  size_t offset() const { return offset_; }

 private:
  explicit Reader(std::span<const uint8_t> file) : file_(file), offset_(kHeaderBytes) {}
  std::span<const uint8_t> file_;
  size_t offset_;
  Ending ending_ = Ending::Complete;
};

}  // namespace qm::recording
