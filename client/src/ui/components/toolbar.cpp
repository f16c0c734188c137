// The toolbar: its table of buttons, laid out as two groups at opposite ends of the column.
#include "ui/components/toolbar.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/key_bindings.hpp"
#include "ui/components/hud.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/style.hpp"
#include "ui/widgets/atlas_sprite.hpp"

namespace qm::ui::toolbar {
namespace {

constexpr ImU32 kFill = IM_COL32(49, 49, 49, 255);
const ImVec2 kMargin{6.0f, 8.0f};  // left and right, top and bottom
// Serves twice: as ImGui's item spacing for the upper group and as the step between the rows that
// draw places by hand in the lower group.
const ImVec2 kSpacing{6.0f, 4.0f};

// One entry of the button tables. The texts are views and must outlive the tables; the behaviour
// is held in plain function pointers, so the lambdas in the tables cannot capture anything and get
// the game state or the Asks passed in.
struct Button {
  std::string_view key;
  uint32_t cx = 0;
  uint32_t cy = 0;
  std::string_view label;
  std::string_view hover;
  // Consulted for the lower group only; draw shows the upper buttons without asking.
  bool (*shown)(const GameState&) = nullptr;
  bool (*selected)(const GameState&) = nullptr;
  // Called by draw after all rows are drawn, not from inside button().
  void (*click)(Asks&) = nullptr;
};
// The line between the Save button and the display toggles.
struct Gap {
  float height = 0.0f;
};
using Row = std::variant<Button, Gap>;

// These strings own the hover texts that the tables only view. They must stay above kUpper and
// kLower: namespace-scope objects in one source file are initialised in order of definition, and a
// view taken earlier would look at a string not yet built.
const std::string kBuildHover = with_key("Build", Command::BuildList);
const std::string kPlantHover = with_key("Plant", Command::PlantList);
const std::string kGoalsHover = with_key("Faction goals", Command::GoalsWindow);
const std::string kAreasHover = with_key("Spectate areas", Command::AreasWindow);
const std::string kMapHover = with_key("The whole area at a glance", Command::OverviewWindow);
const std::string kMessagesHover = with_key("Server errors and connection ends", Command::MessagesWindow);

const WindowLayout& layout(const GameState& game) { return game.panels().layout; }
// always, never and nothing fill table slots that need no decision, so that draw can call through
// the pointers without testing for null.
bool always(const GameState&) { return true; }
bool never(const GameState&) { return false; }
bool debug_tools(const GameState& game) { return layout(game).debug_tools; }
void nothing(Asks&) {}

// Runs from the top down. The four compare the same flyout value with their own section, so at
// most one of them is lit at a time.
const std::array<Button, 4> kUpper{{
    {"tb:zones", 0, 30, "Zones", "Zones \u2014 rectangular (harvest / haul / stockpile / forestry)", always,
     [](const GameState& g) { return layout(g).flyout == OpenPanel::Zones; },
     [](Asks& ask) { ask.toggle_flyout(OpenPanel::Zones); }},
    {"tb:orders", 4, 31, "Orders", "Orders \u2014 designate (harvest / haul / chop / mine)", always,
     [](const GameState& g) { return layout(g).flyout == OpenPanel::Orders; },
     [](Asks& ask) { ask.toggle_flyout(OpenPanel::Orders); }},
    {"tb:build", 1, 31, "Build", kBuildHover, always,
     [](const GameState& g) { return layout(g).flyout == OpenPanel::BuildList; },
     [](Asks& ask) { ask.toggle_flyout(OpenPanel::BuildList); }},
    {"tb:plant", 1, 30, "Plant", kPlantHover, always,
     [](const GameState& g) { return layout(g).flyout == OpenPanel::PlantList; },
     [](Asks& ask) { ask.toggle_flyout(OpenPanel::PlantList); }},
}};

// Bottom-up: the first row is the lowest.
const std::array<Row, 11> kLower{{
    Button{"tb:goals", 4, 31, "Goals", kGoalsHover, debug_tools, [](const GameState& g) { return layout(g).goals; },
           [](Asks& ask) { ask.toggle_faction_goals(); }},
    Button{"tb:areas", 2, 31, "Areas", kAreasHover, debug_tools, [](const GameState& g) { return layout(g).areas; },
           [](Asks& ask) { ask.toggle_areas_window(); }},
    Button{"tb:debug", 2, 31, "Debug", "Debug tools (spectate / goals / spawn)", always,
           [](const GameState& g) { return layout(g).debug_tools; }, [](Asks& ask) { ask.toggle_debug_tools(); }},
    Button{"tb:save", 0, 30, "Save", "Save world", [](const GameState& g) { return !g.panels().save_pending; }, never,
           [](Asks& ask) { ask.save_world(); }},
    // Until the server answers, a second save would only queue behind the first.
    Button{"tb:save", 0, 30, "Saving...", "Saving...", [](const GameState& g) { return g.panels().save_pending; },
           always, nothing},
    Button{"tb:messages", 1, 29, "Messages", kMessagesHover, always,
           [](const GameState& g) { return layout(g).messages; }, [](Asks& ask) { ask.toggle_messages(); }},
    Gap{6.0f},
    Button{"tb:stockpile", 0, 30, "Stockpile", "Stockpile counts", always,
           [](const GameState& g) { return layout(g).stockpile; }, [](Asks& ask) { ask.toggle_stockpile(); }},
    Button{"tb:list", 3, 31, "Population", "Population list", always,
           [](const GameState& g) { return layout(g).population; }, [](Asks& ask) { ask.toggle_population(); }},
    Button{"tb:overlays", 2, 30, "Overlays", "Zone overlays", always,
           [](const GameState& g) { return layout(g).zone_overlays; }, [](Asks& ask) { ask.toggle_zone_overlays(); }},
    // A piece of sea: the sheet has no map of its own.
    Button{"tb:map", 1, 2, "Map", kMapHover, always, [](const GameState& g) { return layout(g).overview; },
           [](Asks& ask) { ask.toggle_overview(); }},
}};

// True when clicked; the click acts once the whole column is drawn.
bool button(const PanelContext& context, const Button& b) {
  const bool clicked = bar_btn(context.sheet, b.key, b.cx, b.cy, b.selected(context.game), b.label, b.hover);
  mark_item("toolbar.{}", b.key);
  return clicked;
}

void draw_gap(const Gap& gap) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({width, gap.height});
  const float y = at.y + gap.height * 0.5f;
  ImGui::GetWindowDrawList()->AddLine({at.x, y}, {at.x + width, y}, ImGui::GetColorU32(ImGuiCol_Separator));
}

}  // namespace

