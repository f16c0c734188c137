// Writing and reading the compressed recording file.
#include "shared/recording_file.hpp"

#include <algorithm>
#include <limits>

#include <zstd.h>

namespace qm::recording {
namespace {

using std::chrono::microseconds;

// A frame may ask for a window of up to this many bytes before the decompressor allocates it; the
// writer's level uses far less.
constexpr int kMaxWindowLog = 23;

// Writes recordings as a chain of tagged zstd frames and reads them back block by block. Writer
// compresses records into the open block while count_record keeps the index in step, and finish()
// appends that index with a trailer that locates it. File::open takes the index from the end when
// it checks out, and otherwise walks the blocks from the header, rebuilding the same index with
// count_record. records() then inflates a single block on demand into the caller's buffer, and
// for_each_record strings these together. Call start() before any record and finish() last, since
// block offsets count from the first byte written.
template <class T>
void put_int(std::vector<uint8_t>& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

// Reads little-endian integers and texts off a span, every length checked against what is left.
struct Cursor {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  // Sticky: after one failed read, later reads give zero or empty text without moving, so a caller
  // may read a whole structure and test this once at the end.
  bool failed = false;

  // Cannot wrap, because `at` moves only after a check that the bytes are there.
  size_t left() const { return bytes.size() - at; }
  template <class T>
  T get() {
    if (failed || left() < sizeof(T)) {
      failed = true;
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
    at += sizeof(T);
    return static_cast<T>(value);
  }
  std::string text(size_t length) {
    if (failed || left() < length) {
      failed = true;
      return {};
    }
    std::string out(reinterpret_cast<const char*>(bytes.data() + at), length);
    at += length;
    return out;
  }
  // A count of entries at least `entry_bytes` long each: one the bytes left cannot hold fails here,
  // before anything is reserved for it.
  size_t count(size_t entry_bytes) {
    const auto n = get<uint32_t>();
    // Dividing avoids the overflow that n * entry_bytes could have. With 100 bytes left and
    // entries of at least 23, a count of 4 passes and 5 fails.
    if (failed || n > left() / entry_bytes) {
      failed = true;
      return 0;
    }
    return n;
  }
};

// 64-bit FNV-1a: xor first, then multiply. Writer::finish and File::read_index must compute it
// alike, or a stored index is rejected and the file is walked instead.
uint64_t fnv1a(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

// Clamps as Reader::next does, so a stored time above the signed maximum does not turn negative.
microseconds micros(uint64_t value) {
  return microseconds(static_cast<int64_t>(std::min<uint64_t>(value, std::numeric_limits<int64_t>::max())));
}
// The inverse of micros for the index; a negative time is written as 0.
uint64_t count_of(microseconds t) { return static_cast<uint64_t>(std::max<int64_t>(t.count(), 0)); }

// `at` must not exceed bytes.size(), or the subtraction wraps and the comparison reads past the
// end.
bool starts_block(std::span<const uint8_t> bytes, size_t at) {
  return bytes.size() - at >= kBlockTag.size() && std::equal(kBlockTag.begin(), kBlockTag.end(), bytes.begin() + at);
}

// Where the next block's tag lies at or after `from`, followed by a zstd frame's magic number.
std::optional<size_t> next_block(std::span<const uint8_t> bytes, size_t from) {
  // Searching for eight bytes rather than the tag alone makes a chance match inside compressed
  // data far less likely when looking for a place to resume.
  static constexpr std::array<uint8_t, 8> kSign{'Q', 'M', 'B', 'K', 0x28, 0xb5, 0x2f, 0xfd};
  const auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, bytes.size())),
                                 bytes.end(), kSign.begin(), kSign.end());
  if (found == bytes.end()) return std::nullopt;
  return static_cast<size_t>(found - bytes.begin());
}

// The three outcomes of inflate: an error, a frame that ended, or neither, when the input ran out
// first. In each case the output buffer keeps what was decompressed up to then.
struct Inflated {
  size_t consumed = 0;       // bytes of the frame read
  bool frame_ended = false;  // else the input ended first: the rest of the frame was never written
  std::optional<std::string> error;
};

// Decompresses the zstd frame at the start of `in` into `out`, never letting it grow past `limit`.
Inflated inflate(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out) {
  // One context per thread, created on first use and freed when the thread exits, so that
  // decompressing many blocks does not allocate a new one each time.
  struct DCtx {
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    ~DCtx() { ZSTD_freeDCtx(ctx); }
  };
  thread_local DCtx d;
  // This reset also clears the parameters, so the window limit has to be set again after it. It
  // also drops whatever state an earlier frame that failed or was cut short left behind.
  ZSTD_DCtx_reset(d.ctx, ZSTD_reset_session_and_parameters);
  ZSTD_DCtx_setParameter(d.ctx, ZSTD_d_windowLogMax, kMaxWindowLog);
  Inflated result;
  out.clear();
  size_t produced = 0;
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  for (;;) {
    // Grows only when the buffer is full: 64 KiB at first, then doubling, capped at `limit`. A
    // full buffer at the limit with the frame still open counts as an error.
    if (produced == out.size()) {
      if (out.size() >= limit) {
        result.error = "it holds more than " + std::to_string(limit) + " bytes";
        break;
      }
      const size_t grown = std::min(limit, std::max<size_t>(out.size() * 2, size_t{1} << 16));
      out.reserve(grown);  // exactly: a resize alone may double the allocation past the limit
      out.resize(grown);
    }
    ZSTD_outBuffer output{out.data() + produced, out.size() - produced, 0};
    const size_t status = ZSTD_decompressStream(d.ctx, &output, &input);
    produced += output.pos;
    if (ZSTD_isError(status)) {
      result.error = ZSTD_getErrorName(status);
      break;
    }
    // Zero from zstd means the frame is fully decoded and all its output delivered. Any bytes
    // after it stay unread, and input.pos marks where they begin.
    if (status == 0) {
      result.frame_ended = true;
      break;
    }
    // Input used up is not enough to stop: a full output buffer may mean zstd still holds data, so
    // the loop runs again with more room.
    if (input.pos == input.size && output.pos < output.size) break;
  }
  // Drops the unused tail of the last growth, so out.size() is exactly what was decompressed.
  out.resize(produced);
  result.consumed = input.pos;
  return result;
}

// Checks that `records` are whole records of version 3, from end to end; the reason when not.
std::optional<std::string> check_records(std::span<const uint8_t> records) {
  Reader reader = Reader::over(records, 3);
  // Only the way the reading ends matters here; next() does the checking, and offset() then names
  // the record that failed.
  while (reader.next()) {
  }
  if (reader.ending() == Ending::Complete) return std::nullopt;
  return "a record at byte " + std::to_string(reader.offset()) + " of the block is not whole";
}

}  // namespace

// Shared by the writer and by File when it rebuilds an index, so that both arrive at the same
// totals. Records must come in file order, since an ended mark closes the connection opened last.
void count_record(Index& index, const Record& record) {
  // The maximum, not the latest time: a record timed earlier than its predecessor must not shorten
  // the duration.
  index.duration = std::max(index.duration, record.time);
  index.raw_bytes += kRecordHeaderBytes + record.bytes.size();
  switch (record.kind) {
    case Kind::In: ++index.messages_in; break;
    case Kind::Out: ++index.messages_out; break;
    case Kind::Began: index.connections.push_back({record.time, std::nullopt, {}, {}}); break;
    case Kind::Ended:
      // An ended mark with no open connection is ignored, so a second one does not overwrite the
      // first.
      if (!index.connections.empty() && !index.connections.back().ended) {
        Connection& c = index.connections.back();
        c.ended = record.time;
        // Bytes that read_ended refuses still close the connection; only its cause and reason stay
        // empty.
        if (const auto ended = read_ended(record.bytes)) {
          c.cause = ended->cause;
          c.reason = ended->reason;
        }
      }
      break;
    case Kind::Marker: index.markers.push_back(record.time); break;
    case Kind::Key: break;
  }
}

// ---- writing ---------------------------------------------------------------------------------------

struct Writer::Zstd {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  ~Zstd() { ZSTD_freeCCtx(ctx); }
};

// These parameters are set once for the writer's lifetime; put() resets only the session between
// blocks and so keeps them. The checksum lets the decompressor notice a damaged frame.
Writer::Writer() : zstd_(std::make_unique<Zstd>()) {
  ZSTD_CCtx_setParameter(zstd_->ctx, ZSTD_c_compressionLevel, kCompressionLevel);
  ZSTD_CCtx_setParameter(zstd_->ctx, ZSTD_c_checksumFlag, 1);
}

// Defined here, where Zstd is a complete type, as the unique_ptr that owns it needs in order to
// delete it.
Writer::~Writer() = default;

void Writer::start(std::vector<uint8_t>& out) {
  const auto bytes = header(3);
  out.insert(out.end(), bytes.begin(), bytes.end());
  offset_ += bytes.size();
}

// Feeds `in` to the open frame and appends whatever zstd gives out. A block must be open, since
// the bytes are booked to index_.blocks.back(); offset_ and both stored_bytes counts move together
// here.
void Writer::compress(std::span<const uint8_t> in, int directive, std::vector<uint8_t>& out) {
  const auto mode = static_cast<ZSTD_EndDirective>(directive);
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  for (;;) {
    const size_t old = out.size();
    // Makes room for one full zstd output chunk, then trims to what was produced, which may be
    // nothing while zstd buffers the input.
    out.resize(old + ZSTD_CStreamOutSize());
    ZSTD_outBuffer output{out.data() + old, out.size() - old, 0};
    const size_t status = ZSTD_compressStream2(zstd_->ctx, &output, &input, mode);
    out.resize(old + output.pos);
    offset_ += output.pos;
    index_.stored_bytes += output.pos;
    index_.blocks.back().stored_bytes += static_cast<uint32_t>(output.pos);
    // Only running out of memory fails here, and that ends the program anyway.
    if (ZSTD_isError(status)) std::abort();
    // When continuing, it is enough that the input was taken. For a flush or an end, zstd must
    // report 0, meaning nothing is left in its own buffers.
    if (mode == ZSTD_e_continue ? input.pos == input.size : status == 0) return;
  }
}

void Writer::put(Kind kind, microseconds time, std::span<const uint8_t> bytes, std::vector<uint8_t>& out,
                 bool flush) {
  // Blocks open lazily, with the first record to go in, so ending a block never leaves an empty
  // one behind.
  if (!in_block_) {
    ZSTD_CCtx_reset(zstd_->ctx, ZSTD_reset_session_only);
    out.insert(out.end(), kBlockTag.begin(), kBlockTag.end());
    // The offset is taken before the tag is counted, so a block begins at its tag and its stored
    // size includes it. File::records relies on both.
    index_.blocks.push_back({offset_, static_cast<uint32_t>(kBlockTag.size()), 0, time, time, next_is_keyframe_});
    offset_ += kBlockTag.size();
    index_.stored_bytes += kBlockTag.size();
    next_is_keyframe_ = false;
    in_block_ = true;
  }
  std::vector<uint8_t> head;
  append_record(head, kind, time, {});
  const auto length = static_cast<uint32_t>(bytes.size());
  // The header was built with an empty payload, so its length is patched in after the kind byte
  // and eight time bytes, at 9 to 12. A payload of 300 bytes gives 2c 01 00 00. This avoids
  // copying the message just to frame it.
  for (size_t i = 0; i < 4; ++i) head[9 + i] = static_cast<uint8_t>(length >> (8 * i));
  compress(head, ZSTD_e_continue, out);
  compress(bytes, flush ? ZSTD_e_flush : ZSTD_e_continue, out);

  Block& block = index_.blocks.back();
  block.raw_bytes += static_cast<uint32_t>(kRecordHeaderBytes + bytes.size());
  block.last = std::max(block.last, time);
  count_record(index_, Record{kind, time, bytes});
  raw_since_keyframe_ += kRecordHeaderBytes + bytes.size();
  // Tested after the whole record is in, so no record spans two blocks; a block may pass
  // kBlockRawBytes by up to its last record.
  if (block.raw_bytes >= kBlockRawBytes) end_block(out);
}

bool Writer::append(Kind kind, microseconds time, std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  if (bytes.size() > kMaxMessageBytes) return false;
  // Flushes on every call, so the bytes in `out` already suffice to decompress this record even if
  // the frame is never ended.
  put(kind, time, bytes, out, true);
  return true;
}

void Writer::keyframe(microseconds time, const std::vector<std::vector<uint8_t>>& messages, std::vector<uint8_t>& out) {
  // A keyframe starts a block of its own, so that a reader can begin there without inflating what
  // came before.
  end_block(out);
  next_is_keyframe_ = true;
  raw_since_keyframe_ = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].size() > kMaxMessageBytes) continue;
    put(Kind::Key, time, messages[i], out, i + 1 == messages.size());
  }
  // With no messages no block was opened, and the flag would otherwise mark the next ordinary
  // block as a keyframe.
  next_is_keyframe_ = false;
  // The counter was zeroed above, so it now holds the keyframe's own raw size: three messages of
  // 100 bytes give 3 * 113 = 339.
  last_keyframe_bytes_ = raw_since_keyframe_;
}

