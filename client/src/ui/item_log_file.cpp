#include "ui/item_log_file.hpp"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace qm::ui {

ItemLogFile::ItemLogFile(std::filesystem::path path) : path_(std::move(path)) { set_item_log(&log_); }

ItemLogFile::~ItemLogFile() {
  if (item_log() == &log_) set_item_log(nullptr);
}

void ItemLogFile::begin_frame() { log_.rects.clear(); }

std::string item_log_json(const ItemLog& log) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, rect] : log.rects) out[name] = {rect.min.x, rect.min.y, rect.max.x, rect.max.y};
  // Server texts may hold bytes that are not UTF-8; the file must still parse.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ItemLogFile::end_frame() {
  std::string json = item_log_json(log_);
  if (json == written_) return;
  // Written beside the file and renamed over it, so a reader never sees half a frame.
  std::filesystem::path partial = path_;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << json;
    if (!out) {
      std::fprintf(stderr, "quillmere: cannot write the item log %s\n", partial.string().c_str());
      return;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path_, error);
  if (error) {
    std::fprintf(stderr, "quillmere: cannot replace the item log %s: %s\n", path_.string().c_str(),
                 error.message().c_str());
    return;
  }
  written_ = std::move(json);
}

}  // namespace qm::ui
