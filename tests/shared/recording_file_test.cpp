// The compressed recording file: what is written reads back whole, with or without its index; a
// writer killed anywhere in the last block leaves every record it had flushed readable; a damaged
// block costs only its own records; files of the older versions read as one block. A stretch cut out
// of a recording of any version starts from the login and the world as they stood at its start, and a
// stretch with nothing recorded in it is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shared/messages.hpp"
#include "shared/recording.hpp"
#include "shared/recording_file.hpp"
#include "shared/session_state.hpp"

namespace qm::recording {
namespace {

using std::chrono::microseconds;

struct Seen {
  Kind kind;
  int64_t micros;
  std::vector<uint8_t> bytes;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> read_all(const File& file, std::vector<std::string>* damaged = nullptr) {
  std::vector<Seen> out;
  file.for_each_record([&](const Record& r) { out.push_back({r.kind, r.time.count(), {r.bytes.begin(), r.bytes.end()}}); },
                       [&](const Block& b, const std::string& reason) {
                         if (damaged) damaged->push_back(std::to_string(b.offset) + ": " + reason);
                       });
  return out;
}

File opened(std::span<const uint8_t> bytes) {
  auto result = File::open(bytes);
  if (auto* reason = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *reason;
    return std::get<File>(File::open(header(3)));
  }
  return std::move(std::get<File>(result));
}

// A session's worth of records: a connection with messages both ways, a marker, its end, a gap and a
// second connection; `count` messages in, of varied sizes, so that they fill several blocks.
std::vector<Seen> session(size_t count) {
  std::vector<Seen> records;
  int64_t t = 0;
  records.push_back({Kind::Began, t, {}});
  records.push_back({Kind::Out, t, encode_client_message(msg::Connect{"Ada"})});
  for (size_t i = 0; i < count; ++i) {
    t += 1000 + static_cast<int64_t>(i % 7) * 250;
    std::vector<uint8_t> bytes(100 + (i * 7919) % 3000);
    for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<uint8_t>((i + j * j) % 251);
    records.push_back({Kind::In, t, std::move(bytes)});
    if (i == count / 3) records.push_back({Kind::Marker, t, {}});
    if (i == count / 2) {
      records.push_back({Kind::Ended, t, ended_bytes("Reset", "the connection was reset")});
      t += 3'000'000;
      records.push_back({Kind::Began, t, {}});
    }
  }
  return records;
}

struct Written {
  std::vector<uint8_t> bytes;
  std::vector<size_t> flushed;  // where each record's bytes are all in the file
};

Written write(const std::vector<Seen>& records, bool finish = true) {
  Writer writer;
  Written w;
  writer.start(w.bytes);
  for (const Seen& r : records) {
    EXPECT_TRUE(writer.append(r.kind, microseconds(r.micros), r.bytes, w.bytes));
    w.flushed.push_back(w.bytes.size());
  }
  if (finish) writer.finish(w.bytes);
  return w;
}

TEST(RecordingFile, WhatIsWrittenReadsBackWithItsIndexAndWithoutIt) {
  const auto records = session(2000);
  const Written written = write(records);
  const File file = opened(written.bytes);
  EXPECT_TRUE(file.indexed());
  EXPECT_EQ(read_all(file), records);
  const Index& index = file.index();
  EXPECT_GT(index.blocks.size(), 2u);
  EXPECT_EQ(index.messages_in, 2000u);
  EXPECT_EQ(index.messages_out, 1u);
  EXPECT_EQ(index.duration.count(), records.back().micros);
  ASSERT_EQ(index.connections.size(), 2u);
  EXPECT_EQ(index.connections[0].cause, "Reset");
  EXPECT_EQ(index.connections[0].reason, "the connection was reset");
  EXPECT_FALSE(index.connections[1].ended.has_value());
  ASSERT_EQ(index.markers.size(), 1u);
  EXPECT_LT(index.stored_bytes, index.raw_bytes);
  EXPECT_EQ(read_index_bytes(index_bytes(index)), index);

  // The same file without its index, or with one that does not check out, is read by walking its
  // blocks, to the same records and the same summary.
  const auto& last = index.blocks.back();
  const std::vector<uint8_t> without_index(written.bytes.begin(),
                                           written.bytes.begin() + static_cast<std::ptrdiff_t>(last.offset + last.stored_bytes));
  std::vector<uint8_t> damaged_index = written.bytes;
  damaged_index[damaged_index.size() - kTrailerBytes - 3] ^= 0x40;
  for (const auto& bytes : {without_index, damaged_index}) {
    const File walked = opened(bytes);
    EXPECT_FALSE(walked.indexed());
    EXPECT_EQ(walked.ending(), Ending::Complete);
    EXPECT_EQ(read_all(walked), records);
    EXPECT_EQ(walked.index().blocks, index.blocks);
    EXPECT_EQ(walked.index().connections, index.connections);
    EXPECT_EQ(walked.index().markers, index.markers);
    EXPECT_EQ(walked.index().raw_bytes, index.raw_bytes);
  }
}

TEST(RecordingFile, AWriterKilledAnywhereInTheLastBlockLeavesEveryRecordItHadFlushed) {
  // A small first block, ended by a keyframe, and a last block of messages much like each other, as
  // a session's are.
  Writer writer;
  Written written;
  std::vector<Seen> records;
  writer.start(written.bytes);
  const auto add = [&](Kind kind, int64_t t, std::vector<uint8_t> bytes) {
    ASSERT_TRUE(writer.append(kind, microseconds(t), bytes, written.bytes));
    written.flushed.push_back(written.bytes.size());
    records.push_back({kind, t, std::move(bytes)});
  };
  add(Kind::Began, 0, {});
  add(Kind::In, 10, encode_server_message(msg::Welcome{"p-ada"}));
  writer.keyframe(microseconds(20), {encode_server_message(msg::WorldClock{5})}, written.bytes);
  written.flushed.push_back(written.bytes.size());
  records.push_back({Kind::Key, 20, encode_server_message(msg::WorldClock{5})});
  for (int i = 0; i < 300; ++i) {
    const msg::StateUpdate update{"home", {{"e" + std::to_string(i % 17), delta::Position{{i % 32, i / 32, "home"}}}}};
    add(i % 50 == 49 ? Kind::Marker : Kind::In, 100 + i * 16'667, i % 50 == 49 ? std::vector<uint8_t>{} : encode_server_message(update));
  }
  const File whole = opened(written.bytes);
  ASSERT_EQ(whole.index().blocks.size(), 2u);
  const size_t last_block = whole.index().blocks.back().offset;
  for (size_t end = last_block; end <= written.bytes.size(); ++end) {
    const std::span<const uint8_t> cut(written.bytes.data(), end);
    const File file = opened(cut);
    size_t expected = 0;
    while (expected < records.size() && written.flushed[expected] <= end) ++expected;
    const auto read = read_all(file);
    ASSERT_EQ(read.size(), expected) << "cut at byte " << end;
    EXPECT_TRUE(std::equal(read.begin(), read.end(), records.begin())) << "cut at byte " << end;
    // The last block was never ended: even all of it is a block cut short.
    EXPECT_EQ(file.ending(), end == last_block ? Ending::Complete : Ending::Cut)
        << "cut at byte " << end;
  }
}

TEST(RecordingFile, ADamagedBlockIsSkippedAndTheOthersRead) {
  const auto records = session(2000);
  for (const bool with_index : {true, false}) {
    SCOPED_TRACE(with_index ? "indexed" : "walked");
    Written written = write(records, with_index);
    const Index index = opened(written.bytes).index();
    ASSERT_GE(index.blocks.size(), 3u);
    const Block& hit = index.blocks[1];
    written.bytes[hit.offset + hit.stored_bytes / 2] ^= 0x5a;
    const File file = opened(written.bytes);
    std::vector<std::string> damaged;
    const auto read = read_all(file, &damaged);
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].substr(0, damaged[0].find(':')), std::to_string(hit.offset));
    // Every record but the damaged block's, in order.
    std::vector<Seen> expected;
    size_t offset = 0;
    for (size_t b = 0; b < index.blocks.size(); ++b) {
      size_t raw = 0;
      while (raw < index.blocks[b].raw_bytes) {
        raw += kRecordHeaderBytes + records[offset].bytes.size();
        if (b != 1) expected.push_back(records[offset]);
        ++offset;
      }
    }
    EXPECT_EQ(read, expected);
  }
}

TEST(RecordingFile, OlderVersionsReadAsOneBlockStoredAsItIs) {
  for (const uint32_t version : {1u, 2u}) {
    std::vector<uint8_t> bytes = header(version);
    ASSERT_TRUE(append_record(bytes, Kind::Out, microseconds(0), encode_client_message(msg::Connect{"Ada"})));
    ASSERT_TRUE(append_record(bytes, Kind::In, microseconds(250), encode_server_message(msg::Welcome{"Ada"})));
    const File file = opened(bytes);
    EXPECT_EQ(file.version(), version);
    ASSERT_EQ(file.index().blocks.size(), 1u);
    EXPECT_EQ(file.index().duration.count(), 250);
    EXPECT_EQ(file.index().messages_in, 1u);
    EXPECT_EQ(read_all(file).size(), 2u);
  }
  auto future = header(3);
  future[kMagic.size()] = 4;
  EXPECT_EQ(std::get<std::string>(File::open(future)),
            "recording format version 4 is not supported (this client reads versions 1 to 3)");
}

TEST(RecordingFile, TheDecompressorNeverWritesPastWhatABlockMayHold) {
  // A block claiming a vast content: zeros compress to almost nothing.
  Writer writer;
  std::vector<uint8_t> bytes;
  writer.start(bytes);
  const std::vector<uint8_t> zeros(kMaxMessageBytes, 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.append(Kind::In, microseconds(i), zeros, bytes));
  EXPECT_FALSE(writer.append(Kind::In, microseconds(3), std::vector<uint8_t>(kMaxMessageBytes + 1), bytes));
  writer.finish(bytes);
  const File file = opened(bytes);
  for (size_t i = 0; i < file.index().blocks.size(); ++i) {
    std::vector<uint8_t> buffer;
    ASSERT_TRUE(std::holds_alternative<Reader>(file.records(i, buffer)));
    EXPECT_LE(buffer.capacity(), kMaxBlockRawBytes + 1);
  }
}

TEST(MinutesSeconds, ReadsAndWritesTheTimesPlayersGive) {
  struct Case {
    std::string_view text;
    std::optional<double> seconds;
  };
  const Case cases[] = {{"0:00", 0.0}, {"1:05", 65.0}, {"75:00", 4500.0}, {"90", 90.0}, {"1:5", std::nullopt},
                        {"1:60", std::nullopt}, {"", std::nullopt}, {"-1:00", std::nullopt}, {"1:05:00", std::nullopt},
                        {"a:bc", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_minutes_seconds(c.text), c.seconds) << c.text;
  EXPECT_EQ(minutes_seconds(65.9), "1:05");
  EXPECT_EQ(minutes_seconds(4500.0), "75:00");
}

// The keyframe written from a run's messages, given to a fresh state, is that state again: what the
// client held is what a replay from the keyframe starts from.
TEST(SessionState, AKeyframeGivesAFreshClientWhatTheRunGaveIt) {
  SessionState live;
  live.began();
  auto area = [](std::string id, std::vector<std::string> ids) {
    msg::AreaState s;
    s.area_id = std::move(id);
    s.map_width = s.map_height = 4;
    s.grid.assign(4, std::vector<TileKind>(4, TileKind::Grass));
    for (auto& e : ids) {
      SerializedEntity entity;
      entity.id = std::move(e);
      entity.position = Position{1, 2, s.area_id};
      s.entities.push_back(std::move(entity));
    }
    return s;
  };
  const auto give = [&](const ServerMessage& m) { live.received(encode_server_message(m)); };
  give(msg::Welcome{"p-ada"});
  EXPECT_FALSE(live.has_world());
  give(area("north", {"n"}));
  give(area("far", {"x"}));
  give(area("home", {"a", "b", "c"}));
  give(msg::StateUpdate{"home", {{"a", delta::Position{{3, 3, "home"}}}, {"b", delta::Destroy{}}}});
  give(msg::StateUpdate{"elsewhere", {{"q", delta::Destroy{}}}});
  give(msg::WorldClock{77});
  live.sent(encode_client_message(msg::UnsubscribeFromArea{"north"}));
  EXPECT_TRUE(live.has_world());

  const auto keyframe = live.keyframe();
  ASSERT_FALSE(keyframe.empty());
  EXPECT_EQ(keyframe.front(), ServerMessage{msg::Welcome{"p-ada"}});
  EXPECT_EQ(keyframe.back(), ServerMessage{msg::WorldClock{77}});
  std::vector<std::string> snapshots;
  for (const auto& m : keyframe)
    if (const auto* s = std::get_if<msg::AreaState>(&m)) snapshots.push_back(s->area_id);
  EXPECT_EQ(snapshots, (std::vector<std::string>{"far", "home"}));  // the one in view last

  SessionState again;
  again.began();
  for (const auto& bytes : live.encoded_keyframe()) again.received(bytes);
  EXPECT_EQ(again.keyframe(), keyframe);

  // A reconnect's first snapshot leaves only its own area.
  live.ended();
  EXPECT_FALSE(live.has_world());
  live.began();
  give(area("home", {"a"}));
  snapshots.clear();
  for (const auto& m : live.keyframe())
    if (const auto* s = std::get_if<msg::AreaState>(&m)) snapshots.push_back(s->area_id);
  EXPECT_EQ(snapshots, (std::vector<std::string>{"home"}));
}

// One connection as each version's writer left it: the login to the area "home", then every second
// a step of the entity "a" and the clock, to `seconds`. Version 1 holds no mark of the connection's
// beginning, as that version's writer wrote none; version 3 lies in blocks with an index.
std::vector<uint8_t> stepping_session(uint32_t version, int seconds) {
  std::vector<Seen> records;
  const auto in = [&](int64_t t, const ServerMessage& m) {
    records.push_back({Kind::In, t, encode_server_message(m)});
  };
  records.push_back({Kind::Began, 0, {}});
  records.push_back({Kind::Out, 0, encode_client_message(msg::Connect{"Ada"})});
  in(250'000, msg::Welcome{"p-ada"});
  in(500'000, msg::PlayerStatus{false, "home"});
  msg::AreaState home;
  home.area_id = "home";
  home.map_width = home.map_height = 8;
  home.grid.assign(8, std::vector<TileKind>(8, TileKind::Grass));
  for (const char* id : {"a", "b"}) {
    SerializedEntity e;
    e.id = id;
    e.position = Position{0, 1, "home"};
    home.entities.push_back(std::move(e));
  }
  in(750'000, home);
  in(750'000, msg::MyColonists{{home.entities[0]}});
  for (int s = 1; s <= seconds; ++s) {
    in(s * int64_t{1'000'000}, msg::StateUpdate{"home", {{"a", delta::Position{{s, 1, "home"}}}}});
    in(s * int64_t{1'000'000}, msg::WorldClock{static_cast<uint64_t>(s)});
  }
  if (version == 3) return write(records).bytes;
  std::vector<uint8_t> bytes = header(version);
  for (const Seen& r : records) {
    if (version > 1 || r.kind != Kind::Began) {
      EXPECT_TRUE(append_record(bytes, r.kind, microseconds(r.micros), r.bytes));
    }
  }
  return bytes;
}

// A replay of a cut hands out its first keyframe before anything of the stretch: the login and the
// area in view must be there, as they stood when the stretch began, or the client never leaves its
// connecting screen. Version 1 recordings have no mark of the connection's beginning, which the cut
// relied on to know that the player was logged in.
TEST(Cut, AStretchInTheMiddleStartsFromTheLoginAndTheWorldAtItsStartInEveryVersion) {
  std::optional<std::vector<Seen>> version_two;
  for (const uint32_t version : {2u, 1u, 3u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::vector<uint8_t> whole = stepping_session(version, 10);
    const File file = opened(whole);
    ASSERT_EQ(file.version(), version);
    auto cut = cut_recording(file, microseconds(5'000'000), microseconds(8'000'000));
    ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(cut)) << std::get<std::string>(cut);
    const File cut_file = opened(std::get<std::vector<uint8_t>>(cut));
    const std::vector<Seen> records = read_all(cut_file);

    // What a replay from the start hands out first: the keyframe's messages, all at the cut's start.
    std::vector<ServerMessage> keyframe;
    size_t stretch = 0;
    for (; stretch < records.size() && records[stretch].kind != Kind::In; ++stretch) {
      EXPECT_EQ(records[stretch].micros, 0);
      if (records[stretch].kind != Kind::Key) continue;
      auto message = decode_server_message(records[stretch].bytes);
      ASSERT_TRUE(message);
      keyframe.push_back(std::move(*message));
    }
    ASSERT_FALSE(keyframe.empty());
    EXPECT_EQ(keyframe.front(), ServerMessage{msg::Welcome{"p-ada"}});
    const msg::AreaState* area = nullptr;
    for (const auto& m : keyframe)
      if (const auto* s = std::get_if<msg::AreaState>(&m)) area = s;
    ASSERT_NE(area, nullptr) << "no area to leave the connecting screen for";
    EXPECT_EQ(area->area_id, "home");
    ASSERT_EQ(area->entities.size(), 2u);
    for (const auto& e : area->entities) {
      ASSERT_TRUE(e.position);
      EXPECT_EQ(e.position->x, e.id == "a" ? 4 : 0) << e.id;  // the last step before the stretch
    }
    EXPECT_EQ(keyframe.back(), ServerMessage{msg::WorldClock{4}});
    ASSERT_EQ(cut_file.index().connections.size(), 1u);
    EXPECT_EQ(cut_file.index().connections[0].began.count(), 0);

    // Then the stretch's own messages, timed from its start.
    ASSERT_EQ(records.size() - stretch, 8u);
    EXPECT_EQ(records[stretch].micros, 0);
    EXPECT_EQ(records.back().micros, 3'000'000);

    // The same as a cut of the same connection recorded in any other version.
    if (!version_two) version_two = records;
    EXPECT_EQ(records, *version_two);
  }
}

// A stretch that holds nothing to replay is refused, with the reason, instead of writing a file that
// replays nothing: one that starts after the recording ended, or one between two connections.
TEST(Cut, AStretchWithNothingRecordedInItIsRefusedWithTheReason) {
  std::vector<uint8_t> gap = header(2);
  const auto put = [&](Kind kind, int64_t t, std::vector<uint8_t> bytes) {
    EXPECT_TRUE(append_record(gap, kind, microseconds(t), bytes));
  };
  put(Kind::Began, 0, {});
  put(Kind::In, 250'000, encode_server_message(msg::Welcome{"p-ada"}));
  put(Kind::Ended, 1'000'000, ended_bytes("Reset", "the connection was reset"));
  put(Kind::Began, 6'000'000, {});
  put(Kind::In, 6'250'000, encode_server_message(msg::Welcome{"p-ada"}));

  // Every record in one block, and that block damaged.
  std::vector<uint8_t> unreadable = stepping_session(3, 10);
  ASSERT_EQ(opened(unreadable).index().blocks.size(), 1u);
  unreadable[opened(unreadable).index().blocks[0].offset + 40] ^= 0x5a;

  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    int64_t from, to;  // seconds
    std::string reason;
  };
  const std::string past_end = "the recording ends at 0:10, before the stretch starts at 0:20";
  const Case cases[] = {
      {"version 1, past the end", stepping_session(1, 10), 20, 30, past_end},
      {"version 2, past the end", stepping_session(2, 10), 20, 30, past_end},
      {"version 3, past the end", stepping_session(3, 10), 20, 30, past_end},
      {"version 1, just past the end", stepping_session(1, 10), 11, 11,
       "the recording ends at 0:10, before the stretch starts at 0:11"},
      {"between two connections", gap, 2, 5, "nothing was recorded between 0:02 and 0:05"},
      {"in a damaged block", unreadable, 5, 8, "nothing readable was recorded from 0:05 on"},
      // Where there is something, the stretch is cut.
      {"version 1, from the last moment", stepping_session(1, 10), 10, 30, ""},
      {"version 3, from the last moment", stepping_session(3, 10), 10, 10, ""},
      {"into the second connection", gap, 2, 6, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const File file = opened(c.bytes);
    auto cut = cut_recording(file, microseconds(c.from * 1'000'000), microseconds(c.to * 1'000'000));
    if (c.reason.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(cut)) << std::get<std::string>(cut);
      EXPECT_FALSE(read_all(opened(std::get<std::vector<uint8_t>>(cut))).empty());
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(cut));
      EXPECT_EQ(std::get<std::string>(cut), c.reason);
    }
  }
}

}  // namespace
}  // namespace qm::recording
