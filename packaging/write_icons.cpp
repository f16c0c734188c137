// Writes the window icon, as the client cuts it from its compiled-in sheet, as the PNG files of the
// desktop's hicolor icon theme: <folder>/<size>x<size>/apps/quillmere.png for every size it has.
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/window.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_icons FOLDER\n");
    return 2;
  }
  const auto icons = qm::platform::window_icon_from_sheet();
  if (icons.empty()) {
    std::fprintf(stderr, "write_icons: the compiled-in sheet gave no window icon\n");
    return 1;
  }
  for (const auto& icon : icons) {
    const std::string side = std::to_string(icon.size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string file = (folder / "quillmere.png").string();
    const int stride = static_cast<int>(icon.size) * 4;
    if (error || !stbi_write_png(file.c_str(), int(icon.size), int(icon.size), 4, icon.rgba.data(), stride)) {
      std::fprintf(stderr, "write_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