void Writer::end_block(std::vector<uint8_t>& out) {
  if (!in_block_) return;
  // Ending the frame writes zstd's remaining output and the checksum, still counted into this
  // block, so in_block_ is cleared only afterwards.
  compress({}, ZSTD_e_end, out);
  in_block_ = false;
}

void Writer::finish(std::vector<uint8_t>& out) {
  end_block(out);
  // The index's position must be noted before offset_ moves on; read_index finds the index through
  // it. The trailer's order, position, length, hash, magic, is the one read there.
  const uint64_t at = offset_;
  const std::vector<uint8_t> bytes = index_bytes(index_);
  out.insert(out.end(), bytes.begin(), bytes.end());
  put_int<uint64_t>(out, at);
  put_int<uint64_t>(out, bytes.size());
  put_int<uint64_t>(out, fnv1a(bytes));
  out.insert(out.end(), kIndexMagic.begin(), kIndexMagic.end());
  offset_ += bytes.size() + kTrailerBytes;
}

// ---- the index -------------------------------------------------------------------------------------

std::vector<uint8_t> index_bytes(const Index& index) {
  // Field order and widths here are the format that read_index_bytes mirrors; change both
  // together, along with the minimum entry sizes it passes to count().
  std::vector<uint8_t> out;
  put_int<uint64_t>(out, count_of(index.duration));
  put_int<uint64_t>(out, index.messages_in);
  put_int<uint64_t>(out, index.messages_out);
  put_int<uint64_t>(out, index.raw_bytes);
  put_int<uint64_t>(out, index.stored_bytes);
  put_int<uint32_t>(out, index.connections.size());
  for (const Connection& c : index.connections) {
    put_int<uint64_t>(out, count_of(c.began));
    put_int<uint8_t>(out, c.ended ? 1 : 0);
    // Written even for a connection that never ended, so every entry has the same fixed part: 8 +
    // 1 + 8 + 2 + 4 = 23 bytes plus its texts.
    put_int<uint64_t>(out, c.ended ? count_of(*c.ended) : 0);
    // The length field is 16 bits wide, so a longer cause is cut to 65535 bytes to keep length and
    // text in agreement.
    const std::string_view cause = std::string_view(c.cause).substr(0, std::numeric_limits<uint16_t>::max());
    put_int<uint16_t>(out, cause.size());
    out.insert(out.end(), cause.begin(), cause.end());
    put_int<uint32_t>(out, c.reason.size());
    out.insert(out.end(), c.reason.begin(), c.reason.end());
  }
  put_int<uint32_t>(out, index.markers.size());
  for (const microseconds m : index.markers) put_int<uint64_t>(out, count_of(m));
  put_int<uint32_t>(out, index.blocks.size());
  for (const Block& b : index.blocks) {
    put_int<uint64_t>(out, b.offset);
    put_int<uint32_t>(out, b.stored_bytes);
    put_int<uint32_t>(out, b.raw_bytes);
    put_int<uint64_t>(out, count_of(b.first));
    put_int<uint64_t>(out, count_of(b.last));
    put_int<uint8_t>(out, b.keyframe ? 1 : 0);
  }
  return out;
}

