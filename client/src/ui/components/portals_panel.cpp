// The selected portal's block of the info panel.
#include "ui/components/portals_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/text.hpp"
#include "ui/widgets/destroying_button.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::portals_panel {
namespace {

constexpr size_t kShortIdCharacters = 8;

// The other portals, one button each. Only the rows in view are laid out: a world may hold
// thousands of portals. A click is only remembered here and acted on after the list, so every row of
// this frame is drawn from the list as it was when the frame began.
std::optional<size_t> portal_rows(const std::vector<PortalSummary>& rows) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float pitch = ImGui::GetFrameHeight() + style.ItemSpacing.y;
  const float content = static_cast<float>(rows.size()) * pitch - style.ItemSpacing.y;
  std::optional<size_t> chosen;
  if (ImGui::BeginChild("portal_list", {0.0f, std::min(content, kPickerMaxHeight)}, false)) {
    ImGuiListClipper clipper;
    clipper.Begin(clipper_count(rows.size()), pitch);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const size_t index = static_cast<size_t>(i);
        const PortalSummary& row = rows[index];
        const bool enabled = row_enabled(row.status);
        // Rows may show equal text, and a bad list may repeat an id: the position keeps them apart.
        ImGui::PushID(i);
        if (!enabled) ImGui::BeginDisabled();
        const bool clicked = text_button(one_line(row_label(row)), ImGui::GetContentRegionAvail().x);
        if (!enabled) ImGui::EndDisabled();
        mark_item("portal.row:{}", row.portal_id);
        ImGui::PopID();
        if (clicked && enabled) chosen = index;
      }
    }
  }
  ImGui::EndChild();
  mark_item("portal.list");
  return chosen;
}

void picker(PanelContext& context, const std::string& id, bool& picker_open) {
  const GameState& game = context.game;
  if (marked_button(picker_open ? "Close picker" : "Offer connection...", "portal.picker")) {
    picker_open = !picker_open;
    // A list already at hand is shown as it is; "Refresh list" asks again.
    if (picker_open && !game.world().portals) context.orders.send(msg::ListAvailablePortals{});
  }
  if (!picker_open) return;
  if (!game.world().portals) {
    // No answer comes on a lost connection: the list is asked for again once the player is back.
    label(context.loss ? kNotLoaded : "Loading...");
    mark_item("portal.loading");
    return;
  }
  std::optional<std::string> offer_to;
  if (game.world().portals->empty()) {
    label("No other portals found.");
    mark_item("portal.none");
  } else if (const std::optional<size_t> chosen = portal_rows(*game.world().portals)) {
    offer_to = (*game.world().portals)[*chosen].portal_id;
  }
  // The list shown stays until the answer replaces it.
  if (marked_button("Refresh list", "portal.refresh")) context.orders.send(msg::ListAvailablePortals{});
  if (offer_to) {
    context.orders.send(msg::OfferPortalLink{id, std::move(*offer_to)});
    context.ask.offer_sent();
  }
}

void incoming_offers(PanelContext& context, const std::vector<PortalOfferRef>& offers, const std::string& id) {
  space(4.0f);
  weak_label("Incoming offers");
  const ImGuiStyle& style = ImGui::GetStyle();
  // The text gives way to the buttons, so a long player id never pushes them out of the window.
  const float buttons = ImGui::CalcTextSize("Accept").x + ImGui::CalcTextSize("Reject").x +
                        4.0f * style.FramePadding.x + 2.0f * style.ItemSpacing.x;
  ImGuiListClipper clipper;
  clipper.Begin(clipper_count(offers.size()), ImGui::GetTextLineHeightWithSpacing());
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const PortalOfferRef& offer = offers[static_cast<size_t>(i)];
      ImGui::PushID(i);
      label(fitted(one_line(offer_label(offer)), std::max(0.0f, ImGui::GetContentRegionAvail().x - buttons)));
      ImGui::SameLine();
      if (marked_small_button("Accept", "portal.accept:" + offer.portal_id)) {
        context.orders.send(msg::AcceptPortalLink{id, offer.portal_id});
      }
      ImGui::SameLine();
      if (marked_small_button("Reject", "portal.reject:" + offer.portal_id)) {
        context.orders.send(msg::RejectPortalLink{id, offer.portal_id});
      }
      ImGui::PopID();
    }
  }
}

}  // namespace

