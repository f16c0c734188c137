// The recording file: what is written reads back whole, marks of connections included, a file cut
// anywhere in its last record gives every record before it, a version 1 file still reads, and a file
// that is not a recording of a version this client reads is refused with a reason.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/recording.hpp"

namespace qm::recording {
namespace {

using std::chrono::microseconds;

struct Written {
  Kind kind;
  microseconds time;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> file_of(const std::vector<Written>& records) {
  std::vector<uint8_t> file = header(2);
  for (const auto& r : records) EXPECT_TRUE(append_record(file, r.kind, r.time, r.bytes));
  return file;
}

// The records a reader gives, and how it ended.
std::pair<std::vector<Written>, Ending> read_all(const std::vector<uint8_t>& file) {
  auto opened = Reader::open(file);
  EXPECT_TRUE(std::holds_alternative<Reader>(opened));
  auto& reader = std::get<Reader>(opened);
  std::vector<Written> out;
  while (const auto r = reader.next()) out.push_back({r->kind, r->time, {r->bytes.begin(), r->bytes.end()}});
  return {out, reader.ending()};
}

void expect_same(const std::vector<Written>& got, const std::vector<Written>& expected, const std::string& where) {
  ASSERT_EQ(got.size(), expected.size()) << where;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, expected[i].kind) << where << ", record " << i;
    EXPECT_EQ(got[i].time, expected[i].time) << where << ", record " << i;
    EXPECT_EQ(got[i].bytes, expected[i].bytes) << where << ", record " << i;
  }
}

const std::vector<uint8_t> kConnect{0x81, 0xa7, 'C', 'o', 'n', 'n', 'e', 'c', 't', 0x91, 0xa3, 'A', 'd', 'a'};

// Two connections of one run, the second after a gap.
const std::vector<Written> kSession{
    {Kind::Began, microseconds(0), {}},
    {Kind::Out, microseconds(0), kConnect},
    {Kind::In, microseconds(1'250), {0xa3, 'O', 'k', '!'}},
    {Kind::In, microseconds(1'250), {}},  // an empty message is a record too
    {Kind::Ended, microseconds(2'000), ended_bytes("Reset", "the connection was reset")},
    {Kind::Began, microseconds(3'002'000), {}},
    {Kind::Out, microseconds(3'002'001), kConnect},
    {Kind::Out, microseconds(4'294'967'296'123), std::vector<uint8_t>(70'000, 0x5a)},
    {Kind::In, microseconds(4'294'967'296'124), {0xc1, 0x00, 0xff}},
};

// `file` labelled as written in format `version`.
std::vector<uint8_t> as_version(std::vector<uint8_t> file, uint32_t version) {
  for (size_t i = 0; i < 4; ++i) file[kMagic.size() + i] = static_cast<uint8_t>(version >> (8 * i));
  return file;
}

TEST(RecordingFile, WhatIsWrittenReadsBackWholeAndInOrder) {
  const auto file = file_of(kSession);
  const auto [records, ending] = read_all(file);
  expect_same(records, kSession, "whole file");
  EXPECT_EQ(ending, Ending::Complete);
  // Written as version 2, whichever versions the reader takes.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 12), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(std::get<Reader>(Reader::open(file)).version(), 2u);
  EXPECT_EQ(read_all(header(2)).first.size(), 0u);
  EXPECT_EQ(read_all(header(2)).second, Ending::Complete);
}

TEST(RecordingFile, CutAtAnyByteOfTheLastRecordGivesEveryRecordBeforeIt) {
  const auto whole = file_of(kSession);
  const auto before_last = file_of({kSession.begin(), kSession.end() - 1});
  const std::vector<Written> earlier(kSession.begin(), kSession.end() - 1);
  for (size_t size = before_last.size() + 1; size < whole.size(); ++size) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const auto [records, ending] = read_all(cut);
    expect_same(records, earlier, "cut at " + std::to_string(size));
    EXPECT_EQ(ending, Ending::Cut) << "cut at " << size;
  }
  // Cut exactly between two records, the file is whole as far as it goes.
  EXPECT_EQ(read_all(before_last).second, Ending::Complete);
}

TEST(RecordingFile, ALengthBeyondTheFileOrAKindItsVersionLacksEndsTheReadablePart) {
  struct Case {
    uint32_t version;
    std::vector<uint8_t> tail;  // after one whole record
    Ending ending;
  };
  const Case cases[] = {
      // Four gigabytes announced in a few bytes: nothing is reserved, nothing read past the end.
      {2, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'x'}, Ending::Cut},
      {2, {3, 1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'x'}, Ending::Cut},
      {2, {4, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'x'}, Ending::Damaged},
      {2, {0xff, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Ending::Damaged},
      // Version 1 had no marks.
      {1, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Ending::Damaged},
      {1, {3, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'x', '\n'}, Ending::Damaged},
  };
  for (const auto& c : cases) {
    auto file = as_version(file_of({kSession[2]}), c.version);
    const size_t whole = file.size();
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    auto reader = std::get<Reader>(Reader::open(file));
    EXPECT_EQ(reader.version(), c.version);
    ASSERT_TRUE(reader.next());
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.ending(), c.ending) << c.version << ": " << testing::PrintToString(c.tail);
    EXPECT_EQ(reader.offset(), whole);
  }
}

TEST(RecordingFile, AVersionOneFileReadsAsItWasWritten) {
  const std::vector<Written> messages(kSession.begin() + 1, kSession.begin() + 4);
  const auto file = as_version(file_of(messages), 1);
  const auto [records, ending] = read_all(file);
  expect_same(records, messages, "version 1");
  EXPECT_EQ(ending, Ending::Complete);
}

TEST(RecordingFile, AnEndedRecordReadsBackItsCauseAndReasonOrNothingWhenItIsNotText) {
  const auto text = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    std::vector<uint8_t> bytes;
    std::optional<std::pair<std::string, std::string>> read;
  };
  const Case cases[] = {
      {ended_bytes("ClosedByServer", "the server closed the connection (1001 going away: restarting)"),
       {{"ClosedByServer", "the server closed the connection (1001 going away: restarting)"}}},
      {ended_bytes("Left", ""), {{"Left", ""}}},
      // Only the first '\n' divides: a reason may hold more.
      {ended_bytes("ReadError", "two\nlines"), {{"ReadError", "two\nlines"}}},
      {ended_bytes("", "Grüße \"quoted\""), {{"", "Grüße \"quoted\""}}},
      {text("Reset"), std::nullopt},
      {{}, std::nullopt},
      {text("Reset\n\xc3"), std::nullopt},          // cut inside a character
      {text("Res\xff\net\nreason"), std::nullopt},  // not UTF-8 in the cause
  };
  for (const auto& c : cases) {
    const auto ended = read_ended(c.bytes);
    ASSERT_EQ(ended.has_value(), c.read.has_value()) << testing::PrintToString(c.bytes);
    if (!ended) continue;
    EXPECT_EQ(ended->cause, c.read->first);
    EXPECT_EQ(ended->reason, c.read->second);
  }
}

TEST(RecordingFile, AFileThatIsNotARecordingOfAVersionThisClientReadsIsRefusedWithTheReason) {
  const std::string not_one = "not a Quillmere recording";
  const auto with = [](size_t at, uint8_t value) {
    auto file = header(2);
    file[at] = value;
    return file;
  };
  const auto version = [](uint32_t v) { return as_version(header(2), v); };
  const auto unsupported = [](const std::string& v) {
    return "recording format version " + v + " is not supported (this client reads versions 1 to 3)";
  };
  struct Case {
    std::vector<uint8_t> file;
    std::string reason;
  };
  const Case cases[] = {
      {{}, not_one},
      {std::vector<uint8_t>(kMagic.begin(), kMagic.end()), not_one},  // the magic without a version
      {{'{', '"', 't', '"', ':', '0', '}', '\n', 1, 0, 0, 0}, not_one},
      {with(0, 'Q'), not_one},
      {with(7, '\r'), not_one},  // line endings changed on the way
      {version(0), unsupported("0")},
      {version(4), unsupported("4")},
      {version(0xffffffff), unsupported("4294967295")},
  };
  for (const auto& c : cases) {
    const auto opened = Reader::open(c.file);
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << testing::PrintToString(c.file);
    EXPECT_EQ(std::get<std::string>(opened), c.reason) << testing::PrintToString(c.file);
  }
}

}  // namespace
}  // namespace qm::recording