std::optional<Index> read_index_bytes(std::span<const uint8_t> bytes) {
  Cursor in{bytes};
  Index index;
  index.duration = micros(in.get<uint64_t>());
  index.messages_in = in.get<uint64_t>();
  index.messages_out = in.get<uint64_t>();
  index.raw_bytes = in.get<uint64_t>();
  index.stored_bytes = in.get<uint64_t>();
  const size_t connections = in.count(8 + 1 + 8 + 2 + 4);
  index.connections.reserve(connections);
  for (size_t i = 0; i < connections && !in.failed; ++i) {
    Connection c;
    c.began = micros(in.get<uint64_t>());
    const bool ended = in.get<uint8_t>() != 0;
    // Read whether or not the connection ended, since the field is always there; skipping it would
    // shift everything after.
    const auto ended_at = micros(in.get<uint64_t>());
    if (ended) c.ended = ended_at;
    c.cause = in.text(in.get<uint16_t>());
    c.reason = in.text(in.get<uint32_t>());
    index.connections.push_back(std::move(c));
  }
  const size_t markers = in.count(8);
  index.markers.reserve(markers);
  for (size_t i = 0; i < markers && !in.failed; ++i) index.markers.push_back(micros(in.get<uint64_t>()));
  const size_t blocks = in.count(8 + 4 + 4 + 8 + 8 + 1);
  index.blocks.reserve(blocks);
  for (size_t i = 0; i < blocks && !in.failed; ++i) {
    Block b;
    b.offset = in.get<uint64_t>();
    b.stored_bytes = in.get<uint32_t>();
    b.raw_bytes = in.get<uint32_t>();
    b.first = micros(in.get<uint64_t>());
    b.last = micros(in.get<uint64_t>());
    b.keyframe = in.get<uint8_t>() != 0;
    index.blocks.push_back(b);
  }
  // Leftover bytes count as failure too: a valid index uses its span exactly.
  if (in.failed || in.left() != 0) return std::nullopt;
  return index;
}