// Needs a current ImGui font and style, so it can only be called during a frame. With a line
// height of 13 and a vertical padding of 3 it gives max(26, 13) + 6 = 32.
float bar_btn_height() {
  return std::max(kSpriteSize, ImGui::GetTextLineHeight()) + 2.0f * ImGui::GetStyle().FramePadding.y;
}

// An invisible button takes the input, and the fill, sprite and label are then painted over its
// rectangle. Painting through the draw list adds no items, so the hover tests further down still
// refer to that button.
bool bar_btn(const SpriteSheet& sheet, std::string_view key, uint32_t cx, uint32_t cy, bool selected,
             std::string_view label, std::string_view hover) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const std::optional<SheetRegion> sprite_region = sheet_region(sheet, cx, cy, 1, 1);
  // At least 1 wide, because ImGui does not accept an invisible button of zero size.
  const ImVec2 size{std::max(ImGui::GetContentRegionAvail().x, 1.0f), bar_btn_height()};

  // The Save slot shows two labels under one key; together they tell the buttons apart.
  ImGui::PushID(key.data(), key.data() + key.size());
  ImGui::PushID(label.data(), label.data() + label.size());
  // The id is the same text for all bars; the key and label pushed above keep them apart.
  const bool clicked = ImGui::InvisibleButton("##bar", size);
  ImGui::PopID();
  ImGui::PopID();

  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  // Selection comes first, so a selected button keeps its colour while hovered or pressed.
  const ImGuiCol fill = selected                 ? ImGuiCol_Header
                        : ImGui::IsItemActive()  ? ImGuiCol_ButtonActive
                        : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                 : ImGuiCol_Button;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, ImGui::GetColorU32(fill), style.FrameRounding);

  const char* text_begin = label.data();
  const char* text_end = label.data() + label.size();
  const ImVec2 text = ImGui::CalcTextSize(text_begin, text_end);
  const float text_y = min.y + (size.y - text.y) * 0.5f;
  // For a label without a sprite: centred, but never starting left of the padding. In a button 100
  // wide, a text of 60 starts at 20; a text of 98 would start at 1 and is moved to the padding
  // instead.
  float text_x = min.x + std::max((size.x - text.x) * 0.5f, style.FramePadding.x);
  if (sprite_region) {
    const ImVec2 sprite{min.x + style.FramePadding.x, min.y + (size.y - kSpriteSize) * 0.5f};
    draw_region(list, *sprite_region, sprite, {sprite.x + kSpriteSize, sprite.y + kSpriteSize});
    // With a sprite the label follows it at the item spacing and is no longer centred.
    text_x = sprite.x + kSpriteSize + style.ItemSpacing.x;
  }
  // Cuts a label that is too long at the button's edge, as the text is not wrapped.
  const ImVec4 clip{min.x, min.y, max.x, max.y};
  list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), {text_x, text_y}, ImGui::GetColorU32(ImGuiCol_Text), text_begin,
                text_end, 0.0f, &clip);

  if (ImGui::IsItemHovered() && !hover.empty()) {
    ImGui::BeginTooltip();
    // Drawn unformatted with both ends given: a view need not end in a null, and a percent sign in
    // it must stay plain text.
    ImGui::TextUnformatted(hover.data(), hover.data() + hover.size());
    ImGui::EndTooltip();
  }
  return clicked;
}

