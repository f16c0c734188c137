// The embark screen.
#include "ui/screens/embark.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "ui/text_fields.hpp"
#include "ui/widgets/atlas_sprite.hpp"

namespace qm::ui::embark {
namespace {

// Draws the form in which the player names an island and three colonists, and turns the finished
// form into the message that sets up a new player. Each pass, draw edits the EmbarkState in place
// through its text fields, dice and arrows, and places one colonist column per third of the width
// that column_layout divides up. The embark button exists only while ready_to_embark holds, and
// pressing it just raises a flag for the caller. initialize_message reads the same state
// separately and trims names just as the readiness check does.
const ImVec2 kBox{760.0f, 680.0f};
constexpr float kIslandFieldWidth = 280.0f;
constexpr float kColumnSprite = 16.0f;
constexpr float kPreviewSize = 48.0f;
constexpr Cell kDieCell{2, 29};
constexpr Cell kLeftArrowCell{1, 29};
constexpr Cell kRightArrowCell{0, 29};

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// The side of the square a sprite button of `size` takes.
float button_side(float size) {
  // The padding can differ per axis, so the larger result sets both sides: a 16 sprite with
  // padding 4 by 3 needs 24 by 22 and takes 24, unless the minimum interactive height is larger.
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  return std::max({size + 2.0f * padding.x, size + 2.0f * padding.y, kMinInteractiveHeight});
}

void colonist_column(ColonistInput& colonist, int index, const ColumnLayout& layout, const SpriteSheet& sheet,
                     Pcg32& rng) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float die_cell = layout.die_cell;
  const float name_width = layout.name_field;
  // All three columns use the same widget labels, such as "##first"; the pushed index keeps their
  // ImGui ids apart.
  ImGui::PushID(index);
  ImGui::BeginGroup();
  ImGui::Text("Colonist %d:", index + 1);

  const ImVec2 names_top = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  ImGui::SetNextItemWidth(name_width);
  text_field("##first", colonist.first_name, kColonistNameLimit);
  mark_item("colonist{}:first", index);
  ImGui::SetNextItemWidth(name_width);
  text_field("##last", colonist.last_name, kColonistNameLimit);
  mark_item("colonist{}:last", index);
  ImGui::EndGroup();
  // Reads the size of the group just closed, so it must come before another item is submitted.
  const float block_height = ImGui::GetItemRectSize().y;
  const float side = button_side(kColumnSprite);
  // Centres the die in its cell to the right of the fields and halfway down both: a cell of 36 and
  // a side of 24 leave 6 on the left.
  ImGui::SetCursorScreenPos({names_top.x + name_width + style.ItemSpacing.x + (die_cell - side) * 0.5f,
                             names_top.y + (block_height - side) * 0.5f});
  if (toggleable_sprite_button(sheet, "embark:randomize", kColumnSprite, kDieCell.first, kDieCell.second, false,
                               "Randomize")) {
    // Replaces the whole colonist, so names already typed are overwritten too.
    colonist = ColonistInput::random(rng);
  }
  mark_item("colonist{}:randomize", index);
  // Returns to the column's left edge below the name fields, since the die was placed beside them.
  ImGui::SetCursorScreenPos({names_top.x, names_top.y + block_height + style.ItemSpacing.y});

  const auto [look_x, look_y] = appearance_cell(colonist.appearance);
  if (const std::optional<SheetRegion> look = sheet_region(sheet, look_x, look_y, 1, 1)) {
    region_image(*look, {kPreviewSize, kPreviewSize});
  } else {
    // Takes the same room as the picture, so the arrows below stay in place when the sheet has no
    // region to show.
    ImGui::Dummy({kPreviewSize, kPreviewSize});
  }
  mark_item("colonist{}:preview", index);

  if (toggleable_sprite_button(sheet, "embark:arrow:left", kColumnSprite, kLeftArrowCell.first, kLeftArrowCell.second,
                               false, "Previous appearance")) {
    // Steps from 0 to the last appearance instead of below zero. The preview above is already
    // drawn, so the new look appears on the next pass.
    colonist.appearance = colonist.appearance == 0 ? kAppearanceCount - 1 : colonist.appearance - 1;
  }
  mark_item("colonist{}:previous", index);
  ImGui::SameLine();
  if (toggleable_sprite_button(sheet, "embark:arrow:right", kColumnSprite, kRightArrowCell.first,
                               kRightArrowCell.second, false, "Next appearance")) {
    colonist.appearance = (colonist.appearance + 1) % kAppearanceCount;
  }
  mark_item("colonist{}:next", index);
  ImGui::EndGroup();
  ImGui::PopID();
}

}  // namespace

