// What the info panel shows of workshops and colonists' work: recipe rows with their item icons, the
// pickup radius buttons, the work preferences and skills grids.
#pragma once

#include <cstdint>
#include <string>

#include "network.hpp"
#include "shared/messages.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::recipe {

// The item's icon, 24 points high; nothing for a region the sheet cannot give.
void show_item_icon(PanelContext& context, const RecipeItemLine& line);

// One row: inputs, "->", outputs.
void item_row(PanelContext& context, const RecipeInfo& recipe);

// "[-] Decrease" and "[+] Increase", which ask the server for a radius within 0..50.
void pickup_radius_buttons(uint32_t radius, const Network& network, const std::string& workshop_id);

// The seven work kinds against levels 0..5; a click sends the whole map with one kind changed.
void work_preferences_grid(const WorkPreferences& preferences, const Network& network, const std::string& entity_id);

// The seven work kinds with "Level {}".
void skills_grid(const Skills& skills);

}  // namespace qm::ui::recipe
