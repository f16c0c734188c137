// The system's fonts the GUI falls back to for scripts its own fonts lack: Chinese, Japanese, Korean.
#pragma once

#include <span>
#include <string>

namespace qm::ui {

// One face of a font file, mapped into memory for the rest of the process: FreeType reads the face
// from there for as long as an atlas exists, and only the parts of a large collection it touches are
// ever read from the disk.
struct SystemFace {
  std::string path;
  int index = 0;  // the face within a collection (.ttc)
  std::span<const unsigned char> bytes;
};

// The faces that together hold Chinese ideographs, Japanese kana and Korean hangul, best first, found
// through fontconfig once per process (the first call looks; later calls return the same faces). Empty
// when the system has none: the text is then drawn as boxes, which the first call says in one line.
std::span<const SystemFace> cjk_faces();

}  // namespace qm::ui