// ---- reading ---------------------------------------------------------------------------------------

std::variant<File, std::string> File::open(std::span<const uint8_t> bytes) {
  auto version = Reader::version_of(bytes);
  if (auto* reason = std::get_if<std::string>(&version)) return std::move(*reason);
  File file(bytes, std::get<uint32_t>(version));
  // Older files have no blocks, so all their records are presented as one block right after the
  // header, which lets callers use the same block interface for every version.
  if (file.version_ < 3) {
    Reader reader = std::get<Reader>(Reader::open(bytes));
    Block block{kHeaderBytes, 0, 0, microseconds(0), microseconds(0), false};
    while (const auto record = reader.next()) {
      count_record(file.index_, *record);
      block.last = std::max(block.last, record->time);
    }
    // The block's size field is 32 bits and saturates for larger files; index_.stored_bytes below
    // keeps the full size.
    block.stored_bytes = static_cast<uint32_t>(std::min<size_t>(reader.offset() - kHeaderBytes, UINT32_MAX));
    block.raw_bytes = block.stored_bytes;
    file.index_.stored_bytes = reader.offset() - kHeaderBytes;
    file.index_.blocks.push_back(block);
    file.ending_ = reader.ending();
    return file;
  }
  if (!file.read_index()) file.walk();
  return file;
}