// Splits the width into three columns with two gaps: 760 with spacing 8 gives columns of 248 and,
// with a die cell of 36, name fields of 204. The lower limits win over fitting, so in a very
// narrow space the columns run past the available width.
ColumnLayout column_layout(float available_width, float spacing) {
  ColumnLayout layout;
  layout.die_cell = std::max(kMinInteractiveHeight, 36.0f);
  layout.column = std::max((available_width - 2.0f * spacing) / 3.0f, 80.0f);
  layout.name_field = std::max(layout.column - layout.die_cell - spacing, 40.0f);
  return layout;
}

// Names of white space alone count as empty; last names may stay blank.
bool ready_to_embark(const EmbarkState& embark) {
  if (trim_white_space(embark.island_name).empty()) return false;
  return std::all_of(embark.colonists.begin(), embark.colonists.end(),
                     [](const ColonistInput& c) { return !trim_white_space(c.first_name).empty(); });
}

// Does not check readiness itself: a blank name goes into the message as an empty string.
// Colonists keep their order, and each appearance index becomes the same sheet cell the preview
// shows.
msg::InitializeNewPlayer initialize_message(const EmbarkState& embark) {
  msg::InitializeNewPlayer m;
  m.island_name = trimmed(embark.island_name);
  for (const auto& c : embark.colonists) {
    const auto [x, y] = appearance_cell(c.appearance);
    m.colonists.push_back({trimmed(c.first_name), trimmed(c.last_name), x, y});
  }
  return m;
}

// `requested` is only ever set to true here, so clearing it is up to the caller.
void draw(Gui& gui, EmbarkState& embark, const SpriteSheet& sheet, Pcg32& rng, bool& requested) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 centre{viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f};
  ImGui::SetCursorScreenPos({centre.x - kBox.x * 0.5f, centre.y - kBox.y * 0.5f});
  ImGui::BeginChild("embark", kBox, false);
  // Items follow each other at the item spacing; each explicit space replaces it (see Stack).
  const ImVec2 top = ImGui::GetCursorScreenPos();
  Stack stack(top.x, ImGui::GetContentRegionAvail().x, top.y);

  stack.left();
  ImGui::PushFont(gui.fonts.heading);
  ImGui::TextUnformatted("Embark - Prepare Your Expedition");
  ImGui::PopFont();
  mark_item("heading");
  stack.after();
  stack.space(8.0f);

  stack.left();
  ImGui::TextUnformatted("Name your island:");
  mark_item("island_label");
  stack.after();

  // The island row, its items centred vertically.
  stack.left();
  ImGui::BeginGroup();
  const float die_sprite = std::max(kMinInteractiveHeight, 16.0f);
  const float die_side = button_side(die_sprite);
  const float field_height = ImGui::GetFrameHeight();
  // The taller of field and die sets the row height, and each is moved down by half its own
  // difference: with a die of 40 and a field of 24, the field starts 8 lower.
  const float row_height = std::max(die_side, field_height);
  const ImVec2 row = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({row.x, row.y + (row_height - field_height) * 0.5f});
  ImGui::SetNextItemWidth(kIslandFieldWidth);
  text_field("##island", embark.island_name, kIslandNameLimit);
  mark_item("island");
  ImGui::SameLine();
  // Keeps the x that SameLine gave but works out y from the row's top, because the cursor still
  // carries the field's own offset.
  ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, row.y + (row_height - die_side) * 0.5f});
  if (toggleable_sprite_button(sheet, "embark:randomize", die_sprite, kDieCell.first, kDieCell.second, false,
                               "Randomize")) {
    embark.island_name = roll_island_name(rng);
  }
  mark_item("island:randomize");
  ImGui::EndGroup();
  stack.after();

  stack.left();
  ImGui::Separator();
  mark_item("separator");
  stack.after();
  stack.space(16.0f);

  stack.left();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const ColumnLayout layout = column_layout(ImGui::GetContentRegionAvail().x, spacing);
  const ImVec2 columns_top = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  for (int i = 0; i < 3; ++i) {
    // Each column ends with the cursor below it, so the next is placed from the shared top:
    // columns of 248 with spacing 8 start at 0, 256 and 512.
    ImGui::SetCursorScreenPos({columns_top.x + static_cast<float>(i) * (layout.column + spacing), columns_top.y});
    colonist_column(embark.colonists[static_cast<size_t>(i)], i, layout, sheet, rng);
  }
  ImGui::EndGroup();
  mark_item("columns");
  stack.after();
  stack.space(28.0f);

  stack.left();
  // Checked after the fields are drawn, so an edit made in this pass already decides between
  // button and hint.
  if (ready_to_embark(embark)) {
    if (ImGui::Button("Embark!")) requested = true;
    mark_item("Embark!");
  } else {
    ImGui::TextUnformatted("(Enter island name and first name for each colonist)");
    mark_item("embark_hint");
  }
  stack.after();
  stack.left();
  ImGui::TextUnformatted("Press Esc to go back");
  ImGui::EndChild();
  mark_item("embark_box");
}

}  // namespace qm::ui::embark
