// libFuzzer target: any file must open as a recording or be refused with a reason, and the records of
// one that opens must lie one after another inside the file, each ending where the next begins, up to
// a readable part that ends exactly as the reader says. Every record's message then goes through the
// decoder of its direction, as a replay and qm-wire dump take them, and every connection's recorded end
// through the reader of its text. Files of the compressed version go through the block reader: with
// or without an index that checks out, every block either decompresses within its bound into whole
// records or is reported damaged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/messages.hpp"
#include "shared/recording.hpp"
#include "shared/recording_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qm::recording;
  const std::span<const uint8_t> file{data, size};
  auto whole = File::open(file);
  if (const auto* reason = std::get_if<std::string>(&whole)) {
    if (reason->empty()) std::abort();
    return 0;
  }
  const File& recording = std::get<File>(whole);
  if (recording.version() >= 3) {
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < recording.index().blocks.size(); ++i) {
      auto records = recording.records(i, buffer);
      if (buffer.size() > kMaxBlockRawBytes) std::abort();
      if (auto* reader = std::get_if<Reader>(&records)) {
        while (const auto record = reader->next()) {
          if (record->bytes.data() < buffer.data() || record->bytes.data() + record->bytes.size() > buffer.data() + buffer.size())
            std::abort();
          if (record->kind == Kind::In || record->kind == Kind::Key) (void)qm::decode_server_message(record->bytes);
        }
      } else if (std::get<std::string>(records).empty()) {
        std::abort();
      }
    }
    return 0;
  }
  auto opened = Reader::open(file);
  if (std::holds_alternative<std::string>(opened)) std::abort();  // File::open read it
  auto& reader = std::get<Reader>(opened);
  size_t at = reader.offset();
  if (at != kHeaderBytes) std::abort();
  while (const auto record = reader.next()) {
    const size_t begins = static_cast<size_t>(record->bytes.data() - data);
    if (begins != at + kRecordHeaderBytes || begins + record->bytes.size() != reader.offset() || reader.offset() > size)
      std::abort();
    if (record->time.count() < 0) std::abort();
    at = reader.offset();
    switch (record->kind) {
      case Kind::In: (void)qm::decode_server_message(record->bytes); break;
      case Kind::Out: (void)qm::decode_client_message(record->bytes); break;
      case Kind::Began:
      case Kind::Marker:
      case Kind::Key: break;
      case Kind::Ended:
        if (const auto ended = read_ended(record->bytes)) {
          // Both parts lie inside the record, around the one '\n' after the cause.
          const auto* first = reinterpret_cast<const char*>(record->bytes.data());
          if (ended->cause.data() != first || ended->cause.find('\n') != std::string_view::npos ||
              ended->reason.data() != first + ended->cause.size() + 1 ||
              ended->cause.size() + 1 + ended->reason.size() != record->bytes.size())
            std::abort();
        }
        break;
    }
    if (reader.version() == 1 && record->kind != Kind::In && record->kind != Kind::Out) std::abort();
  }
  if (reader.offset() != at) std::abort();
  const size_t left = size - at;
  switch (reader.ending()) {
    case Ending::Complete:
      if (left != 0) std::abort();
      break;
    case Ending::Cut:
    case Ending::Damaged:
      if (left == 0) std::abort();
      break;
  }
  return 0;
}
