// The tool flyout's zones and orders sections.
#include "ui/components/order_sections.hpp"

#include <imgui.h>

#include <string>
#include <variant>

#include "input/order_tools.hpp"
#include "ui/components/toolbar.hpp"

namespace qm::ui::order_sections {
namespace {

constexpr ZoneButton kZoneButtons[] = {
    {"fly:zone:harvest", 1, 30, ZoneType::Harvest, "Harvest zone"},
    {"fly:zone:haul", 2, 30, ZoneType::Haul, "Haul zone"},
    {"fly:zone:stockpile", 0, 30, ZoneType::Stockpile, "Stockpile zone"},
    {"fly:zone:forestry", 2, 31, ZoneType::Forestry, "Forestry zone (chop + haul; optional replant)"},
};

constexpr OrderButton kOrderButtons[] = {
    {"fly:order:harvest", 3, 31, "Harvest", "Drag rectangle to designate plants"},
    {"fly:order:haul", 1, 31, "Haul", "Drag rectangle to designate ground haulables"},
    {"fly:order:chop", 2, 31, "Chop", "Drag rectangle to mark trees to chop"},
    {"fly:order:mine", 4, 31, "Mine", "Drag rectangle to mark rocks to mine"},
};

bool tool_button(PanelContext& c, std::string_view key, uint32_t cx, uint32_t cy, bool selected,
                 std::string_view hover) {
  return toolbar::tool_btn(c.sheet, key, cx, cy, selected, hover);
}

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
  const bool clicked = ImGui::Button(id);
  mark_item(mark);
  hover_text(hover);
  return clicked;
}

bool zone_tool_armed(const GameState& game) {
  return std::holds_alternative<mode::ZoneArmed>(game.input_mode) ||
         std::holds_alternative<mode::ZoneDrag>(game.input_mode);
}

}  // namespace

std::span<const ZoneButton> zone_buttons() { return kZoneButtons; }
std::span<const OrderButton> order_buttons() { return kOrderButtons; }

bool zone_button_selected(const GameState& game, ZoneType type) {
  return zone_tool_armed(game) && game.zone_type == type;
}

bool order_button_selected(const GameState& game, std::string_view kind) {
  if (const auto* armed = std::get_if<mode::BulkDesignate>(&game.input_mode)) return armed->kind == kind;
  if (const auto* drag = std::get_if<mode::BulkDrag>(&game.input_mode)) return drag->kind == kind;
  return false;
}

void draw_zones(PanelContext& c) {
  GameState& game = c.game;
  heading("Zones", "zones.heading");
  bool first = true;
  for (const ZoneButton& b : kZoneButtons) {
    if (!first) ImGui::SameLine();
    first = false;
    // Each button sees what the buttons before it did this frame.
    const bool clicked = tool_button(c, b.key, b.cell_x, b.cell_y, zone_button_selected(game, b.type), b.hover);
    mark_item(b.key);
    if (clicked) try_arm_zone_placement(game, b.type);
  }
  if (zone_tool_armed(game) && game.zone_type == ZoneType::Forestry) {
    ImGui::Checkbox(std::string(kReplantLabel).c_str(), &game.replant_trees);
    mark_item("zones.replant");
    hover_text(kReplantHover);
  }
  if (zone_tool_armed(game) && cancel_button("Cancel##zones", kZoneCancelHover, "zones.cancel")) {
    game.input_mode = mode::Normal{};
    game.drag_rect.reset();
    game.replant_trees = false;
  }
}

void draw_orders(PanelContext& c) {
  GameState& game = c.game;
  heading("Orders", "orders.heading");
  bool first = true;
  for (const OrderButton& b : kOrderButtons) {
    if (!first) ImGui::SameLine();
    first = false;
    const bool clicked = tool_button(c, b.key, b.cell_x, b.cell_y, order_button_selected(game, b.kind), b.hover);
    mark_item(b.key);
    if (clicked) try_bulk_designate_tool(game, b.kind);
  }
  const bool armed = std::holds_alternative<mode::BulkDesignate>(game.input_mode) ||
                     std::holds_alternative<mode::BulkDrag>(game.input_mode);
  if (armed && cancel_button("Cancel##orders", kOrderCancelHover, "orders.cancel")) {
    game.input_mode = mode::Normal{};
    game.drag_rect.reset();
  }
}

}  // namespace qm::ui::order_sections
