// Widgets that show sprites of the sheet.
#include "ui/widgets/atlas_sprite.hpp"

#include <algorithm>
#include <string>

namespace qm::ui {
namespace {

// Asks about the last item, so it must follow the item it explains before another one is added. An
// empty text opens no box.
void show_tooltip(std::string_view tooltip) {
  if (!ImGui::IsItemHovered() || tooltip.empty()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(tooltip.data(), tooltip.data() + tooltip.size());
  ImGui::EndTooltip();
}

}  // namespace

// The cursor is read first because Dummy moves it on. Dummy gives the image its place in the
// layout, and the drawing itself adds no item.
void region_image(const SheetRegion& region, ImVec2 size) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(size);
  draw_region(ImGui::GetWindowDrawList(), region, at, {at.x + size.x, at.y + size.y});
}

bool sprite_image(const SpriteSheet& sheet, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h) {
  const std::optional<SheetRegion> region = sheet_region(sheet, cx, cy, w, h);
  if (!region) return false;
  // A region of 2 by 1 cells gives ratio 2 and 48 x 24 points, one of 1 by 2 gives 12 x 24. The
  // lower bound on h also keeps the divisor off zero.
  const float ratio = static_cast<float>(std::max<uint32_t>(w, 1)) / static_cast<float>(std::max<uint32_t>(h, 1));
  region_image(*region, {kSpriteImageHeight * ratio, kSpriteImageHeight});
  return true;
}

bool button_with_label(const SpriteSheet& sheet, std::string_view id, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h,
                       std::string_view label) {
  // Rows of one list often share a label ("Take"), so the id names the button. The label is drawn
  // by hand: ImGui would take a "##" in it for the start of an id and hide the rest.
  ImGui::PushID(id.data(), id.data() + id.size());
  // The group makes sprite and button one item, so a caller's SameLine or hover test after the
  // call covers both.
  ImGui::BeginGroup();
  // Only after a drawn sprite: otherwise SameLine would pull the button up beside whatever the
  // caller drew before.
  if (sprite_image(sheet, cx, cy, w, h)) ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  const char* text_begin = label.data();
  const char* text_end = label.data() + label.size();
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  // False measures the text from "##" on as well, so the button is wide enough for all that is
  // drawn on it.
  const ImVec2 text = ImGui::CalcTextSize(text_begin, text_end, false);
  const bool clicked = ImGui::Button("##button", {text.x + 2.0f * padding.x, text.y + 2.0f * padding.y});
  // The last item is still the button here. The text goes to the draw list after the button's fill
  // and so lies on top of it.
  const ImVec2 at = ImGui::GetItemRectMin();
  ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), {at.x + padding.x, at.y + padding.y},
                                      ImGui::GetColorU32(ImGuiCol_Text), text_begin, text_end);
  ImGui::EndGroup();
  ImGui::PopID();
  return clicked;
}

bool toggleable_sprite_button(const SpriteSheet& sheet, std::string_view id, float size, uint32_t cx, uint32_t cy,
                              bool selected, std::string_view tooltip) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The larger padding decides, so the button stays square: size 24 with padding 4 x 3 gives 32,
  // unless kMinInteractiveHeight is more.
  const float side = std::max({size + 2.0f * style.FramePadding.x, size + 2.0f * style.FramePadding.y,
                               kMinInteractiveHeight});
  // Both ways out below must pop this id, or ImGui's id stack is left unbalanced.
  ImGui::PushID(id.data(), id.data() + id.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::optional<SheetRegion> region = sheet_region(sheet, cx, cy, 1, 1);
  if (!region) {
    // Keeps the layout of a drawn button, so nothing shifts while the sheet lacks the sprite.
    const bool clicked = ImGui::InvisibleButton("##placeholder", {size, size});
    show_tooltip(tooltip);
    ImGui::PopID();
    return clicked;
  }
  const bool clicked = ImGui::InvisibleButton("##button", {side, side});
  // Selected wins over the pointer's states, so a selected button keeps its colour under the
  // pointer. Active is asked before hovered because a pressed button is usually hovered too.
  const ImGuiCol fill = selected               ? ImGuiCol_Header
                        : ImGui::IsItemActive()  ? ImGuiCol_ButtonActive
                        : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                 : ImGuiCol_Button;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(at, {at.x + side, at.y + side}, ImGui::GetColorU32(fill), style.FrameRounding);
  // Centres the sprite: a side of 32 and a size of 24 leave 4 points at each edge.
  const float inset = (side - size) * 0.5f;
  draw_region(list, *region, {at.x + inset, at.y + inset}, {at.x + inset + size, at.y + inset + size});
  // Drawing to the list added no item, so the tooltip still belongs to the button.
  show_tooltip(tooltip);
  ImGui::PopID();
  return clicked;
}

}  // namespace qm::ui
