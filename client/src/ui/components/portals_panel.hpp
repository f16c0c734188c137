// The selected portal's block at the end of the info panel's Info tab: its link, the offers made to
// it, and the requests that negotiate a link with another player's portal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/components/panel_context.hpp"

namespace qm::ui::portals_panel {

// The tallest the picker's list grows before it scrolls.
inline constexpr float kPickerMaxHeight = 150.0f;

// Portal ids are long and alike past their start: the first 8 characters tell them apart for a
// player, and are never cut inside a character.
std::string short_portal_id(std::string_view id);

// A teleporter that leads nowhere is no link: the server leaves one behind when a link breaks.
bool is_linked(const SerializedEntity& e);

// The lines under the heading: the link and this side's state, the offer on its way, or neither.
std::vector<std::string> status_lines(const SerializedEntity& e);

// "N incoming offer(s)", when anyone offers a link to this portal.
std::optional<std::string> incoming_count_line(const SerializedEntity& e);

// One portal of the picker's list, with its status after the place.
std::string row_label(const PortalSummary& row);

// Only a free portal can be offered a link; the others show why not.
bool row_enabled(PortalStatus status);

// One incoming offer: who offers it from which portal.
std::string offer_label(const PortalOfferRef& offer);

// `e` is the info panel's copy of the selected entity for this frame.
// `picker_open`, whether the list of portals to offer a link to shows, is the info panel's, whose
// part this is.
void draw(PanelContext& context, const SerializedEntity& e, bool& picker_open);

}  // namespace qm::ui::portals_panel
