// Recordings written by hand for tests, and loaded as the client loads them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/replay.hpp"
#include "shared/recording.hpp"
#include "shared/recording_file.hpp"

namespace qm::test {

// Records one after another, as versions 1 and 2 hold them; compressed() gives the same records as
// version 3 writes them.
struct RecordingBuilder {
  std::vector<uint8_t> bytes = recording::header(2);

  RecordingBuilder& raw(double seconds, recording::Kind kind, const std::vector<uint8_t>& contents) {
    const auto time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
    EXPECT_TRUE(recording::append_record(bytes, kind, time, contents));
    return *this;
  }
  RecordingBuilder& in(double seconds, const ServerMessage& message) {
    return raw(seconds, recording::Kind::In, encode_server_message(message));
  }
  RecordingBuilder& out(double seconds, const ClientMessage& message) {
    return raw(seconds, recording::Kind::Out, encode_client_message(message));
  }
  // Labels the file as written in format `version`, as an older client wrote it.
  RecordingBuilder& labelled(uint32_t version) {
    for (size_t i = 0; i < 4; ++i) bytes[recording::kMagic.size() + i] = static_cast<uint8_t>(version >> (8 * i));
    return *this;
  }
  RecordingBuilder& began(double seconds) { return raw(seconds, recording::Kind::Began, {}); }
  RecordingBuilder& marker(double seconds) { return raw(seconds, recording::Kind::Marker, {}); }
  // The records in compressed blocks, and the index after them unless the writer was killed first.
  std::vector<uint8_t> compressed(bool with_index = true) const {
    recording::Writer writer;
    std::vector<uint8_t> out;
    writer.start(out);
    auto opened = recording::Reader::open(bytes);
    EXPECT_TRUE(std::holds_alternative<recording::Reader>(opened));
    if (auto* reader = std::get_if<recording::Reader>(&opened)) {
      while (const auto r = reader->next()) writer.append(r->kind, r->time, r->bytes, out);
    }
    if (with_index) writer.finish(out);
    return out;
  }
  RecordingBuilder& ended(double seconds, const ConnectionEnd& end) {
    return raw(seconds, recording::Kind::Ended, recording::ended_bytes(end_cause_name(end.cause), end.reason));
  }
};

// A file of this process's own in the temporary folder, removed when the test is done with it.
struct TemporaryFile {
  std::filesystem::path path;
  explicit TemporaryFile(const std::string& name, const std::vector<uint8_t>& bytes)
      : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".qmrec")) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~TemporaryFile() { std::filesystem::remove(path); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
};

// What load_replay_file makes of `bytes`: the file, or the reason it was refused.
inline std::variant<std::shared_ptr<const ReplayFile>, std::string> load_bytes(const std::vector<uint8_t>& bytes) {
  const TemporaryFile file("replay", bytes);
  return load_replay_file(file.path);
}

inline std::shared_ptr<const ReplayFile> loaded(const std::vector<uint8_t>& bytes) {
  auto result = load_bytes(bytes);
  if (auto* reason = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *reason;
    return nullptr;
  }
  return std::get<std::shared_ptr<const ReplayFile>>(result);
}

}  // namespace qm::test
