// Where the real window's widgets are, for tests that drive the client from outside: with
// --item-log FILE the client keeps the rectangle of every marked widget and
// text line of the last frame in that file, as JSON {"name": [min x, min y, max x, max y]} in
// window points. The file is replaced whole, and only when something moved, appeared or went.
#pragma once

#include <filesystem>
#include <string>

#include "ui/gui.hpp"

namespace qm::ui {

class ItemLogFile {
 public:
  explicit ItemLogFile(std::filesystem::path path);
  ~ItemLogFile();
  ItemLogFile(const ItemLogFile&) = delete;
  ItemLogFile& operator=(const ItemLogFile&) = delete;

  // Forgets the last frame's widgets: what is not drawn again is gone.
  void begin_frame();
  // Writes the frame's widgets when they differ from what the file holds.
  void end_frame();

 private:
  std::filesystem::path path_;
  ItemLog log_;
  std::string written_;
};

// The JSON the file holds for `log`.
std::string item_log_json(const ItemLog& log);

}  // namespace qm::ui
