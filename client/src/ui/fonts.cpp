// The GUI's fonts and the glyphs in their atlas.
//
// ImGui 1.86 bakes every glyph it can draw into one atlas up front, and has no way to add one later.
// Baking all of DejaVu, and the tens of thousands of ideographs of a CJK face, at six sizes would make
// an atlas far too large to build at start-up or keep in video memory. So each font's atlas starts with
// the alphabet of the GUI's own texts and learns the rest from the text actually drawn: every text
// ImGui draws, its own widgets' labels and the fields' contents as well as ours and the world's, goes
// through ImDrawList::AddText, which the link routes through here (ui.cmake: --wrap). Between frames,
// refresh_glyphs builds the atlas anew when a font met characters it lacked.
#include "ui/fonts.hpp"

#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "ui/embedded_fonts.hpp"
#include "ui/gui_draw.hpp"
#include "ui/per_context.hpp"
#include "ui/system_fonts.hpp"

namespace qm::ui {
namespace {

using CodePoints = std::bitset<0x10000>;

// What every font holds from the start: the alphabet of the GUI's own texts and of the names it rolls,
// which are drawn from their first frame on. The printable ASCII and Latin-1 (the French accents of
// the rolled names, the multiplication sign of recipes), the dashes, quotes, bullet and ellipsis of
// General Punctuation (the ellipsis is ImGui's own where it cuts a label short), and the box.
CodePoints base_glyphs() {
  CodePoints base;
  for (unsigned c = 0x20; c < 0x7F; ++c) base.set(c);
  for (unsigned c = 0xA0; c <= 0xFF; ++c) base.set(c);
  for (unsigned c = 0x2010; c <= 0x2027; ++c) base.set(c);
  base.set(kBoxGlyph);
  return base;
}

// Code points no font is asked for: U+FFFD, which stands for what ImGui cannot hold and is drawn as the
// box; the noncharacters, among them the text fields' stand-ins for such characters; surrogates.
bool asked_of_no_font(unsigned c) {
  return c == 0xFFFD || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE || (c >= 0xD800 && c <= 0xDFFF);
}

struct FontGlyphs {
  ImFont* font = nullptr;
  CodePoints asked;       // what the atlas was last built for; the faces may hold only some of it
  CodePoints drawn;       // beyond the ASCII, drawn since the last refresh
  bool lacking = false;   // something drawn is not asked yet
  ImVector<ImWchar> ranges;  // `asked` as ImGui reads it: every configuration of the font points here

  void set_ranges() {
    ImFontGlyphRangesBuilder builder;
    for (unsigned c = 0; c < asked.size(); ++c) {
      if (asked.test(c)) builder.AddChar(static_cast<ImWchar>(c));
    }
    ranges.clear();
    builder.BuildRanges(&ranges);
  }
};

struct AtlasGlyphs {
  std::vector<std::unique_ptr<FontGlyphs>> fonts;
  FontGlyphs* last = nullptr;  // the last text's font, nearly always the next one's too
  double rebuilds = kRebuildBurst;  // rebuilds allowed now, earned back over GUI time
  double counted_at = 0.0;          // GUI time `rebuilds` was last brought up to

  FontGlyphs* of(const ImFont* font) {
    if (last != nullptr && last->font == font) return last;
    for (const auto& glyphs : fonts) {
      if (glyphs->font == font) return last = glyphs.get();
    }
    return nullptr;
  }

  // Whether the allowance holds a rebuild at GUI time `now`.
  bool may_rebuild(double now) {
    rebuilds = std::min<double>(kRebuildBurst, rebuilds + std::max(0.0, now - counted_at) / kRebuildSeconds);
    counted_at = now;
    return rebuilds >= 1.0;
  }
  void take_rebuild(double now) {
    if (may_rebuild(now)) rebuilds -= 1.0;
  }
};

void note_drawn(const ImFont* font, const char* begin, const char* end) {
  if (begin == nullptr) return;
  AtlasGlyphs* atlas = PerContext<AtlasGlyphs>::find();
  if (atlas == nullptr) return;  // fonts not set up by load_fonts: nothing to learn for
  if (end == nullptr) end = begin + std::strlen(begin);
  FontGlyphs* glyphs = nullptr;
  for (const char* p = begin; p < end;) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    unsigned int c = 0;
    p += ImTextCharFromUtf8(&c, p, end);  // at least the lead byte: it is not zero
    if (asked_of_no_font(c)) continue;
    if (glyphs == nullptr && (glyphs = atlas->of(font)) == nullptr) return;
    glyphs->drawn.set(c);
    if (!glyphs->asked.test(c)) glyphs->lacking = true;
  }
}

// What `asked` becomes for a font that met new characters: what it has and what was drawn, or, past
// the budget, the base and what was drawn since the last refresh (as much of it as the budget holds).
CodePoints grown(const FontGlyphs& glyphs, const CodePoints& base) {
  CodePoints wanted = glyphs.asked | glyphs.drawn;
  if (wanted.count() <= base.count() + kGlyphBudget) return wanted;
  wanted = base;
  size_t room = kGlyphBudget;
  for (unsigned c = 0; c < glyphs.drawn.size() && room > 0; ++c) {
    if (glyphs.drawn.test(c) && !wanted.test(c)) {
      wanted.set(c);
      --room;
    }
  }
  return wanted;
}

}  // namespace

