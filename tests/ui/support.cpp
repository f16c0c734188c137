// Test support for the GUI: the headless ImGui context.
#include "support.hpp"

#include <cfloat>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "../support/utf8.hpp"
#include "ui/gui_draw.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/style.hpp"
#include "ui/text_fields.hpp"

namespace qm::test {

// Paints each 8 by 8 cell in one flat colour, its column in red and its row in green, so a texel
// tells which cell it came from: pixel (17, 9) holds red 2 and green 1. Columns and rows are cut
// to a byte, so cell 256 would look like cell 0. Alpha is 255 throughout, which means
// premultiplying changes nothing here.
SpriteSheet patterned_sheet(FakeTextures& textures, uint32_t cells) {
  const uint32_t side = cells * 8;
  std::vector<uint8_t> rgba(size_t{side} * side * 4);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      uint8_t* p = &rgba[(size_t{y} * side + x) * 4];
      p[0] = static_cast<uint8_t>(x / 8);
      p[1] = static_cast<uint8_t>(y / 8);
      p[2] = 7;
      p[3] = 255;
    }
  }
  return ui::upload_sprite_sheet(textures, side, side, rgba).value();
}

// Judged by the image's centre alone: one that overhangs the rectangle still counts, one centred
// exactly on its edge does not.
bool SheetImage::inside(const ui::ItemRect& r) const {
  const float x = (min.x + max.x) * 0.5f;
  const float y = (min.y + max.y) * 0.5f;
  return x > r.min.x && x < r.max.x && y > r.min.y && y < r.max.y;
}

// Reads back the draw lists of the last rendered frame, so call it after a frame and before the
// next begins. The results are copies and outlive that frame.
std::vector<SheetImage> sheet_images(const SpriteSheet& sheet) {
  std::vector<SheetImage> out;
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr || !sheet.gui_texture) return out;
  const ImTextureID id = ui::texture_id(*sheet.gui_texture);
  const ImVec2 size{static_cast<float>(sheet.width), static_cast<float>(sheet.height)};
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList& list = *data->CmdLists[l];
    // The premultiplied run opens with a callback of its own and closes with ImGui's reset.
    bool premultiplied = false;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        premultiplied = cmd.UserCallback != ImDrawCallback_ResetRenderState;
        continue;
      }
      if (cmd.TextureId != id) continue;
      // An image is a quad: six indices over four vertices, the first top-left, the third bottom-right.
      for (unsigned i = 0; i + 6 <= cmd.ElemCount; i += 6) {
        // Index positions count from the command's IdxOffset and the indices themselves from its
        // VtxOffset; without both, any command but the first could read another's vertices.
        const auto vertex = [&](unsigned at) -> const ImDrawVert& {
          return list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + at)])];
        };
        const ImDrawVert& a = vertex(i);
        const ImDrawVert& c = vertex(i + 2);
        // Texture coordinates turned back into sheet pixels: on a sheet 256 wide, u = 0.03125
        // gives 8. Rounding removes the float error, so tests can compare exactly.
        const std::array<float, 4> source{std::round(a.uv.x * size.x), std::round(a.uv.y * size.y),
                                          std::round(c.uv.x * size.x), std::round(c.uv.y * size.y)};
        out.push_back({a.pos, c.pos, source, a.col, premultiplied});
      }
    }
  }
  return out;
}

// CreateContext makes the new context current only when there is none yet, so keep one HeadlessGui
// alive at a time; the calls below all act on the current context.
HeadlessGui::HeadlessGui(float width, float height) : context_(ImGui::CreateContext()) {
  ImGuiIO& io = ImGui::GetIO();
  // No settings file, so window positions cannot carry over from one run to the next.
  io.IniFilename = nullptr;
  io.DisplaySize = {width, height};
  io.DeltaTime = 1.0f / 60.0f;
  gui.fonts = ui::load_fonts(io);
  unsigned char* pixels = nullptr;
  int w = 0;
  int h = 0;
  // Called for its side effect: it builds the atlas, which NewFrame requires. The pixels are not
  // uploaded anywhere.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t{1}));
  ui::apply_style(ImGui::GetStyle());
  ui::set_item_log(&log_);
}

HeadlessGui::~HeadlessGui() {
  ui::set_item_log(nullptr);
  ImGui::DestroyContext(context_);
}