// Returns false at the first check that fails, and File::open then walks the blocks instead.
bool File::read_index() {
  if (bytes_.size() < kHeaderBytes + kTrailerBytes) return false;
  const auto trailer = bytes_.subspan(bytes_.size() - kTrailerBytes);
  if (!std::equal(kIndexMagic.begin(), kIndexMagic.end(), trailer.end() - kIndexMagic.size())) return false;
  Cursor in{trailer};
  const auto at = in.get<uint64_t>();
  const auto length = in.get<uint64_t>();
  const auto hash = in.get<uint64_t>();
  const uint64_t index_end = bytes_.size() - kTrailerBytes;
  // `at` is bounded first so that index_end - at cannot wrap, and the length must then fill the
  // gap up to the trailer exactly. This keeps the subspan below within the file.
  if (at < kHeaderBytes || at > index_end || length != index_end - at) return false;
  const auto stored = bytes_.subspan(at, length);
  if (fnv1a(stored) != hash) return false;
  auto index = read_index_bytes(stored);
  if (!index) return false;
  // Blocks in order, each inside the part of the file before the index.
  uint64_t next = kHeaderBytes;
  for (const Block& b : index->blocks) {
    if (b.offset < next || b.stored_bytes < kBlockTag.size() || b.stored_bytes > at - b.offset ||
        b.raw_bytes > kMaxBlockRawBytes)
      return false;
    next = b.offset + b.stored_bytes;
  }
  // Assigned only after all checks, because walk() adds to index_ and would otherwise start from
  // the totals of a rejected index.
  index_ = std::move(*index);
  indexed_ = true;
  return true;
}