// ImDrawList::AddText, both overloads, as the link names them: the --wrap options in ui.cmake send
// every call to the wrap_ functions and the real_ names to ImGui's own.
void real_add_text(ImDrawList* list, const ImFont* font, float size, const ImVec2& pos, ImU32 col, const char* begin,
                   const char* end, float wrap_width, const ImVec4* clip)
    __asm__("__real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4");
void real_add_text(ImDrawList* list, const ImVec2& pos, ImU32 col, const char* begin, const char* end)
    __asm__("__real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_");
void wrap_add_text(ImDrawList* list, const ImFont* font, float size, const ImVec2& pos, ImU32 col, const char* begin,
                   const char* end, float wrap_width, const ImVec4* clip)
    __asm__("__wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4");
void wrap_add_text(ImDrawList* list, const ImVec2& pos, ImU32 col, const char* begin, const char* end)
    __asm__("__wrap__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_");

void wrap_add_text(ImDrawList* list, const ImFont* font, float size, const ImVec2& pos, ImU32 col, const char* begin,
                   const char* end, float wrap_width, const ImVec4* clip) {
  note_drawn(font != nullptr ? font : list->_Data->Font, begin, end);
  real_add_text(list, font, size, pos, col, begin, end, wrap_width, clip);
}

void wrap_add_text(ImDrawList* list, const ImVec2& pos, ImU32 col, const char* begin, const char* end) {
  note_drawn(list->_Data->Font, begin, end);
  real_add_text(list, pos, col, begin, end);
}

Fonts load_fonts(ImGuiIO& io) {
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  AtlasGlyphs& atlas = PerContext<AtlasGlyphs>::get();
  const CodePoints base = base_glyphs();
  const std::span<const SystemFace> cjk = cjk_faces();

  const auto face = [&](std::span<const unsigned char> ttf, int index, float size, const char* name,
                        const FontGlyphs& glyphs, bool merged) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // compiled into the program, or kept for the process
    config.FontNo = index;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.MergeMode = merged;
    std::snprintf(config.Name, sizeof config.Name, "%s", name);
    return io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()), static_cast<int>(ttf.size()), size,
                                          &config, glyphs.ranges.Data);
  };
  const auto font = [&](std::span<const unsigned char> ttf, float size, const char* name = "") {
    auto glyphs = std::make_unique<FontGlyphs>();
    glyphs->asked = base;
    glyphs->set_ranges();
    glyphs->font = face(ttf, 0, size, name, *glyphs, false);
    // DejaVu Sans Mono lacks some of what DejaVu Sans holds (Braille and phonetic letters, for two).
    if (ttf.data() != embedded::dejavu_sans_ttf().data()) face(embedded::dejavu_sans_ttf(), 0, size, "", *glyphs, true);
    for (const SystemFace& system : cjk) face(system.bytes, system.index, size, "", *glyphs, true);
    glyphs->font->FallbackChar = kBoxGlyph;
    ImFont* added = glyphs->font;
    atlas.fonts.push_back(std::move(glyphs));
    return added;
  };

  Fonts fonts;
  fonts.body = font(embedded::dejavu_sans_ttf(), kBodySize);
  fonts.small = font(embedded::dejavu_sans_ttf(), kSmallSize);
  fonts.heading = font(embedded::dejavu_sans_ttf(), kHeadingSize);
  fonts.monospace = font(embedded::dejavu_sans_mono_ttf(), kMonospaceSize);
  fonts.title = font(embedded::dejavu_sans_ttf(), kTitleSize);
  fonts.world = font(embedded::dejavu_sans_ttf(), kWorldTextSize, kWorldFontName);
  io.FontDefault = fonts.body;
  return fonts;
}

bool refresh_glyphs() {
  AtlasGlyphs* atlas = PerContext<AtlasGlyphs>::find();
  if (atlas == nullptr) return false;
  ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  if (fonts.Locked) return false;
  const bool lacking =
      std::any_of(atlas->fonts.begin(), atlas->fonts.end(), [](const auto& glyphs) { return glyphs->lacking; });
  if (!lacking) {
    for (const auto& glyphs : atlas->fonts) glyphs->drawn.reset();
    return false;
  }
  // Until the allowance comes back, what was drawn waits, still counted as drawn.
  const double now = ImGui::GetTime();
  if (!atlas->may_rebuild(now)) return false;

  const CodePoints base = base_glyphs();
  bool grew = false;
  for (const auto& glyphs : atlas->fonts) {
    if (glyphs->lacking) {
      const CodePoints wanted = grown(*glyphs, base);
      // More drawn at once than the budget holds gives the same set each time: no rebuild for it.
      if (wanted != glyphs->asked) {
        glyphs->asked = wanted;
        glyphs->set_ranges();
        grew = true;
      }
    }
    glyphs->drawn.reset();
    glyphs->lacking = false;
  }
  if (!grew) return false;
  atlas->take_rebuild(now);
  for (ImFontConfig& config : fonts.ConfigData) {
    if (FontGlyphs* glyphs = atlas->of(config.DstFont)) config.GlyphRanges = glyphs->ranges.Data;
  }
  for (const auto& glyphs : atlas->fonts) glyphs->font->FallbackChar = kBoxGlyph;
  fonts.ClearTexData();
  fonts.Build();
  fonts.SetTexID(nullptr);
  return true;
}

}  // namespace qm::ui
