// The one GUI style's fonts, as the rest of the client finds them, and the glyphs their atlas holds.
#include <gtest/gtest.h>

#include <string>

#include "../support/utf8.hpp"
#include "support.hpp"
#include "ui/fonts.hpp"
#include "ui/gui_draw.hpp"

namespace qm {
namespace {

TEST(Fonts, WorldTextFindsTheFontBakedLargeForIt) {
  test::HeadlessGui gui;
  ASSERT_NE(gui.gui.fonts.world, nullptr);
  EXPECT_EQ(ui::world_font(), gui.gui.fonts.world);
  EXPECT_EQ(ui::world_font()->FontSize, ui::kWorldTextSize);
  EXPECT_NE(ui::world_font(), ImGui::GetIO().FontDefault);
}

// A window with one line of text, marked "line", in the body font or another.
std::function<void()> one_line(const std::string& text, ImFont* font = nullptr) {
  return [text, font] {
    ImGui::SetNextWindowPos({10, 10});
    ImGui::Begin("lines", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    if (font) ImGui::PushFont(font);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ui::mark_item("line");
    if (font) ImGui::PopFont();
    ImGui::End();
  };
}

TEST(FontAtlas, HoldsOnlyTheCharactersDrawnAndGrowsWhenNewOnesShow) {
  test::HeadlessGui gui;
  const ui::Fonts& fonts = gui.gui.fonts;
  const int body = fonts.body->Glyphs.Size;
  const int world = fonts.world->Glyphs.Size;
  EXPECT_EQ(fonts.body->FindGlyphNoFallback(u'λ'), nullptr);
  EXPECT_EQ(fonts.body->FindGlyphNoFallback(u'東'), nullptr);
  EXPECT_LT(body, 300) << "the atlas starts with the GUI's own alphabet, not with whole scripts";

  // Drawn once, the name's letters join the font that drew it, between that frame and the next.
  const auto greek = one_line("Ελένη Ελένη");
  gui.frame(greek);
  gui.frame(greek);
  EXPECT_EQ(gui.drawn_text("line"), "ΕλένηΕλένη");
  EXPECT_EQ(fonts.body->Glyphs.Size, body + 5);  // Ε λ έ ν η
  EXPECT_EQ(fonts.world->Glyphs.Size, world) << "only the font that drew them grows";
  EXPECT_EQ(fonts.body->FindGlyphNoFallback(u'東'), nullptr);

  // The same again asks for nothing more; new ones grow it again, from the system's CJK face too.
  EXPECT_FALSE(ui::refresh_glyphs());
  gui.frame(greek);
  EXPECT_FALSE(ui::refresh_glyphs());
  const auto tokyo = one_line("Ελένη 東京");
  gui.frame(tokyo);
  gui.frame(tokyo);
  EXPECT_EQ(gui.drawn_text("line"), "Ελένη東京");
  EXPECT_EQ(fonts.body->Glyphs.Size, body + 7);

  // A character no font holds is asked for once, and stays the box without asking again.
  const auto unknown = one_line("Zo\u0378");
  gui.frame(unknown);
  gui.frame(unknown);
  EXPECT_EQ(gui.drawn_text("line"), "Zo\u25A1");
  EXPECT_EQ(fonts.body->Glyphs.Size, body + 7);
  gui.frame(unknown);
  EXPECT_FALSE(ui::refresh_glyphs());

  // The world's text, drawn in its own font, grows that font.
  const auto world_line = one_line("Ελένη", fonts.world);
  gui.frame(world_line);
  gui.frame(world_line);
  EXPECT_EQ(gui.drawn_text("line"), "Ελένη");
  EXPECT_EQ(fonts.world->Glyphs.Size, world + 5);
}

TEST(FontAtlas, BoxesWhatTheGuiCannotHoldAndNeverAQuestionMark) {
  test::HeadlessGui gui;
  const auto line = one_line("a😀b\xFF" "c\xE2\x82 d\uFFFD");
  gui.frame(line);
  gui.frame(line);
  EXPECT_EQ(gui.drawn_text("line"), "a\u25A1b\u25A1c\u25A1d\u25A1");
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    ASSERT_NE(font->FallbackGlyph, nullptr);
    EXPECT_EQ(font->FallbackGlyph->Codepoint, 0x25A1u);
  }
}

// A flood of new characters, a few each frame, as a hostile server could send: the atlas is rebuilt a
// few times in a row at most, then at a steady rate, and every character still arrives.
TEST(FontAtlas, RebuildsAreRareAndBoundedWhateverArrives) {
  test::HeadlessGui gui;
  std::string text;
  int frames = 0;
  for (char32_t c = 0x4E00; c < 0x4E00 + 40; ++c, ++frames) {
    text += test::utf8(c);
    gui.frame(one_line(text));
  }
  EXPECT_LE(gui.atlas_rebuilds, ui::kRebuildBurst + frames * ImGui::GetIO().DeltaTime / ui::kRebuildSeconds + 1);
  std::string expected;
  for (char32_t c = 0x4E00; c < 0x4E00 + 40; ++c) expected += test::utf8(c);
  const auto line = one_line(text);
  for (int i = 0; i < 600 && gui.drawn_text("line") != expected; ++i) gui.frame(line);
  EXPECT_EQ(gui.drawn_text("line"), expected);
}

// Past its budget a font starts again from what is drawn now: a long session of names does not grow
// the atlas without end.
TEST(FontAtlas, KeepsWithinItsBudget) {
  test::HeadlessGui gui;
  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + ui::kGlyphBudget + 100; ++c) many += test::utf8(c);
  const auto flood = one_line(many);
  gui.frame(flood);
  gui.frame(flood);
  const int base = gui.gui.fonts.small->Glyphs.Size;  // a font that drew none of it
  EXPECT_LE(gui.gui.fonts.body->Glyphs.Size, base + static_cast<int>(ui::kGlyphBudget));

  const auto greek = one_line("Ελένη");
  for (int i = 0; i < 600 && gui.drawn_text("line") != "Ελένη"; ++i) gui.frame(greek);
  EXPECT_EQ(gui.drawn_text("line"), "Ελένη");
  EXPECT_LE(gui.gui.fonts.body->Glyphs.Size, base + static_cast<int>(ui::kGlyphBudget));
}

}  // namespace
}  // namespace qm
