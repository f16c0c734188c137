// The GUI's fonts, and the glyphs their atlas holds: only the characters drawn, added between frames.
#pragma once

#include <imgui.h>

#include <cstddef>

#include "ui/gui.hpp"

namespace qm::ui {

// What a character no font holds is drawn as (U+25A1, an outlined square), and what a character the
// GUI cannot hold at all is drawn as: ImGui holds code points up to U+FFFF only, and turns the rest,
// and bytes that are not UTF-8, into U+FFFD, which the fonts leave to this box too.
inline constexpr ImWchar kBoxGlyph = 0x25A1;

// Characters beyond those every font starts with that one font's atlas holds at most; past that it
// starts again from those drawn since the last refresh.
inline constexpr size_t kGlyphBudget = 1024;
// Atlas rebuilds come at most this many in a row, and then one per kRebuildSeconds of GUI time.
inline constexpr int kRebuildBurst = 8;
inline constexpr double kRebuildSeconds = 0.5;

// Adds the embedded DejaVu fonts at the style's sizes (FreeType rasteriser), each with the system's
// Chinese, Japanese and Korean faces merged in behind it (the monospace font with DejaVu Sans before
// them), and makes the body font the default. Each font starts with the alphabet of the GUI's own
// texts (ASCII, Latin-1, the common punctuation, the box); whatever else is drawn joins it at
// refresh_glyphs. The caller builds the atlas (the GL backend does so on its first frame).
Fonts load_fonts(ImGuiIO& io);

// Between frames, never between NewFrame and Render: when characters were drawn since the last call
// that a font's atlas lacks, builds the atlas anew with them (within the budget and the rebuild rate
// above) and returns true. The atlas then has no texture id: the renderer uploads it again. Each
// character is asked of the fonts once; one none of them holds stays a box without further rebuilds.
bool refresh_glyphs();

}  // namespace qm::ui
