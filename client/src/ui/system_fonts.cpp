// The fallback faces for Chinese, Japanese and Korean, found through fontconfig.
#include "ui/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "base/log.hpp"

namespace qm::ui {
namespace {

// One character of each script the faces must cover between them: a Han ideograph (東), hiragana
// (あ), katakana (ア) and hangul (가).
constexpr std::array<FcChar32, 4> kSamples{0x6771, 0x3042, 0x30A2, 0xAC00};
// A system whose fonts cover the scripts only piecemeal gives a few faces, not every font it has.
constexpr size_t kMaxFaces = 3;

bool read_whole(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= 0) return false;
  file.seekg(0);
  bytes.resize(static_cast<size_t>(size));
  return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size));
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
    if (!read_whole(face.path, face.bytes)) continue;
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
