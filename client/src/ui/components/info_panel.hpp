// The selected entity's window: what it is, how it is doing, and what can be done with it.
#pragma once

#include <vector>

#include "ui/components/entity_summary.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::info_panel {

inline constexpr float kWidth = 220.0f;

// Headings in the weak colour, each but the first 6 points below what precedes it; lines as labels.
void draw_summary_entries(const std::vector<SummaryEntry>& entries);

// `own` is the panel's own: its tab, and whether the portal picker shows. Both belong to the selection.
void draw(PanelContext& context, InfoPanelState& own);

}  // namespace qm::ui::info_panel
