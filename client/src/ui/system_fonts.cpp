// The fallback faces for Chinese, Japanese and Korean, found through fontconfig.
#include "ui/system_fonts.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/log.hpp"

namespace qm::ui {
namespace {

// One character of each script the faces must cover between them: a Han ideograph (東), hiragana
// (あ), katakana (ア) and hangul (가).
constexpr std::array<FcChar32, 4> kSamples{0x6771, 0x3042, 0x30A2, 0xAC00};
// A system whose fonts cover the scripts only piecemeal gives a few faces, not every font it has.
constexpr size_t kMaxFaces = 3;

// The whole file, mapped read-only and never unmapped; empty when it cannot be.
std::span<const unsigned char> mapped(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  struct stat status {};
  void* bytes = MAP_FAILED;
  if (fstat(file, &status) == 0 && status.st_size > 0) {
    bytes = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, file, 0);
  }
  close(file);
  if (bytes == MAP_FAILED) return {};
  return {static_cast<const unsigned char*>(bytes), static_cast<size_t>(status.st_size)};
}

// A face the atlas's FreeType cannot open would fail the whole atlas, every font with it.
bool opens(std::span<const unsigned char> bytes, int index) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  const bool opened =
      FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face) == 0;
  const bool usable = opened && FT_IS_SCALABLE(face);
  if (opened) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return usable;
}

std::vector<SystemFace> look_up() {
  std::vector<SystemFace> faces;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  for (const FcChar32 c : kSamples) FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  std::array<bool, kSamples.size()> covered{};
  for (int i = 0; sorted != nullptr && i < sorted->nfont && faces.size() < kMaxFaces; ++i) {
    const FcPattern* font = sorted->fonts[i];
    FcBool scalable = FcFalse;
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // Bitmap fonts come in fixed sizes that FreeType cannot scale to the GUI's.
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    bool adds = false;
    for (size_t s = 0; s < kSamples.size(); ++s) adds |= !covered[s] && FcCharSetHasChar(has, kSamples[s]);
    if (!adds) continue;
    SystemFace face{reinterpret_cast<const char*>(file), index, {}};
    face.bytes = mapped(face.path);
    if (face.bytes.empty()) continue;
    if (!opens(face.bytes, index)) {
      munmap(const_cast<unsigned char*>(face.bytes.data()), face.bytes.size());
      continue;
    }
    for (size_t s = 0; s < kSamples.size(); ++s) covered[s] = covered[s] || FcCharSetHasChar(has, kSamples[s]);
    faces.push_back(std::move(face));
    if (std::find(covered.begin(), covered.end(), false) == covered.end()) break;
  }
  if (sorted != nullptr) FcFontSetDestroy(sorted);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return faces;
}

}  // namespace

std::span<const SystemFace> cjk_faces() {
  static const std::vector<SystemFace> faces = [] {
    std::vector<SystemFace> found = look_up();
    if (found.empty()) {
      log_line(
          "[fonts] no font on this system holds Chinese, Japanese or Korean characters: they are drawn as boxes "
          "(the package fonts-wqy-microhei or fonts-noto-cjk has them)");
    }
    return found;
  }();
  return faces;
}

}  // namespace qm::ui