void File::walk() {
  std::vector<uint8_t> buffer;
  size_t at = kHeaderBytes;
  // Gives an unreadable stretch its own entry, so for_each_record can report it in its place. It
  // borrows the previous block's last time, having none itself. It records the current `at`, so
  // call it before moving on.
  const auto damaged_here = [&](std::string reason, size_t stored) {
    const microseconds last = index_.blocks.empty() ? microseconds(0) : index_.blocks.back().last;
    index_.blocks.push_back({at, static_cast<uint32_t>(std::min<size_t>(stored, UINT32_MAX)), 0, last, last, false});
    damaged_.emplace_back(at, std::move(reason));
  };
  const bool has_trailer =
      bytes_.size() >= kIndexMagic.size() && std::equal(kIndexMagic.begin(), kIndexMagic.end(), bytes_.end() - kIndexMagic.size());
  while (at < bytes_.size()) {
    if (!starts_block(bytes_, at)) {
      // An index that did not check out: the blocks are all read.
      if (has_trailer && !next_block(bytes_, at)) return;
      // The start of a tag cut off at the end is a block the killed writer never began.
      const size_t left = bytes_.size() - at;
      // True when the few bytes left match the beginning of the tag: a file ending in "QM" is Cut,
      // not Damaged.
      if (left < kBlockTag.size() && std::equal(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.end(), kBlockTag.begin())) {
        ending_ = Ending::Cut;
        return;
      }
      const auto next = next_block(bytes_, at + 1);
      // The damaged stretch reaches to the next block or the end of the file: from 500 with the
      // next block at 620, it is 120 bytes.
      damaged_here("no block starts here", (next ? *next : bytes_.size()) - at);
      if (!next) {
        ending_ = Ending::Damaged;
        return;
      }
      at = *next;
      continue;
    }
    const auto frame = bytes_.subspan(at + kBlockTag.size());
    // The span runs to the end of the file because the frame's length is not known yet;
    // inflated.consumed supplies it.
    const Inflated inflated = inflate(frame, kMaxBlockRawBytes, buffer);
    std::optional<std::string> failure = inflated.error;
    // A frame that was cut short may stop inside a record, so only a finished one has to hold
    // whole records.
    if (!failure && inflated.frame_ended) failure = check_records(buffer);
    if (failure) {
      // Searches from past this tag, or the walk would find the same broken block again and never
      // advance.
      const auto next = next_block(bytes_, at + kBlockTag.size());
      damaged_here(*failure, (next ? *next : bytes_.size()) - at);
      if (!next) {
        ending_ = Ending::Damaged;
        return;
      }
      at = *next;
      continue;
    }
    Block block{at, static_cast<uint32_t>(kBlockTag.size() + inflated.consumed), 0, microseconds(0), microseconds(0),
                false};
    Reader reader = Reader::over(buffer, 3);
    bool first = true;
    while (const auto record = reader.next()) {
      if (first) {
        block.first = block.last = record->time;
        block.keyframe = record->kind == Kind::Key;
        first = false;
      }
      block.last = std::max(block.last, record->time);
      count_record(index_, *record);
    }
    // The end of the last whole record, not buffer.size(): a cut block may hold part of one more,
    // which records() trims off using this number.
    block.raw_bytes = static_cast<uint32_t>(reader.offset());
    // A block without a whole record has no time of its own and takes the previous block's last
    // one.
    if (first && !index_.blocks.empty()) block.first = block.last = index_.blocks.back().last;
    index_.stored_bytes += block.stored_bytes;
    index_.blocks.push_back(block);
    if (!inflated.frame_ended) {
      // The writer was killed inside this block: what it had flushed is read, the rest never came.
      ending_ = Ending::Cut;
      return;
    }
    at += block.stored_bytes;
  }
}