bool tool_btn(const SpriteSheet& sheet, std::string_view key, uint32_t cx, uint32_t cy, bool selected,
              std::string_view hover) {
  return toggleable_sprite_button(sheet, key, kSpriteSize, cx, cy, selected, hover);
}

void draw(PanelContext& context) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos({viewport->Pos.x, viewport->Pos.y + hud::kHeight});
  // Fills the height between the HUD bar and any bottom bar. The minimum of 1 matters because
  // ImGui takes a size of 0 as a request to fit the content.
  ImGui::SetNextWindowSize({kWidth, std::max(viewport->Size.y - hud::kHeight - context.bottom_bar_height(), 1.0f)});
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
  const bool shown = begin_styled_window("##toolbar", ImGui::ColorConvertU32ToFloat4(kFill), kMargin, 0.0f, kFlags);
  if (shown) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, kSpacing);
    // Points into the constant tables, so it stays valid until the click is carried out below.
    const Button* clicked = nullptr;
    for (const Button& b : kUpper) {
      if (button(context, b)) clicked = &b;
    }

    // Laying out from the bottom needs every height first, so which rows show is settled before any
    // of them is clicked: a click on "Save" shows "Saving..." from the next frame, not both at once.
    std::vector<const Row*> rows;
    for (const Row& row : kLower) {
      const auto* b = std::get_if<Button>(&row);
      if (!b || b->shown(context.game)) rows.push_back(&row);
    }
    // y is the upper edge of the row last placed, less the spacing. Each row first takes off its
    // own height to find its top: in a window 600 high with buttons of 32, the first starts at 600
    // - 8 - 32 = 560 and the second at 560 - 4 - 32 = 524.
    float y = ImGui::GetWindowHeight() - kMargin.y;
    for (const Row* row : rows) {
      const auto* gap = std::get_if<Gap>(row);
      // Must match the height the row really takes up, or rows would overlap or drift apart;
      // bar_btn uses the same function for its size.
      y -= gap ? gap->height : bar_btn_height();
      ImGui::SetCursorPos({kMargin.x, y});
      if (gap) {
        draw_gap(*gap);
      } else if (const Button& b = std::get<Button>(*row); button(context, b)) {
        clicked = &b;
      }
      y -= kSpacing.y;
    }
    // Matches the push at the start of the block and has to come before End, as ImGui expects a
    // window to leave the style stack as it found it.
    ImGui::PopStyleVar();
    if (clicked) clicked->click(context.ask);
  }
  ImGui::End();
}

}  // namespace qm::ui::toolbar
