// The recording file of version 3: the records (recording.hpp) in zstd-compressed blocks, each of them
// readable on its own, and an index at the end.
//
//   file     header (recording.hpp), blocks, then the index and its trailer once the recording closed
//   block    "QMBK", then one zstd frame holding whole records. The frame is flushed after every
//            record, so a file whose writer was killed still gives every record it had written; a
//            block ends once it holds kBlockRawBytes, and before every keyframe, which starts a block.
//   index    duration, message counts each way, bytes before and after compression (u64 each); the
//            connections (u32 count; each: began u64, ended u8 0 or 1, ended at u64, cause: u16
//            length and UTF-8, reason: u32 length and UTF-8); the markers (u32 count; each: time
//            u64); the blocks (u32 count; each: offset u64, stored bytes u32, records' bytes u32,
//            first and last record's time u64, keyframe u8 0 or 1)
//   trailer  the index's offset u64, its length u64, its FNV-1a 64 hash, then "QMINDEX\n"
//
// Times are microseconds since the run's first connection began; integers little-endian. The index
// only saves reading: a file without one, or with one that does not check out, is read by walking
// its blocks.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "shared/recording.hpp"

namespace qm::recording {

inline constexpr std::array<uint8_t, 4> kBlockTag{'Q', 'M', 'B', 'K'};
inline constexpr std::array<uint8_t, 8> kIndexMagic{'Q', 'M', 'I', 'N', 'D', 'E', 'X', '\n'};
inline constexpr size_t kTrailerBytes = 8 + 8 + 8 + kIndexMagic.size();
// A block ends once its records reach this many bytes: small enough that a seek decompresses little
// more than it needs, large enough that zstd finds most of the repeats.
inline constexpr size_t kBlockRawBytes = size_t{1} << 20;
// No block holds more than this once decompressed: a full block and one more record of the largest
// message. The reader never lets the decompressor write past it.
inline constexpr size_t kMaxBlockRawBytes = kBlockRawBytes + kRecordHeaderBytes + kMaxMessageBytes;
inline constexpr int kCompressionLevel = 3;

struct Connection {
  std::chrono::microseconds began{0};
  std::optional<std::chrono::microseconds> ended;  // none while the file holds no end for it
  std::string cause;                               // the EndCause's name, as the ended record holds it
  std::string reason;
  bool operator==(const Connection&) const = default;
};

struct Block {
  uint64_t offset = 0;        // of its tag in the file
  uint32_t stored_bytes = 0;  // tag and frame
  uint32_t raw_bytes = 0;     // its records, decompressed
  std::chrono::microseconds first{0};
  std::chrono::microseconds last{0};
  bool keyframe = false;  // starts with a keyframe's records
  bool operator==(const Block&) const = default;
};

struct Index {
  std::chrono::microseconds duration{0};  // the last record's time
  uint64_t messages_in = 0;
  uint64_t messages_out = 0;
  uint64_t raw_bytes = 0;     // the records, as versions 1 and 2 would hold them
  uint64_t stored_bytes = 0;  // the blocks, as written
  std::vector<Connection> connections;
  std::vector<std::chrono::microseconds> markers;
  std::vector<Block> blocks;
  bool operator==(const Index&) const = default;
};

// Counts a record into an index's summary (everything but the blocks).
void count_record(Index& index, const Record& record);

// Writes a recording of version 3 into byte vectors the caller hands to a file. Not thread-safe.
class Writer {
 public:
  Writer();
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends the file's header.
  void start(std::vector<uint8_t>& out);
  // The header is already written, by whoever opened the file.
  void started() { offset_ = kHeaderBytes; }
  // Appends one record, flushed: `out` then holds every byte needed to read it back. False, leaving
  // `out` as it was, for a message larger than kMaxMessageBytes.
  bool append(Kind kind, std::chrono::microseconds time, std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
  // Ends the block in progress; the keyframe's messages (Key records at `time`) start the next one.
  void keyframe(std::chrono::microseconds time, const std::vector<std::vector<uint8_t>>& messages,
                std::vector<uint8_t>& out);
  // Ends the block in progress and appends the index and its trailer. Nothing may be appended after.
  void finish(std::vector<uint8_t>& out);

  const Index& index() const { return index_; }
  // The records' bytes since the last keyframe began, or since the start.
  uint64_t raw_since_keyframe() const { return raw_since_keyframe_; }
  // The records' bytes of the last keyframe.
  uint64_t last_keyframe_bytes() const { return last_keyframe_bytes_; }

 private:
  void put(Kind kind, std::chrono::microseconds time, std::span<const uint8_t> bytes, std::vector<uint8_t>& out,
           bool flush);
  void end_block(std::vector<uint8_t>& out);
  void compress(std::span<const uint8_t> in, int directive, std::vector<uint8_t>& out);

  struct Zstd;
  std::unique_ptr<Zstd> zstd_;
  Index index_;
  uint64_t offset_ = 0;  // bytes written so far
  bool in_block_ = false;
  bool next_is_keyframe_ = false;
  uint64_t raw_since_keyframe_ = 0;
  uint64_t last_keyframe_bytes_ = 0;
};

// A recording of any version, opened over its bytes, which it borrows. Versions 1 and 2 read as one
// block that is stored as it is.
class File {
 public:
  // The reason when the bytes are not a recording this client reads.
  static std::variant<File, std::string> open(std::span<const uint8_t> bytes);

  uint32_t version() const { return version_; }
  // Read from the file's own index, not by walking its blocks.
  bool indexed() const { return indexed_; }
  // The summary and the blocks. Without an index, a block the walk could not read is listed with
  // `raw_bytes` 0 and the times of the block before it.
  const Index& index() const { return index_; }
  // How the walk ended: Cut when the file stops inside a block (a killed writer), Damaged when bytes
  // that are no block follow the last one it could read. Complete for an indexed file.
  Ending ending() const { return ending_; }
  // The blocks the walk found damaged, by offset, with the reason: each is skipped.
  const std::vector<std::pair<uint64_t, std::string>>& damaged() const { return damaged_; }

  // The records of block `i`, decompressed into `buffer` (versions 1 and 2: borrowed from the file);
  // the reason when the block cannot be read.
  std::variant<Reader, std::string> records(size_t i, std::vector<uint8_t>& buffer) const;
  // Every record of every block in order, to `each`; each block that cannot be read, with the reason,
  // to `damaged`.
  void for_each_record(const std::function<void(const Record&)>& each,
                       const std::function<void(const Block&, const std::string&)>& damaged = {}) const;

 private:
  File(std::span<const uint8_t> bytes, uint32_t version) : bytes_(bytes), version_(version) {}
  bool read_index();
  void walk();

  std::span<const uint8_t> bytes_;
  uint32_t version_;
  bool indexed_ = false;
  Index index_;
  Ending ending_ = Ending::Complete;
  std::vector<std::pair<uint64_t, std::string>> damaged_;
};

// The index's bytes, as the file holds them before the trailer, and read back; none when they do not
// check out.
std::vector<uint8_t> index_bytes(const Index& index);
std::optional<Index> read_index_bytes(std::span<const uint8_t> bytes);

}  // namespace qm::recording
