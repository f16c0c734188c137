// Workshops' recipes and colonists' work in the info panel.
#include "ui/components/recipe.hpp"

namespace qm::ui::recipe {

void show_item_icon(PanelContext&, const RecipeItemLine&) {}
void item_row(PanelContext&, const RecipeInfo&) {}
void pickup_radius_buttons(uint32_t, const Network&, const std::string&) {}
void work_preferences_grid(const WorkPreferences&, const Network&, const std::string&) {}
void skills_grid(const Skills&) {}

}  // namespace qm::ui::recipe
