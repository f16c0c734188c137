// The recording file: what is written reads back whole, a file cut anywhere in its last record gives
// every record before it, and a file that is not a recording of this version is refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/recording.hpp"

namespace qm::recording {
namespace {

using std::chrono::microseconds;

struct Written {
  Direction direction;
  microseconds time;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> file_of(const std::vector<Written>& records) {
  std::vector<uint8_t> file = header();
  for (const auto& r : records) EXPECT_TRUE(append_record(file, r.direction, r.time, r.bytes));
  return file;
}

// The records a reader gives, and how it ended.
std::pair<std::vector<Written>, Ending> read_all(const std::vector<uint8_t>& file) {
  auto opened = Reader::open(file);
  EXPECT_TRUE(std::holds_alternative<Reader>(opened));
  auto& reader = std::get<Reader>(opened);
  std::vector<Written> out;
  while (const auto r = reader.next()) out.push_back({r->direction, r->time, {r->bytes.begin(), r->bytes.end()}});
  return {out, reader.ending()};
}

void expect_same(const std::vector<Written>& got, const std::vector<Written>& expected, const std::string& where) {
  ASSERT_EQ(got.size(), expected.size()) << where;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].direction, expected[i].direction) << where << ", record " << i;
    EXPECT_EQ(got[i].time, expected[i].time) << where << ", record " << i;
    EXPECT_EQ(got[i].bytes, expected[i].bytes) << where << ", record " << i;
  }
}

const std::vector<Written> kSession{
    {Direction::Out, microseconds(0), {0x81, 0xa7, 'C', 'o', 'n', 'n', 'e', 'c', 't', 0x91, 0xa3, 'A', 'd', 'a'}},
    {Direction::In, microseconds(1'250), {0xa3, 'O', 'k', '!'}},
    {Direction::In, microseconds(1'250), {}},  // an empty message is a record too
    {Direction::Out, microseconds(4'294'967'296'123), std::vector<uint8_t>(70'000, 0x5a)},
    {Direction::In, microseconds(4'294'967'296'124), {0xc1, 0x00, 0xff}},
};

TEST(RecordingFile, WhatIsWrittenReadsBackWholeAndInOrder) {
  const auto file = file_of(kSession);
  const auto [records, ending] = read_all(file);
  expect_same(records, kSession, "whole file");
  EXPECT_EQ(ending, Ending::Complete);
  EXPECT_EQ(read_all(header()).first.size(), 0u);
  EXPECT_EQ(read_all(header()).second, Ending::Complete);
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

TEST(RecordingFile, ALengthBeyondTheFileOrAnUnknownDirectionEndsTheReadablePart) {
  struct Case {
    std::vector<uint8_t> tail;  // after one whole record
    Ending ending;
  };
  const Case cases[] = {
      // Four gigabytes announced in a few bytes: nothing is reserved, nothing read past the end.
      {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'x'}, Ending::Cut},
      {{2, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'x'}, Ending::Damaged},
      {{0xff, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Ending::Damaged},
  };
  for (const auto& c : cases) {
    auto file = file_of({kSession[1]});
    const size_t whole = file.size();
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    auto reader = std::get<Reader>(Reader::open(file));
    ASSERT_TRUE(reader.next());
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.ending(), c.ending) << testing::PrintToString(c.tail);
    EXPECT_EQ(reader.offset(), whole);
  }
}

TEST(RecordingFile, AFileThatIsNotARecordingOfThisVersionIsRefusedWithTheReason) {
  const std::string not_one = "not a Quillmere recording";
  const auto with = [](size_t at, uint8_t value) {
    auto file = header();
    file[at] = value;
    return file;
  };
  const auto version = [](uint32_t v) {
    auto file = header();
    for (size_t i = 0; i < 4; ++i) file[kMagic.size() + i] = static_cast<uint8_t>(v >> (8 * i));
    return file;
  };
  const auto unsupported = [](const std::string& v) {
    return "recording format version " + v + " is not supported (this client reads version 1)";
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
      {version(2), unsupported("2")},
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
