// The world painter's draw lists on a headless ImGui context: geometry, texture runs, and what is
// left out.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/imgui_painter.hpp"
#include "ui/fonts.hpp"
#include "ui/gui_draw.hpp"

namespace qm::platform {
namespace {

// Differs from the handles the tests give their own textures, so a list of texture runs tells font
// draws from sprites. It is also not zero, which the world text test below takes as "no texture
// set yet".
constexpr uintptr_t kFontTexture = 1;

// A texture without pixels or a graphics API behind it: the handle is just a number that turns up
// again in the draw commands, and the size is what source pixels are divided by to get texture
// coordinates.
struct TestTexture final : Texture {
  uint64_t id;
  uint32_t w, h;
  TestTexture(uint64_t i, uint32_t width, uint32_t height) : id(i), w(width), h(height) {}
  uint64_t native_handle() const override { return id; }
  uint32_t width() const override { return w; }
  uint32_t height() const override { return h; }
  bool replace_rows(uint32_t, uint32_t, std::span<const uint8_t>) override { return false; }
};

class PainterTest : public testing::Test {
 protected:
  PainterTest() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing a settings file, so runs do not affect each other.
    io.IniFilename = nullptr;
    // There is no window or platform backend to supply a size and a time step, and NewFrame needs
    // both.
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    build_fonts();
  }
  ~PainterTest() override { ImGui::DestroyContext(); }

  // Asking for the pixels is what builds the atlas; they are not uploaded anywhere. It has to run
  // again whenever a font is added, and before the next NewFrame.
  static void build_fonts() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(kFontTexture));
  }

  // One frame with `draw` on the background list; returns that list as ImGui hands it to a renderer.
  const ImDrawList& frame(const std::function<void(ImguiPainter&)>& draw) {
    // The painter works strictly between NewFrame and Render, and finish comes after the last
    // draw. The returned list belongs to ImGui and is refilled by the next call, so a test must be
    // done reading it by then.
    ImGui::NewFrame();
    painter_.begin(ImGui::GetBackgroundDrawList());
    draw(painter_);
    painter_.finish();
    ImGui::Render();
    return *ImGui::GetBackgroundDrawList();
  }

  // The textures of the commands that draw something, in order.
  static std::vector<uintptr_t> texture_runs(const ImDrawList& list) {
    std::vector<uintptr_t> runs;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // Commands without indices are skipped, since a switch of texture can leave an empty one
      // behind.
      if (cmd.ElemCount > 0) runs.push_back(reinterpret_cast<uintptr_t>(cmd.TextureId));
    }
    return runs;
  }

  // As a member it is constructed before the fixture's constructor body makes the ImGui context,
  // and destroyed after the context is gone. Its own constructor and destructor must therefore not
  // touch ImGui's state.
  ImguiPainter painter_;
};

TEST_F(PainterTest, ImageMapsTheSourcePixelsOntoTheDestinationWithTheTint) {
  const TestTexture sheet(77, 16, 8);
  const ImDrawList& list = frame([&](ImguiPainter& p) {
    p.image(sheet, {8, 0, 8, 8}, {10, 20, 30, 40}, {1, 2, 3, 4});
  });
  ASSERT_EQ(list.VtxBuffer.Size, 4);
  // Corners run clockwise from the top left. The destination is x, y, width, height, so the right
  // edge is 10 + 30 = 40 and the bottom 20 + 40 = 60. The source starts at pixel 8 of 16, hence u
  // = 0.5.
  const ImVec2 pos[] = {{10, 20}, {40, 20}, {40, 60}, {10, 60}};
  const ImVec2 uv[] = {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.VtxBuffer[i].pos.x, pos[i].x) << i;
    EXPECT_EQ(list.VtxBuffer[i].pos.y, pos[i].y) << i;
    EXPECT_EQ(list.VtxBuffer[i].uv.x, uv[i].x) << i;
    EXPECT_EQ(list.VtxBuffer[i].uv.y, uv[i].y) << i;
    EXPECT_EQ(list.VtxBuffer[i].col, IM_COL32(1, 2, 3, 4)) << i;
  }
  EXPECT_EQ(texture_runs(list), std::vector<uintptr_t>{77});
}

