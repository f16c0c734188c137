// A workshop's recipes in the info panel: each recipe's row of item icons and counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "shared/messages.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::recipe {

// One row: inputs, "->", outputs.
void item_row(PanelContext& context, const RecipeInfo& recipe);

// "×{}".
std::string count_label(uint32_t count);

// The icon of the `index`th input (or output) line.
struct RowIcon {
  bool output = false;
  size_t index = 0;
  bool operator==(const RowIcon&) const = default;
};
// A row's parts left to right: icons and labels.
using RowPart = std::variant<RowIcon, std::string>;
std::vector<RowPart> row_parts(const RecipeInfo& recipe);

}  // namespace qm::ui::recipe
