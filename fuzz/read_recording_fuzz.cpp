// libFuzzer target: any file must open as a recording or be refused with a reason, and the records of
// one that opens must lie one after another inside the file, each ending where the next begins, up to
// a readable part that ends exactly as the reader says. Every record's message then goes through the
// decoder of its direction, as a replay and qm-wire dump take them, and every connection's recorded end
// through the reader of its text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/messages.hpp"
#include "shared/recording.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qm::recording;
  const std::span<const uint8_t> file{data, size};
  auto opened = Reader::open(file);
  if (const auto* reason = std::get_if<std::string>(&opened)) {
    if (reason->empty()) std::abort();
    return 0;
  }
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
      case Kind::Began: break;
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
