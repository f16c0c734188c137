// The one GUI style and its fonts.
#include "ui/style.hpp"

#include <imgui_freetype.h>

#include <cstdio>

#include "ui/embedded_fonts.hpp"
#include "ui/gui_draw.hpp"

namespace qm::ui {
namespace {

// Latin with its accents (names like Mérose or Île-Boréale), punctuation such as the em dash, arrows.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2026, 0x2026, 0};

ImFont* add_font(ImGuiIO& io, std::span<const unsigned char> ttf, float size, const char* name = "") {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are compiled into the program
  config.OversampleH = 1;
  config.OversampleV = 1;
  std::snprintf(config.Name, sizeof config.Name, "%s", name);
  return io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()), static_cast<int>(ttf.size()), size,
                                        &config, kGlyphRanges);
}

}  // namespace

Fonts load_fonts(ImGuiIO& io) {
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  Fonts fonts;
  fonts.body = add_font(io, embedded::dejavu_sans_ttf(), kBodySize);
  fonts.small = add_font(io, embedded::dejavu_sans_ttf(), kSmallSize);
  fonts.heading = add_font(io, embedded::dejavu_sans_ttf(), kHeadingSize);
  fonts.monospace = add_font(io, embedded::dejavu_sans_mono_ttf(), kMonospaceSize);
  fonts.title = add_font(io, embedded::dejavu_sans_ttf(), kTitleSize);
  fonts.world = add_font(io, embedded::dejavu_sans_ttf(), kWorldTextSize, kWorldFontName);
  io.FontDefault = fonts.body;
  return fonts;
}

ImVec4 from_premultiplied(int r, int g, int b, int a) {
  if (a == 0) return {0, 0, 0, 0};
  const float alpha = static_cast<float>(a) / 255.0f;
  auto channel = [&](int c) { return std::min(1.0f, static_cast<float>(c) / 255.0f / alpha); };
  return {channel(r), channel(g), channel(b), alpha};
}

ImVec4 window_fill() { return from_premultiplied(44, 44, 44, 255); }

void apply_style(ImGuiStyle& style) {
  ImGui::StyleColorsDark(&style);
  style.ItemSpacing = {8.0f, 6.0f};
  style.FramePadding = {8.0f, 4.0f};
  style.WindowRounding = 2.0f;
  style.WindowBorderSize = 1.0f;
  ImVec4* c = style.Colors;
  const ImVec4 selection = from_premultiplied(94, 94, 94, 255);
  c[ImGuiCol_Header] = selection;
  c[ImGuiCol_HeaderActive] = selection;
  c[ImGuiCol_TextSelectedBg] = selection;
  c[ImGuiCol_NavHighlight] = from_premultiplied(235, 235, 235, 255);
  c[ImGuiCol_WindowBg] = window_fill();
  c[ImGuiCol_PopupBg] = window_fill();
  c[ImGuiCol_ChildBg] = {0, 0, 0, 0};
}

bool begin_styled_window(const char* name, ImVec4 fill, ImVec2 padding, float rounding, ImGuiWindowFlags flags) {
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool shown = ImGui::Begin(name, nullptr, flags);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  return shown;
}

}  // namespace qm::ui