// Afterwards the item log and the draw data both describe this frame alone. A new character takes
// two calls to appear: the first finds it lacking, the second adds it before NewFrame, while the
// atlas may still change.
void HeadlessGui::frame(const std::function<void()>& draw) {
  log_.rects.clear();
  // As the window does between frames: characters drawn last frame that the atlas lacked join it.
  if (ui::refresh_glyphs()) {
    ++atlas_rebuilds;
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t{1}));
  }
  ImGui::NewFrame();
  draw();
  ImGui::Render();
}

void HeadlessGui::scroll_to_end(ImVec2 at, const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  for (int i = 0; i < 5; ++i) {
    // Set anew each time because ImGui clears the wheel at the end of a frame.
    io.MouseWheel = -100000.0f;
    frame(draw);
  }
  io.MouseWheel = 0.0f;
}

// An unknown name fails the test without stopping it, and the caller carries on with an empty
// rectangle.
ui::ItemRect HeadlessGui::rect(const std::string& name) const {
  const auto it = log_.rects.find(name);
  if (it == log_.rects.end()) {
    ADD_FAILURE() << "no widget marked " << name;
    return {};
  }
  return it->second;
}

std::vector<std::string> HeadlessGui::labels_broken_within(float width) const {
  constexpr std::string_view kText = "text:";
  const ImGuiIO& io = ImGui::GetIO();
  const ImFont* body = io.FontDefault != nullptr ? io.FontDefault : io.Fonts->Fonts[0];
  std::vector<std::string> broken;
  for (const auto& [name, r] : log_.rects) {
    if (!std::string_view(name).starts_with(kText)) continue;
    const std::string_view text = std::string_view(name).substr(kText.size());
    const float natural = body->CalcTextSizeA(body->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
    // Reports only text that would fit on one line yet stands taller than one and a half: with a
    // 20 pixel font, a height of 40 is reported and 20 is not.
    if (natural <= width && r.max.y - r.min.y > body->FontSize * 1.5f) broken.emplace_back(text);
  }
  return broken;
}

// Returns characters in drawing order. Blank glyphs produce no quad, so spaces are missing from
// the result: "a b" reads "ab".
std::string HeadlessGui::drawn_text(const std::string& name) const {
  // Every glyph of every font has its own place in the atlas: its top-left texture coordinate names it.
  std::map<std::pair<float, float>, const ImFontGlyph*> glyphs;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& g : font->Glyphs) {
      if (g.Visible) glyphs.emplace(std::pair{g.U0, g.V0}, &g);
    }
  }
  const ui::ItemRect area = rect(name);
  std::string text;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
    // A glyph is a quad of four vertices: top-left, top-right, bottom-right, bottom-left.
    for (int i = 0; i + 3 < v.Size; ++i) {
      const auto found = glyphs.find({v[i].uv.x, v[i].uv.y});
      if (found == glyphs.end()) continue;
      const ImFontGlyph& g = *found->second;
      // One matching corner could belong to another shape, so the other three must match too. On a
      // mismatch the scan moves on by a single vertex, since shapes between glyphs need not use
      // four.
      if (v[i + 1].uv.x != g.U1 || v[i + 1].uv.y != g.V0 || v[i + 2].uv.x != g.U1 || v[i + 2].uv.y != g.V1 ||
          v[i + 3].uv.x != g.U0 || v[i + 3].uv.y != g.V1) {
        continue;
      }
      const float x = (v[i].pos.x + v[i + 2].pos.x) * 0.5f;
      const float y = (v[i].pos.y + v[i + 2].pos.y) * 0.5f;
      if (x > area.min.x && x < area.max.x && y > area.min.y && y < area.max.y) text += utf8(g.Codepoint);
      i += 3;
    }
  }
  return text;
}

// Moving, pressing and releasing each get their own frame, because ImGui must see the pointer over
// the widget before the press, and a button by default acts on release. The pointer stays there
// afterwards.
void HeadlessGui::click(const std::string& name, const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  // Two frames to lay it out: a window is hidden in the frame it first appears.
  frame(draw);
  frame(draw);
  if (!has(name)) {
    ADD_FAILURE() << "no widget marked " << name << " to click";
    return;
  }
  io.MousePos = rect(name).centre();
  frame(draw);
  io.MouseDown[0] = true;
  frame(draw);
  io.MouseDown[0] = false;
  frame(draw);
}

void HeadlessGui::type(const std::string& name, const std::string& text, const std::function<void()>& draw) {
  // The click comes first to give the field the keyboard focus before the text is added.
  click(name, draw);
  ui::add_typed_text(text);
  frame(draw);
  frame(draw);
}

}  // namespace qm::test
