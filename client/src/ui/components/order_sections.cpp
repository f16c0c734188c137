// The tool flyout's zones and orders sections.
#include "ui/components/order_sections.hpp"

#include <imgui.h>

#include <optional>
#include <string>
#include <variant>

#include "state/tools.hpp"
#include "ui/components/toolbar.hpp"

namespace qm::ui::order_sections {
namespace {

bool tool_button(PanelContext& c, std::string_view key, uint32_t cx, uint32_t cy, bool selected,
                 std::string_view hover) {
  return toolbar::tool_btn(c.sheet, key, cx, cy, selected, hover);
}

// Tests the item submitted last, so it must be called before another widget follows. The end
// pointer is passed because a string_view need not be null-terminated.
void hover_text(std::string_view text) {
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

void heading(const char* text, std::string_view mark) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
  ImGui::TextUnformatted(text);
  mark_item(mark);
}

// "Cancel" under each section; the id suffix keeps the two apart should both ever share a window.
bool cancel_button(const char* id, std::string_view hover, std::string_view mark) {
  // The answer is kept so that the mark and the tooltip are still attached to the button before
  // returning.
  const bool clicked = ImGui::Button(id);
  mark_item(mark);
  hover_text(hover);
  return clicked;
}

}  // namespace

bool zone_button_selected(const GameState& game, ZoneType type) {
  // While no zone tool is armed no button lights up, whatever type the tools hold.
  return zone_tool_armed(game.interaction().tools.mode()) && game.interaction().tools.zone_type() == type;
}

bool order_button_selected(const GameState& game, DesignationKind kind) {
  return armed_designation(game.interaction().tools.mode()) == kind;
}

void draw_zones(PanelContext& c) {
  const GameState& game = c.game;
  heading("Zones", "zones.heading");
  bool first = true;
  // The click is remembered and sent after the loop, so the whole row is drawn from the same state
  // of the tools.
  std::optional<ZoneType> picked;
  for (const ZoneTool& tool : kZoneTools) {
    if (!first) ImGui::SameLine();
    first = false;
    if (tool_button(c, tool.mark, tool.cell_x, tool.cell_y, zone_button_selected(game, tool.type), tool.hover))
      picked = tool.type;
    mark_item(tool.mark);
  }
  if (picked) c.ask.arm_zone(*picked);
  const bool armed = zone_tool_armed(game.interaction().tools.mode());
  if (armed && game.interaction().tools.zone_type() == ZoneType::Forestry) {
    // The checkbox flips this local copy; the tools change through the request alone, and the next
    // frame reads their state again.
    bool replant = game.interaction().tools.replant_trees();
    if (ImGui::Checkbox(std::string(kReplantLabel).c_str(), &replant)) c.ask.set_replant_trees(replant);
    mark_item("zones.replant");
    hover_text(kReplantHover);
  }
  // The order of the test matters: cancel_button also draws the button, so it must not be reached
  // while no zone tool is armed.
  if (armed && cancel_button("Cancel##zones", kZoneCancelHover, "zones.cancel")) c.ask.disarm();
}

void draw_orders(PanelContext& c) {
  const GameState& game = c.game;
  heading("Orders", "orders.heading");
  bool first = true;
  std::optional<DesignationKind> picked;
  // Built like the zones row: SameLine precedes each button but the first, and the pick is sent
  // once the row is complete.
  for (const DesignationTool& tool : kDesignationTools) {
    if (!first) ImGui::SameLine();
    first = false;
    if (tool_button(c, tool.mark, tool.cell_x, tool.cell_y, order_button_selected(game, tool.kind), tool.hover))
      picked = tool.kind;
    mark_item(tool.mark);
  }
  if (picked) c.ask.arm_designation(*picked);
  // As with the zones, the armed test comes first and decides whether the button is drawn at all.
  if (bulk_tool_armed(game.interaction().tools.mode()) &&
      cancel_button("Cancel##orders", kOrderCancelHover, "orders.cancel"))
    c.ask.disarm();
}

}  // namespace qm::ui::order_sections
