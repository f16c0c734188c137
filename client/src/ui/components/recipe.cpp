// A workshop's recipes in the info panel.
#include "ui/components/recipe.hpp"

#include <imgui.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "shared/components.hpp"
#include "ui/widgets/atlas_sprite.hpp"

namespace qm::ui::recipe {
namespace {

bool item_icon(PanelContext& context, const RecipeItemLine& line) {
  return sprite_image(context.sheet, line.sprite_x, line.sprite_y, line.render_w, line.render_h);
}

void append_lines(std::vector<RowPart>& parts, const std::vector<RecipeItemLine>& lines, bool output) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) parts.emplace_back(std::string("+"));
    parts.emplace_back(RowIcon{output, i});
    parts.emplace_back(count_label(lines[i].count));
  }
}

}  // namespace

std::string count_label(uint32_t count) { return fmt::format("\u00d7{}", count); }

std::vector<RowPart> row_parts(const RecipeInfo& recipe) {
  std::vector<RowPart> parts;
  append_lines(parts, recipe.inputs, false);
  parts.emplace_back(std::string("->"));
  append_lines(parts, recipe.outputs, true);
  return parts;
}

void item_row(PanelContext& context, const RecipeInfo& recipe) {
  // Labels are centred on the icons' height, so each part is placed at the row's top plus its own
  // offset; the group then leaves the cursor below the tallest part.
  const float row_height = std::max(kSpriteImageHeight, ImGui::GetTextLineHeight());
  const float label_offset = (row_height - ImGui::GetTextLineHeight()) * 0.5f;
  ImGui::BeginGroup();
  const float top = ImGui::GetCursorPosY();
  bool placed = false;  // a same-line call before anything is placed would join the widget above
  for (const RowPart& part : row_parts(recipe)) {
    const auto* icon = std::get_if<RowIcon>(&part);
    const float offset = icon ? 0.0f : label_offset;
    if (placed) ImGui::SameLine();
    ImGui::SetCursorPosY(top + offset);
    if (icon) {
      const RecipeItemLine& line = (icon->output ? recipe.outputs : recipe.inputs)[icon->index];
      // Nothing laid out leaves the same-line position as it was: the next part takes this one's place.
      if (!item_icon(context, line)) continue;
    } else {
      const std::string& label = std::get<std::string>(part);
      ImGui::TextUnformatted(label.data(), label.data() + label.size());
    }
    placed = true;
  }
  ImGui::EndGroup();
  mark_item("recipe.row:{}", recipe.id);
}

}  // namespace qm::ui::recipe
