// The info panel's controls of how work is done.
#include "ui/components/work_controls.hpp"

#include <imgui.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "shared/components.hpp"
#include "ui/gui.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::work_controls {
namespace {

// Cells of both grids sit this far apart; the selectables' hover boxes fill the gaps exactly.
const ImVec2 kPreferenceSpacing{4.0f, 4.0f};
const ImVec2 kSkillSpacing{12.0f, 4.0f};

// A grid whose cells are `spacing` apart: without borders a table leaves twice its cell padding
// between cells.
bool begin_grid(const char* id, int columns, ImVec2 spacing) {
  // Half the spacing on each side of a cell: a spacing of 4 gives a padding of 2, and two
  // neighbouring cells add up to 4 again. Both styles stay pushed when this returns true, and
  // end_grid takes them off; on false they are already popped and end_grid must not be called.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {spacing.x * 0.5f, spacing.y * 0.5f});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, spacing);
  if (ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings)) return true;
  ImGui::PopStyleVar(2);
  return false;
}

void end_grid(std::string_view mark) {
  ImGui::EndTable();
  // Directly after EndTable, while the table as a whole is still the last item.
  mark_item(mark);
  ImGui::PopStyleVar(2);
}

void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

std::optional<uint32_t> decreased_radius(uint32_t radius) {
  // Tested before subtracting, since an unsigned 0 less 1 would wrap round to the largest value.
  if (radius == 0) return std::nullopt;
  // A radius the server set above the buttons' range comes back into it rather than leaving it by one.
  return std::min(radius - 1, kMaxPickupRadius);
}

std::optional<uint32_t> increased_radius(uint32_t radius) {
  // Also covers a radius already above the range, which can therefore only be decreased.
  if (radius >= kMaxPickupRadius) return std::nullopt;
  return radius + 1;
}

uint32_t preference_level(const WorkPreferences& preferences, std::string_view kind) {
  const auto it = preferences.preferences.find(std::string(kind));
  return it == preferences.preferences.end() ? kMissingPreferenceLevel : it->second;
}

// The map to send after a click, or none when nothing would change. The comparison uses the
// effective level, so clicking the default level of a kind without an entry sends nothing.
std::optional<std::map<std::string, uint32_t>> preferences_after_click(const WorkPreferences& preferences,
                                                                       std::string_view kind, uint32_t level) {
  if (level == preference_level(preferences, kind)) return std::nullopt;
  // The server replaces the whole map, so kinds this client does not list must travel back too.
  std::map<std::string, uint32_t> changed = preferences.preferences;
  // Overwrites the kind's entry or adds it if it was missing.
  changed.insert_or_assign(std::string(kind), level);
  return changed;
}

uint32_t skill_level(const Skills& skills, std::string_view kind) {
  const auto it = skills.xp.find(std::string(kind));
  // Integer division drops the started level: at 100 xp per level, 250 xp would be level 2. A kind
  // without an entry is level 0.
  return it == skills.xp.end() ? 0 : it->second / kXpPerSkillLevel;
}

// Both buttons stay clickable at the ends of the range; there the helper returns none and no order
// goes out. The radius is only asked for, not changed here, so the caller's value decides what the
// next click starts from.
void pickup_radius_buttons(uint32_t radius, Orders& orders, const std::string& workshop_id) {
  ImGui::PushID(workshop_id.data(), workshop_id.data() + workshop_id.size());
  std::optional<uint32_t> wanted;
  if (ImGui::Button("[-] Decrease")) wanted = decreased_radius(radius);
  mark_item("recipe.decrease");
  ImGui::SameLine();
  if (ImGui::Button("[+] Increase")) wanted = increased_radius(radius);
  mark_item("recipe.increase");
  ImGui::PopID();
  if (wanted) orders.send(msg::UpdateWorkshopRadius{workshop_id, *wanted});
}

void work_preferences_grid(const WorkPreferences& preferences, Orders& orders, const std::string& entity_id) {
  ImGui::PushID(entity_id.data(), entity_id.data() + entity_id.size());
  // One column for the kind and one for each level from 0 up to and including the maximum: a
  // maximum of 3 would make 5 columns.
  if (begin_grid("work_preferences", 1 + static_cast<int>(kMaxPreferenceLevel) + 1, kPreferenceSpacing)) {
    for (const std::string_view kind : kWorkKinds) {
      // The level labels repeat in each row, so the kind is needed to make their ids distinct.
      ImGui::PushID(kind.data(), kind.data() + kind.size());
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      label(kind);
      const uint32_t current = preference_level(preferences, kind);
      for (uint32_t level = 0; level <= kMaxPreferenceLevel; ++level) {
        ImGui::TableNextColumn();
        // Hides the label() function within this loop; the kind's name above is drawn before that.
        const std::string label = fmt::format("{}", level);
        if (ImGui::Selectable(label.c_str(), level == current)) {
          if (auto changed = preferences_after_click(preferences, kind, level))
            orders.send(msg::SetWorkPreferences{entity_id, std::move(*changed)});
        }
        mark_item("recipe.preference:{}:{}", kind, level);
        if (level == current) mark_item("recipe.preference_selected:{}", kind);
      }
      ImGui::PopID();
    }
    end_grid("recipe.preferences");
  }
  ImGui::PopID();
}

void skills_grid(const Skills& skills) {
  // Leaving here is balanced, because begin_grid has already undone its styles when it returns
  // false.
  if (!begin_grid("skills", 2, kSkillSpacing)) return;
  for (const std::string_view kind : kWorkKinds) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    label(kind);
    mark_item("recipe.skill:{}", kind);
    ImGui::TableNextColumn();
    text(fmt::format("Level {}", skill_level(skills, kind)));
    mark_item("recipe.skill_level:{}", kind);
  }
  end_grid("recipe.skills");
}

}  // namespace qm::ui::work_controls