// For version 3 the reader returned borrows `buffer`, which must stay alive and unchanged while
// its records are used; passing it in again overwrites them. For older versions the reader borrows
// the file's bytes and leaves `buffer` alone.
std::variant<Reader, std::string> File::records(size_t i, std::vector<uint8_t>& buffer) const {
  if (i >= index_.blocks.size()) return std::string("no such block");
  const Block& block = index_.blocks[i];
  if (version_ < 3) return std::get<Reader>(Reader::open(bytes_));
  if (block.offset > bytes_.size() || block.stored_bytes > bytes_.size() - block.offset)
    return std::string("the block lies beyond the end of the file");
  if (!starts_block(bytes_, block.offset)) return std::string("no block starts here");
  const auto frame = bytes_.subspan(block.offset + kBlockTag.size(), block.stored_bytes - kBlockTag.size());
  // The spare byte tells an exact fit from an excess: for 1000 indexed bytes the limit is 1001, so
  // a correct frame ends before the buffer fills, and a longer one fails there or at the size
  // check below.
  const Inflated inflated = inflate(frame, indexed_ ? block.raw_bytes + size_t{1} : kMaxBlockRawBytes, buffer);
  if (inflated.error) return *inflated.error;
  if (!inflated.frame_ended) {
    // Only the last block of a file without an index may stop short: its writer was killed.
    if (indexed_ || i + 1 != index_.blocks.size()) return std::string("the block is cut short");
    buffer.resize(block.raw_bytes);  // whole records only: what the walk read
  } else if (indexed_ && buffer.size() != block.raw_bytes) {
    return std::string("the block does not hold what the index says");
  } else if (auto failure = check_records(buffer)) {
    return *failure;
  }
  return Reader::over(buffer, 3);
}

void File::for_each_record(const std::function<void(const Record&)>& each,
                           const std::function<void(const Block&, const std::string&)>& damaged) const {
  // One buffer serves all blocks, so the bytes a record points to may be gone once the next block
  // is read; `each` must copy what it wants to keep.
  std::vector<uint8_t> buffer;
  for (size_t i = 0; i < index_.blocks.size(); ++i) {
    auto records = this->records(i, buffer);
    if (auto* reason = std::get_if<std::string>(&records)) {
      // Reporting is optional, and a damaged block does not stop the ones after it from being
      // read.
      if (damaged) damaged(index_.blocks[i], *reason);
      continue;
    }
    auto& reader = std::get<Reader>(records);
    while (const auto record = reader.next()) each(*record);
  }
}

}  // namespace qm::recording