TEST_F(PainterTest, SpritesOfOneTextureShareOneCommandAndTheFontComesBackForTheRest) {
  const TestTexture a(10, 256, 256);
  const TestTexture b(20, 8, 8);
  const ImDrawList& list = frame([&](ImguiPainter& p) {
    for (int i = 0; i < 1000; ++i) p.image(a, {0, 0, 8, 8}, {float(i), 0, 8, 8}, kWhite);
    p.fill_rect({0, 0, 5, 5}, {9, 9, 9, 255});
    p.image(b, {0, 0, 8, 8}, {0, 0, 8, 8}, kWhite);
    p.image(b, {0, 0, 8, 8}, {8, 0, 8, 8}, kWhite);
    p.text(0, 50, 13, kWhite, "x");
    p.image(a, {0, 0, 8, 8}, {0, 0, 8, 8}, kWhite);
  });
  // Draw order has to be kept, so `a` opens a new run at the end rather than joining the first.
  // The filled rectangle and the text both use the font texture, and the two neighbouring draws of
  // `b` share one run.
  EXPECT_EQ(texture_runs(list), (std::vector<uintptr_t>{10, kFontTexture, 20, kFontTexture, 10}));
  // 1000 sprites of two triangles each, at 6 indices a sprite.
  EXPECT_EQ(list.CmdBuffer[0].ElemCount, 6000u);
  // Others may draw text on the same list after the world: that needs the font texture current.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list._CmdHeader.TextureId), kFontTexture);
}

TEST_F(PainterTest, EachSpriteIsMappedWithItsOwnTexturesSizeAcrossTexturesAndFrames) {
  const TestTexture wide(10, 64, 16);
  const TestTexture tall(20, 8, 32);
  // The sizes differ on both axes, so a size kept from the previous texture shows up as wrong
  // coordinates. In the 64 x 16 texture, {16, 8, 16, 8} spans u 16/64 to 32/64 and v 8/16 to
  // 16/16. The third draw returns to the first texture to catch a size left over from the second.
  const ImDrawList& list = frame([&](ImguiPainter& p) {
    p.image(wide, {16, 8, 16, 8}, {0, 0, 8, 8}, kWhite);
    p.image(tall, {0, 16, 8, 16}, {0, 0, 8, 8}, kWhite);
    p.image(wide, {0, 0, 64, 16}, {0, 0, 8, 8}, kWhite);
  });
  ASSERT_EQ(list.VtxBuffer.Size, 12);
  const ImVec2 uv_min[] = {{0.25f, 0.5f}, {0, 0.5f}, {0, 0}};
  const ImVec2 uv_max[] = {{0.5f, 1}, {1, 1}, {1, 1}};
  for (int q = 0; q < 3; ++q) {
    // Vertex 4q is the quad's top left corner and 4q + 2 its bottom right.
    EXPECT_EQ(list.VtxBuffer[4 * q].uv.x, uv_min[q].x) << q;
    EXPECT_EQ(list.VtxBuffer[4 * q].uv.y, uv_min[q].y) << q;
    EXPECT_EQ(list.VtxBuffer[4 * q + 2].uv.x, uv_max[q].x) << q;
    EXPECT_EQ(list.VtxBuffer[4 * q + 2].uv.y, uv_max[q].y) << q;
  }
  EXPECT_EQ(texture_runs(list), (std::vector<uintptr_t>{10, 20, 10}));

  // A texture freed after a frame may be replaced by another at the same address before the next.
  std::optional<TestTexture> slot(std::in_place, 30, 16, 16);
  frame([&](ImguiPainter& p) { p.image(*slot, {8, 8, 8, 8}, {0, 0, 8, 8}, kWhite); });
  // The optional builds the new texture in its own storage, so the address stays the same while
  // handle and size change. A painter that recognised textures by address across frames would
  // still divide by 16 and give 0.5, where 8/32 = 0.25 and 8/64 = 0.125 are right.
  slot.emplace(40, 32, 64);
  const ImDrawList& next = frame([&](ImguiPainter& p) { p.image(*slot, {8, 8, 8, 8}, {0, 0, 8, 8}, kWhite); });
  ASSERT_EQ(next.VtxBuffer.Size, 4);
  EXPECT_EQ(next.VtxBuffer[0].uv.x, 0.25f);
  EXPECT_EQ(next.VtxBuffer[0].uv.y, 0.125f);
  EXPECT_EQ(next.VtxBuffer[2].uv.x, 0.5f);
  EXPECT_EQ(next.VtxBuffer[2].uv.y, 0.25f);
  EXPECT_EQ(texture_runs(next), std::vector<uintptr_t>{40});
}

