// Widgets that show sprites of the sheet.
#include "ui/widgets/atlas_sprite.hpp"

#include <algorithm>
#include <string>

#include "ui/gui_draw.hpp"
#include "ui/spritesheet_atlas.hpp"

namespace qm::ui {
namespace {

ImTextureID id_of(const TextureRef& texture) {
  return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture->native_handle()));
}

void show_tooltip(std::string_view tooltip) {
  if (!ImGui::IsItemHovered() || tooltip.empty()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(tooltip.data(), tooltip.data() + tooltip.size());
  ImGui::EndTooltip();
}

}  // namespace

void texture_image(Gui& gui, const TextureRef& texture, ImVec2 size) {
  gui.frame_textures.push_back(texture);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(size);
  premultiplied_image(ImGui::GetWindowDrawList(), id_of(texture), at, {at.x + size.x, at.y + size.y});
}

bool sprite_image(Gui& gui, const SpriteSheet& sheet, SpriteCache& cache, std::string_view key, uint32_t cx,
                  uint32_t cy, uint32_t w, uint32_t h) {
  const TextureRef texture = texture_for_atlas_region(gui, sheet, cache, key, cx, cy, w, h);
  if (!texture) return false;
  const float ratio = static_cast<float>(std::max<uint32_t>(w, 1)) / static_cast<float>(std::max<uint32_t>(h, 1));
  texture_image(gui, texture, {kSpriteImageHeight * ratio, kSpriteImageHeight});
  return true;
}

bool button_with_label(Gui& gui, const SpriteSheet& sheet, SpriteCache& cache, std::string_view key, uint32_t cx,
                       uint32_t cy, uint32_t w, uint32_t h, std::string_view label) {
  // Rows of one list often share a label ("Take"), so the key names the button. The label is drawn
  // by hand: ImGui would take a "##" in it for the start of an id and hide the rest.
  ImGui::PushID(key.data(), key.data() + key.size());
  ImGui::BeginGroup();
  if (sprite_image(gui, sheet, cache, key, cx, cy, w, h)) ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  const char* text_begin = label.data();
  const char* text_end = label.data() + label.size();
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 text = ImGui::CalcTextSize(text_begin, text_end, false);
  const bool clicked = ImGui::Button("##button", {text.x + 2.0f * padding.x, text.y + 2.0f * padding.y});
  const ImVec2 at = ImGui::GetItemRectMin();
  ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), {at.x + padding.x, at.y + padding.y},
                                      ImGui::GetColorU32(ImGuiCol_Text), text_begin, text_end);
  ImGui::EndGroup();
  ImGui::PopID();
  return clicked;
}

bool toggleable_sprite_button(Gui& gui, const SpriteSheet& sheet, SpriteCache& cache, std::string_view key,
                              float size, uint32_t cx, uint32_t cy, bool selected, std::string_view tooltip) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float side = std::max({size + 2.0f * style.FramePadding.x, size + 2.0f * style.FramePadding.y,
                               kMinInteractiveHeight});
  const std::string id(key);
  ImGui::PushID(id.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const TextureRef texture = texture_for_atlas_region(gui, sheet, cache, key, cx, cy, 1, 1);
  if (!texture) {
    // Keeps the layout of a drawn button, so nothing shifts while the sheet lacks the sprite.
    const bool clicked = ImGui::InvisibleButton("##placeholder", {size, size});
    show_tooltip(tooltip);
    ImGui::PopID();
    return clicked;
  }
  const bool clicked = ImGui::InvisibleButton("##button", {side, side});
  const ImGuiCol fill = selected               ? ImGuiCol_Header
                        : ImGui::IsItemActive()  ? ImGuiCol_ButtonActive
                        : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                 : ImGuiCol_Button;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(at, {at.x + side, at.y + side}, ImGui::GetColorU32(fill), style.FrameRounding);
  gui.frame_textures.push_back(texture);
  const float inset = (side - size) * 0.5f;
  premultiplied_image(list, id_of(texture), {at.x + inset, at.y + inset}, {at.x + inset + size, at.y + inset + size});
  show_tooltip(tooltip);
  ImGui::PopID();
  return clicked;
}

}  // namespace qm::ui
