// The system's fonts the GUI falls back to for scripts its own fonts lack: Chinese, Japanese, Korean.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qm::ui {

// One face of a font file, read whole: FreeType reads it from memory for as long as the atlas exists.
struct SystemFace {
  std::string path;
  int index = 0;  // the face within a collection (.ttc)
  std::vector<unsigned char> bytes;
};

// The faces that together hold Chinese ideographs, Japanese kana and Korean hangul, best first, found
// through fontconfig once per process (the first call looks; later calls return the same faces). Empty
// when the system has none: the text is then drawn as boxes, which the first call says in one line.
std::span<const SystemFace> cjk_faces();

}  // namespace qm::ui