// The area covered by the quads of a list, and their bounds.
struct Coverage {
  float area = 0;
  // Inverted bounds, so that the first quad replaces both. A list without quads keeps them, with
  // area 0.
  ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
};
// Takes each four vertices as an upright rectangle with opposite corners at 0 and 2. Areas are
// simply added, so a spot covered twice counts twice, which is how the outline test notices
// overlapping bands.
Coverage quads(const ImDrawList& list) {
  Coverage c;
  for (int i = 0; i + 3 < list.VtxBuffer.Size; i += 4) {
    const ImVec2 a = list.VtxBuffer[i].pos, d = list.VtxBuffer[i + 2].pos;
    c.area += (d.x - a.x) * (d.y - a.y);
    c.min = ImVec2(std::min(c.min.x, a.x), std::min(c.min.y, a.y));
    c.max = ImVec2(std::max(c.max.x, d.x), std::max(c.max.y, d.y));
  }
  return c;
}

TEST_F(PainterTest, OutlineStrokeIsCentredOnTheEdgesAndCoversEachPointOnce) {
  // The stroke reaches half its thickness to each side of the edge. For 50 x 30 at thickness 2 the
  // outside is 52 x 32 = 1664 and the hole 48 x 28 = 1344, leaving 320. In the last case the hole
  // would be 1 - 2 = -1 wide, so the whole 3 x 3 square is filled.
  const struct {
    RectF rect;
    float thickness;
    ImVec2 min, max;
    float area;
  } cases[] = {
      {{100, 100, 50, 30}, 2, {99, 99}, {151, 131}, 52 * 32 - 48 * 28},
      {{10.5f, 20, 40, 40}, 3, {9, 18.5f}, {52, 61.5f}, 43 * 43 - 37 * 37},
      {{0, 0, 1, 1}, 2, {-1, -1}, {2, 2}, 9},  // no hole left: one square
  };
  for (const auto& c : cases) {
    const ImDrawList& list = frame([&](ImguiPainter& p) { p.outline_rect(c.rect, {1, 2, 3, 128}, c.thickness); });
    const Coverage got = quads(list);
    EXPECT_FLOAT_EQ(got.min.x, c.min.x);
    EXPECT_FLOAT_EQ(got.min.y, c.min.y);
    EXPECT_FLOAT_EQ(got.max.x, c.max.x);
    EXPECT_FLOAT_EQ(got.max.y, c.max.y);
    EXPECT_FLOAT_EQ(got.area, c.area) << "a translucent outline must not be doubled where bands meet";
  }
}

TEST_F(PainterTest, NothingVisibleDrawsNothing) {
  const TestTexture t(5, 8, 8);
  // Source pixels cannot be divided by a size of zero, so the painter has to leave this image out.
  const TestTexture empty(6, 0, 0);
  const std::function<void(ImguiPainter&)> draws[] = {
      [&](ImguiPainter& p) {
        p.image(t, {0, 0, 8, 8}, {0, 0, 8, 8}, {255, 255, 255, 0});
      },
      [&](ImguiPainter& p) {
        p.image(empty, {0, 0, 8, 8}, {0, 0, 8, 8}, kWhite);
      },
      [&](ImguiPainter& p) {
        p.fill_rect({0, 0, 10, 10}, {255, 0, 0, 0});
      },
      [&](ImguiPainter& p) {
        p.outline_rect({0, 0, 10, 10}, kWhite, 0);
      },
      [&](ImguiPainter& p) { p.line(0, 0, 10, 10, kWhite, 0); },
      [&](ImguiPainter& p) { p.text(0, 20, 0, kWhite, "zero size is not the default size"); },
      [&](ImguiPainter& p) { p.text(0, 20, 14, kWhite, ""); },
  };
  for (size_t i = 0; i < std::size(draws); ++i) EXPECT_EQ(frame(draws[i]).VtxBuffer.Size, 0) << "case " << i;
}

