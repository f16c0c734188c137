// qm-wire: decodes a raw server message to JSON, encodes a client message from JSON to hex, prints a
// recorded session one record per line, the marks of its connections included, summarises one from
// its index, and cuts a stretch of one into a file that replays on its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "shared/json_codec.hpp"
#include "shared/recording.hpp"
#include "shared/recording_file.hpp"
#include "shared/session_state.hpp"

namespace {

constexpr const char* kUsage =
    "usage: qm-wire decode   < server-message.bin   prints the message as one line of JSON\n"
    "       qm-wire encode   < client-message.json  prints the MessagePack bytes as hex\n"
    "       qm-wire dump     RECORDING              prints each recorded message and mark as one line of JSON\n"
    "       qm-wire info     RECORDING              prints the length, connections, markers, message counts\n"
    "                                               and sizes, from the index\n"
    "       qm-wire cut      RECORDING --from M:SS --to M:SS -o OUT\n"
    "                                               writes that stretch as a recording that replays on its own\n";

std::string read_stdin() {
  std::freopen(nullptr, "rb", stdin);
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int decode() {
  const std::string input = read_stdin();
  const auto message = qm::decode_server_message({reinterpret_cast<const uint8_t*>(input.data()), input.size()});
  if (!message) {
    std::cerr << "decode failure\n";
    return 1;
  }
  std::cout << qm::json_codec::message_text(*message) << '\n';
  return 0;
}

int encode() {
  const auto parsed = nlohmann::json::parse(read_stdin(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    std::cerr << "qm-wire: the input is not valid JSON\n";
    return 2;
  }
  qm::ClientMessage message;
  std::string error;
  if (!qm::json_codec::client_message_from_json(parsed, message, error)) {
    std::cerr << "qm-wire: not a client message: " << error << '\n';
    return 2;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : qm::encode_client_message(message)) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  std::cout << hex << '\n';
  return 0;
}

std::vector<uint8_t> read_file(const char* path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file opened, or none after saying why on standard error.
std::optional<qm::recording::File> open_recording(const char* path, const std::vector<uint8_t>& bytes, bool ok) {
  if (!ok) {
    std::cerr << "qm-wire: " << path << ": cannot be read\n";
    return std::nullopt;
  }
  auto opened = qm::recording::File::open(bytes);
  if (const auto* reason = std::get_if<std::string>(&opened)) {
    std::cerr << "qm-wire: " << path << ": " << *reason << '\n';
    return std::nullopt;
  }
  return std::move(std::get<qm::recording::File>(opened));
}

void say_ending(const char* path, const qm::recording::File& file) {
  for (const auto& [offset, reason] : file.damaged())
    std::cerr << "qm-wire: " << path << ": damaged block at byte " << offset << ": " << reason << '\n';
  // Where the readable part ends, for the older versions' records one after another.
  const auto& blocks = file.index().blocks;
  const uint64_t end = blocks.empty() ? qm::recording::kHeaderBytes : blocks.back().offset + blocks.back().stored_bytes;
  switch (file.ending()) {
    case qm::recording::Ending::Complete: break;
    case qm::recording::Ending::Cut:
      if (file.version() < 3)
        std::cerr << "qm-wire: " << path << ": cut in the middle of a record at byte " << end << '\n';
      else
        std::cerr << "qm-wire: " << path << ": cut in the middle of its last block; every whole record is shown\n";
      break;
    case qm::recording::Ending::Damaged:
      if (file.version() < 3) std::cerr << "qm-wire: " << path << ": damaged record at byte " << end << '\n';
      break;
  }
}

// The whole records of the file; a file cut short (a client killed mid-write) is still printed up to
// its last whole record, and a note on standard error says where it stopped.
int dump(const char* path) {
  bool ok = false;
  const std::vector<uint8_t> bytes = read_file(path, ok);
  const auto file = open_recording(path, bytes, ok);
  if (!file) return 1;
  file->for_each_record([](const qm::recording::Record& record) { std::cout << qm::json_codec::record_text(record) << '\n'; },
                        [&](const qm::recording::Block& block, const std::string& reason) {
                          if (file->indexed())
                            std::cerr << "qm-wire: " << path << ": damaged block at byte " << block.offset << ": "
                                      << reason << '\n';
                        });
  say_ending(path, *file);
  return 0;
}

double seconds(std::chrono::microseconds t) { return std::chrono::duration<double>(t).count(); }

int info(const char* path) {
  bool ok = false;
  const std::vector<uint8_t> bytes = read_file(path, ok);
  const auto file = open_recording(path, bytes, ok);
  if (!file) return 1;
  const auto& index = file->index();
  using qm::recording::minutes_seconds;
  std::cout << "format      version " << file->version()
            << (file->version() < 3 ? ", not compressed" : file->indexed() ? "" : ", no index: read by walking its blocks")
            << '\n';
  std::cout << "length      " << minutes_seconds(seconds(index.duration)) << '\n';
  std::cout << "messages    " << index.messages_in << " in, " << index.messages_out << " out\n";
  const double ratio = index.stored_bytes > 0 ? static_cast<double>(index.raw_bytes) / index.stored_bytes : 0.0;
  std::cout << fmt::format("bytes       {} before compression, {} after ({:.1f} times smaller)\n", index.raw_bytes,
                           index.stored_bytes, ratio);
  size_t keyframes = 0;
  for (const auto& block : index.blocks) keyframes += block.keyframe ? 1 : 0;
  std::cout << "blocks      " << index.blocks.size() << ", " << keyframes << " starting with a keyframe\n";
  std::cout << "markers     " << index.markers.size();
  for (size_t i = 0; i < index.markers.size(); ++i)
    std::cout << (i == 0 ? ": " : ", ") << minutes_seconds(seconds(index.markers[i]));
  std::cout << '\n';
  std::cout << "connections " << index.connections.size() << '\n';
  for (size_t i = 0; i < index.connections.size(); ++i) {
    const auto& c = index.connections[i];
    std::cout << "  " << i + 1 << "  " << minutes_seconds(seconds(c.began)) << " to ";
    if (c.ended)
      std::cout << minutes_seconds(seconds(*c.ended)) << ", ended: " << c.cause << ": " << c.reason << '\n';
    else
      std::cout << "the end of the file, no end recorded\n";
  }
  say_ending(path, *file);
  return 0;
}

// Writes `bytes` as the file `path`, whole or not at all: into a new file beside it, renamed over it
// once every byte is written, so that a failure leaves neither a partial file nor a file that was
// there before damaged. The reason when it fails.
std::optional<std::string> write_whole(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::string(std::strerror(errno));
  int error = 0;
  // mkstemp makes the file for its owner alone; the cut is as readable as any file the user makes.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  for (size_t written = 0; error == 0 && written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) written += static_cast<size_t>(n);
    else if (n == 0) error = EIO;
    else if (errno != EINTR) error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return std::nullopt;
  ::unlink(temporary.c_str());
  return std::string(std::strerror(error));
}

// The stretch [from, to] as a recording of its own, its times counted from `from`: the state at
// `from` as its first keyframe (when the player had a world then), then the records of the stretch.
int cut(const char* path, std::string_view from_text, std::string_view to_text, const char* out_path) {
  const auto from = qm::recording::parse_minutes_seconds(from_text);
  const auto to = qm::recording::parse_minutes_seconds(to_text);
  if (!from || !to || *to < *from) {
    std::cerr << "qm-wire: --from and --to take times as m:ss, --to not before --from\n";
    return 2;
  }
  bool ok = false;
  const std::vector<uint8_t> bytes = read_file(path, ok);
  const auto file = open_recording(path, bytes, ok);
  if (!file) return 1;
  using std::chrono::microseconds;
  const auto start = std::chrono::duration_cast<microseconds>(std::chrono::duration<double>(*from));
  const auto end = std::chrono::duration_cast<microseconds>(std::chrono::duration<double>(*to));

  auto cut =
      qm::recording::cut_recording(*file, start, end, [&](const qm::recording::Block& block, const std::string& reason) {
        std::cerr << "qm-wire: " << path << ": damaged block at byte " << block.offset << " skipped: " << reason << '\n';
      });
  if (const auto* reason = std::get_if<std::string>(&cut)) {
    std::cerr << "qm-wire: " << path << ": " << *reason << '\n';
    return 1;
  }
  if (const auto error = write_whole(out_path, std::get<std::vector<uint8_t>>(cut))) {
    std::cerr << "qm-wire: " << out_path << ": cannot be written: " << *error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc >= 2 ? argv[1] : "";
  if (argc == 2 && command == "decode") return decode();
  if (argc == 2 && command == "encode") return encode();
  if (argc == 3 && command == "dump") return dump(argv[2]);
  if (argc == 3 && command == "info") return info(argv[2]);
  if (argc == 9 && command == "cut") {
    std::optional<std::string_view> from, to;
    const char* out = nullptr;
    for (int i = 3; i + 1 < argc; i += 2) {
      const std::string_view option = argv[i];
      if (option == "--from") from = argv[i + 1];
      else if (option == "--to") to = argv[i + 1];
      else if (option == "-o") out = argv[i + 1];
    }
    if (from && to && out) return cut(argv[2], *from, *to, out);
  }
  std::cerr << kUsage;
  return 2;
}