std::string short_portal_id(std::string_view id) {
  std::string out(id);
  cut_to_characters(out, kShortIdCharacters);
  return out;
}

bool is_linked(const SerializedEntity& e) { return e.teleporter && !e.teleporter->to_area.empty(); }

std::vector<std::string> status_lines(const SerializedEntity& e) {
  if (is_linked(e)) {
    const bool open = e.portal_link && e.portal_link->is_open;
    return {fmt::format("Status: {}", e.teleporter->label), fmt::format("This side: {}", open ? "Open" : "Closed")};
  }
  if (e.pending_portal_offers && e.pending_portal_offers->outgoing) {
    const PortalOfferRef& to = *e.pending_portal_offers->outgoing;
    return {fmt::format("Offer pending to {} ({})", short_portal_id(to.portal_id), to.player_id)};
  }
  return {"Status: Unlinked"};
}

std::optional<std::string> incoming_count_line(const SerializedEntity& e) {
  if (!e.pending_portal_offers || e.pending_portal_offers->incoming.empty()) return std::nullopt;
  return fmt::format("{} incoming offer(s)", e.pending_portal_offers->incoming.size());
}

std::string row_label(const PortalSummary& row) {
  const char* suffix = "";
  switch (row.status) {
    case PortalStatus::Free: break;
    case PortalStatus::Linked: suffix = " [linked]"; break;
    case PortalStatus::PendingIncomingFromMe: suffix = " [offer sent]"; break;
    case PortalStatus::PendingOutgoingToMe: suffix = " [wants you]"; break;
  }
  return fmt::format("{} \u2014 {} @ ({},{}){}", row.owner_player_id, row.area_display_name, row.x, row.y, suffix);
}

bool row_enabled(PortalStatus status) { return status == PortalStatus::Free; }

std::string offer_label(const PortalOfferRef& offer) {
  return fmt::format("From {} ({})", short_portal_id(offer.portal_id), offer.player_id);
}

namespace {

void block(PanelContext& context, const SerializedEntity& e, bool& picker_open) {
  ImGui::Separator();
  weak_label("Portal");
  const std::vector<std::string> lines = status_lines(e);
  for (size_t i = 0; i < lines.size(); ++i) {
    label(lines[i]);
    mark_item(i == 0 ? "portal.status" : "portal.this_side");
  }
  if (const std::optional<std::string> count = incoming_count_line(e)) {
    weak_label(*count);
    mark_item("portal.incoming_count");
  }

  if (!e.owner_id || *e.owner_id != context.game.world().my_player_id) return;
  Orders& orders = context.orders;
  const std::string& id = e.id;
  if (is_linked(e)) {
    const bool open = e.portal_link->is_open;
    if (marked_button(open ? "Close" : "Open", open ? "portal.close" : "portal.open")) {
      orders.send(msg::SetPortalOpen{id, !open});
    }
    ImGui::SameLine();
    if (destroying_button("Disconnect", "portal.disconnect")) orders.send(msg::BreakPortalLink{id});
  } else if (e.pending_portal_offers && e.pending_portal_offers->outgoing) {
    if (destroying_button("Cancel offer", "portal.cancel_offer")) orders.send(msg::CancelPortalOffer{id});
  } else {
    picker(context, id, picker_open);
  }
  if (e.pending_portal_offers && !e.pending_portal_offers->incoming.empty()) {
    incoming_offers(context, e.pending_portal_offers->incoming, id);
  }
}

}  // namespace

void draw(PanelContext& context, const SerializedEntity& e, bool& picker_open) {
  if (!e.portal_link) return;
  // "Open", "Close" and the like may stand elsewhere in the panel too.
  ImGui::PushID("portal");
  block(context, e, picker_open);
  ImGui::PopID();
}

}  // namespace qm::ui::portals_panel