TEST_F(PainterTest, TextMeasuresLikeTheFontScaledToTheSize) {
  // Just the default font is loaded here, so the painter has no font baked for the world and is
  // expected to use this one.
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  frame([&](ImguiPainter& p) {
    // Twice the baked size doubles the width, and the height is the size asked for.
    const auto [w, h] = p.measure_text(2 * font->FontSize, "Quillmere");
    const ImVec2 base = font->CalcTextSizeA(font->FontSize, 1e9f, 0, "Quillmere");
    EXPECT_FLOAT_EQ(w, 2 * base.x);
    EXPECT_FLOAT_EQ(h, 2 * font->FontSize);
    EXPECT_EQ(p.measure_text(0, "x"), (std::pair{0.0f, 0.0f}));
  });
}

TEST_F(PainterTest, WorldTextIsDrawnAndMeasuredWithTheFontBakedForIt) {
  // Beside the small default font, a large one under the world text's name, as the GUI's set-up has.
  ImFontConfig config;
  // Larger than the 29 drawn below, so the world text is scaled down slightly.
  config.SizePixels = 32.0f;
  // The painter is given no pointer to this font, so the name is what it can find it by. snprintf
  // cuts a name too long for the array and still ends it with a zero.
  std::snprintf(config.Name, sizeof config.Name, "%s", ui::kWorldFontName);
  ImFont* world = ImGui::GetIO().Fonts->AddFontDefault(&config);
  // The constructor built the atlas before this font was added. The glyph coordinates compared
  // below are read after this rebuild, because they belong to the new atlas.
  build_fonts();

  const float size = 29.0f;  // a label at zoom 8
  std::pair<float, float> measured;
  const ImDrawList& list = frame([&](ImguiPainter& p) {
    p.text(10, 50, size, kWhite, "Q");
    measured = p.measure_text(size, "Quillmere");
  });
  ASSERT_EQ(list.VtxBuffer.Size, 4);
  // Each font's Q has its own place in the atlas, so matching texture coordinates show which font
  // was drawn.
  const ImFontGlyph* q = world->FindGlyph('Q');
  EXPECT_EQ(list.VtxBuffer[0].uv.x, q->U0);
  EXPECT_EQ(list.VtxBuffer[0].uv.y, q->V0);
  EXPECT_EQ(list.VtxBuffer[2].uv.x, q->U1);
  EXPECT_EQ(list.VtxBuffer[2].uv.y, q->V1);
  // The glyph's pixels are scaled by 29/32, not blown up from the small font.
  EXPECT_FLOAT_EQ(list.VtxBuffer[2].pos.y - list.VtxBuffer[0].pos.y, (q->Y1 - q->Y0) * size / world->FontSize);
  EXPECT_FLOAT_EQ(measured.first, world->CalcTextSizeA(size, FLT_MAX, 0.0f, "Quillmere").x);
}

