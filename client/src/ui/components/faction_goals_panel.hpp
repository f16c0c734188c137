// The faction goals window (debug): the player's faction's planner goals, to list, add and remove.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shared/components.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::faction_goals_panel {

// The goal templates the planner knows, in the order the template combo offers them.
inline constexpr std::array<std::string_view, 4> kTemplates{"FoodStockpile", "LogReserve", "WorkbenchInfrastructure",
                                                            "PlankReserve"};

// The notice when Add is pressed with no area to attach the goal to.
inline constexpr std::string_view kNoAreaNotice = "No active area \u2014 open your map or spectate one (V).";

// "{def_id} @ {short area id}".
std::string row_label(const FactionGoal& goal);

// The notices a click leaves in the status line until the server answers: the add names the area in
// full (it is the one shown above the button), the remove as its row does.
std::string added_notice(std::string_view def_id, std::string_view area_id);
std::string removed_notice(const FactionGoal& goal);

// A template index a stale or hostile state may have left anywhere, brought within kTemplates.
size_t clamped_template(size_t index);

// Asks the server for the goals once each time the window opens (whether or not the debug tools
// are on to show it), never once a frame. Shown only while the debug tools are on.
// The window's list is asked for once per opening: `own` remembers it was, until the window closes.
Requests fetch_once_open(GoalsPanelState& own, bool open);

// `own` is the window's own: its template, its note, whether its list was asked for.
void draw(PanelContext& context, GoalsPanelState& own);

}  // namespace qm::ui::faction_goals_panel
