// Writing and reading the recording file.
#include "shared/recording.hpp"

#include <algorithm>
#include <limits>

#include "shared/wire.hpp"

namespace qm::recording {
namespace {

// Packs records into bytes and walks them back out, with the same layout on both sides: one kind
// byte, eight of time, four of length, then the payload. Reader::open checks the header through
// version_of before a Reader exists, and next() then moves one offset forward a record at a time.
// When next() gives none, ending_ tells whether the bytes ran out cleanly, stopped inside a record
// or met an unknown kind. Payloads are handed out as views, so the bytes read must outlive the
// records.
template <class T>
void put(std::vector<uint8_t>& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

template <class T>
T get(const uint8_t* at) {
  T value = 0;
  // Each byte is widened to T before the shift, so high bytes are not lost: 2c 01 00 00 gives 0x2c
  // + 0x100 = 300.
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(at[i]) << (8 * i);
  return value;
}

}  // namespace

std::string minutes_seconds(double seconds) {
  // Clamping comes first because converting a negative or oversized double to an unsigned integer
  // is undefined. The fraction is dropped: 75.9 becomes 75 and prints as 1:15.
  const auto whole = static_cast<uint64_t>(std::clamp(seconds, 0.0, 1e15));
  std::string out = std::to_string(whole / 60) + ":";
  if (whole % 60 < 10) out += '0';
  return out + std::to_string(whole % 60);
}

std::optional<double> parse_minutes_seconds(std::string_view text) {
  const auto number = [](std::string_view digits) -> std::optional<uint64_t> {
    // Twelve digits at most keep the value below 10^12, so neither this sum nor the later minutes
    // * 60 can overflow.
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
  };
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    const auto s = number(text);
    return s ? std::optional<double>(static_cast<double>(*s)) : std::nullopt;
  }
  const auto m = number(text.substr(0, colon));
  const std::string_view sec = text.substr(colon + 1);
  // Seconds after a colon need exactly two digits: "1:05" gives 65, while "1:5", "1:60" and ":05"
  // give none.
  const auto s = sec.size() == 2 ? number(sec) : std::nullopt;
  if (!m || !s || *s >= 60) return std::nullopt;
  return static_cast<double>(*m * 60 + *s);
}

std::vector<uint8_t> header(uint32_t version) {
  std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
  put<uint32_t>(out, version);
  return out;
}

bool append_record(std::vector<uint8_t>& out, Kind kind, std::chrono::microseconds time,
                   std::span<const uint8_t> bytes) {
  // Checked before anything is appended, so a refusal leaves `out` untouched.
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
  out.reserve(out.size() + kRecordHeaderBytes + bytes.size());
  out.push_back(static_cast<uint8_t>(kind));
  // A negative time is stored as 0; cast directly, it would become a huge unsigned one.
  put<uint64_t>(out, static_cast<uint64_t>(std::max<int64_t>(time.count(), 0)));
  put<uint32_t>(out, static_cast<uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

std::vector<uint8_t> ended_bytes(std::string_view cause, std::string_view reason) {
  std::vector<uint8_t> out(cause.begin(), cause.end());
  out.push_back('\n');
  out.insert(out.end(), reason.begin(), reason.end());
  return out;
}

std::optional<Ended> read_ended(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t newline = text.find('\n');
  // The first newline splits the text, so the reason may itself contain newlines.
  if (newline == std::string_view::npos || !wire::is_valid_utf8(text)) return std::nullopt;
  return Ended{text.substr(0, newline), text.substr(newline + 1)};
}

std::variant<uint32_t, std::string> Reader::version_of(std::span<const uint8_t> file) {
  // The size test must come first: the comparison reads eight bytes and the version four more.
  if (file.size() < kHeaderBytes || !std::equal(kMagic.begin(), kMagic.end(), file.begin()))
    return std::string("not a Quillmere recording");
  const auto version = get<uint32_t>(file.data() + kMagic.size());
  if (version < kOldestVersion || version > kVersion)
    return "recording format version " + std::to_string(version) + " is not supported (this client reads versions " +
           std::to_string(kOldestVersion) + " to " + std::to_string(kVersion) + ")";
  return version;
}

std::variant<Reader, std::string> Reader::open(std::span<const uint8_t> file) {
  auto version = version_of(file);
  if (auto* reason = std::get_if<std::string>(&version)) return std::move(*reason);
  if (std::get<uint32_t>(version) >= 3) return std::string("the records of this recording are compressed");
  return Reader(file, std::get<uint32_t>(version), kHeaderBytes);
}

std::optional<Record> Reader::next() {
  const size_t left = file_.size() - offset_;
  if (left == 0) {
    ending_ = Ending::Complete;
    return std::nullopt;
  }
  if (left < kRecordHeaderBytes) {
    ending_ = Ending::Cut;
    return std::nullopt;
  }
  const uint8_t* at = file_.data() + offset_;
  if (at[0] > static_cast<uint8_t>(last_kind(version_))) {
    ending_ = Ending::Damaged;
    return std::nullopt;
  }
  const auto length = get<uint32_t>(at + 9);
  // Compared against what is left after the record header, so no sum can overflow: with 50 bytes
  // left, a length of 37 fits and 38 is Cut.
  if (length > left - kRecordHeaderBytes) {
    ending_ = Ending::Cut;
    return std::nullopt;
  }
  // Times beyond what microseconds hold in a signed count are clamped: no file can make them wrap.
  const auto micros = std::min<uint64_t>(get<uint64_t>(at + 1), std::numeric_limits<int64_t>::max());
  Record record{static_cast<Kind>(at[0]), std::chrono::microseconds(static_cast<int64_t>(micros)),
                file_.subspan(offset_ + kRecordHeaderBytes, length)};
  // Moves only past a whole record; after a Cut or Damaged ending, offset_ still points at the
  // record that failed.
  offset_ += kRecordHeaderBytes + length;
  return record;
}

}  // namespace qm::recording