TEST_F(PainterTest, PremultipliedImageSitsBetweenTheBlendSwitchAndTheReset) {
  // This helper draws straight to an ImGui list without the painter, so the test runs the frame by
  // hand instead of through frame().
  ImGui::NewFrame();
  ImDrawList* list = ImGui::GetForegroundDrawList();
  ui::premultiplied_image(list, reinterpret_cast<ImTextureID>(uintptr_t{42}), {0, 0}, {8, 8}, {0, 0}, {1, 1},
                          IM_COL32(255, 255, 255, 128));
  list->AddRectFilled({0, 0}, {4, 4}, IM_COL32(255, 0, 0, 255));
  ImGui::Render();
  std::vector<const ImDrawCmd*> cmds;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    // Callbacks carry no indices, so they are kept explicitly here, unlike in texture_runs.
    if (cmd.ElemCount > 0 || cmd.UserCallback != nullptr) cmds.push_back(&cmd);
  }
  // In order: the blend switch, the image, the reset and the plain rectangle. Without the reset in
  // third place the rectangle would be blended as premultiplied too.
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_NE(cmds[0]->UserCallback, nullptr);
  EXPECT_NE(cmds[0]->UserCallback, ImDrawCallback_ResetRenderState);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cmds[1]->TextureId), 42u);
  EXPECT_EQ(cmds[2]->UserCallback, ImDrawCallback_ResetRenderState);
  EXPECT_EQ(cmds[3]->UserCallback, nullptr);
  // The tint reaches a premultiplied texture premultiplied.
  EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(128, 128, 128, 128));
}

// The characters a frame's world text drew, read back from where their glyphs sit in `font`'s part of
// the atlas: a glyph of another font, or none, reads as nothing.
std::u32string glyphs_of(const ImFont& font, const ImDrawList& list) {
  std::u32string seen;
  for (int i = 0; i + 3 < list.VtxBuffer.Size; i += 4) {
    const ImDrawVert& top_left = list.VtxBuffer[i];
    for (const ImFontGlyph& g : font.Glyphs) {
      // The coordinates are compared exactly, since scaling a glyph changes its position on the
      // screen but not its place in the atlas. Glyphs that are not visible, such as spaces, are
      // left out.
      if (g.Visible && g.U0 == top_left.uv.x && g.V0 == top_left.uv.y) seen += static_cast<char32_t>(g.Codepoint);
    }
  }
  return seen;
}

TEST(WorldText, EveryScriptComesFromTheFontBakedForTheWorld) {
  // Not a PainterTest, because the fonts have to come from the GUI's own load_fonts rather than
  // ImGui's default.
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(800, 600);
  io.DeltaTime = 1.0f / 60.0f;
  const ui::Fonts fonts = ui::load_fonts(io);
  ImguiPainter painter;
  const auto frame = [&] {
    // As the window does between frames.
    if (ui::refresh_glyphs() || io.Fonts->TexID == nullptr) {
      unsigned char* pixels = nullptr;
      int w = 0, h = 0;
      io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
      io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(kFontTexture));
    }
    ImGui::NewFrame();
    painter.begin(ImGui::GetBackgroundDrawList());
    painter.text(10, 50, 29.0f, kWhite, "Ελένη 東京 Зоя Zoë😀");
    painter.finish();
    ImGui::Render();
    return glyphs_of(*fonts.world, *ImGui::GetBackgroundDrawList());
  };
  // This frame's result is dropped. Between it and the next, refresh_glyphs gets the chance to add
  // characters the first drawing asked for.
  frame();
  // The spaces draw nothing and so are missing, and the emoji comes out as the hollow square
  // U+25A1.
  EXPECT_EQ(frame(), U"Ελένη東京ЗояZoë\u25A1");
  ImGui::DestroyContext();
}

TEST(Premultiply, ChannelsScaledByAlphaRounded) {
  // Each colour becomes colour x alpha / 255 rounded to nearest, and alpha stays as it is. At
  // alpha 128, 128 gives 64.25 and so 64, while 1 gives 0.502 and so 1; cutting off the fraction
  // would give 0 there.
  const std::pair<ImU32, ImU32> table[] = {
      {IM_COL32(255, 255, 255, 255), IM_COL32(255, 255, 255, 255)},
      {IM_COL32(255, 0, 0, 0), IM_COL32(0, 0, 0, 0)},
      {IM_COL32(255, 128, 1, 128), IM_COL32(128, 64, 1, 128)},
      {IM_COL32(200, 100, 50, 51), IM_COL32(40, 20, 10, 51)},
  };
  for (const auto& [straight, want] : table) EXPECT_EQ(ui::premultiply(straight), want) << std::hex << straight;
}

}  // namespace
}  // namespace qm::platform
