// The "Rename map" dialog.
#include "ui/components/rename_dialog.hpp"

#include <imgui.h>

#include <utility>

#include "base/text.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/gui.hpp"
#include "ui/text_fields.hpp"

namespace qm::ui::rename_dialog {
namespace {

// Clears the dialog, and sends the new name when there is one to apply. Nothing changes locally: the
// server's map update brings the name.
void apply(PanelContext& context, std::optional<RenameDialog>& open) {
  RenameDialog dialog = std::move(*open);
  open.reset();
  std::string name = applicable_name(dialog.name);
  if (!name.empty()) context.orders.send(msg::RenameOwnedMap{std::move(dialog.area_id), std::move(name)});
}

}  // namespace

bool still_valid(const GameState& game) {
  const std::optional<RenameDialog>& dialog = game.panels().rename_dialog;
  if (!dialog || dialog->area_id != game.world().active_area_id) return false;
  const AreaCache* area = game.active_area();
  return area && area->map_owner_id == game.world().my_player_id;
}

std::string applicable_name(std::string_view edited) { return std::string(trim_white_space(edited)); }

void draw(PanelContext& context, std::optional<RenameDialog>& dialog) {
  if (!dialog) return;
  if (!still_valid(context.game)) {
    dialog.reset();
    return;
  }
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos({viewport->Pos.x + viewport->Size.x - 12.0f, viewport->Pos.y + below_hud(8.0f)},
                          ImGuiCond_Always, {1.0f, 0.0f});
  bool open = true;
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("Rename map", &open, kFlags)) {
    ImGui::TextUnformatted("Map name:");
    // The field takes the keyboard when the dialog opens, and only then: taking it every frame would
    // close every drop-down the player opens and keep the map's keys from the map.
    if (std::exchange(dialog->focus_pending, false)) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(220.0f);
    text_field("##map_name", dialog->name, kNameLimit, LimitUnit::Characters);
    mark_item("rename.name");
    const bool blank = applicable_name(dialog->name).empty();
    const bool entered = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    ImGui::BeginDisabled(blank);
    const bool applied = ImGui::Button("Apply");
    mark_item("rename.apply");
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool cancelled = ImGui::Button("Cancel");
    mark_item("rename.cancel");
    if ((applied || entered) && !blank) {
      apply(context, dialog);
    } else if (cancelled) {
      open = false;
    }
  }
  ImGui::End();
  if (!open) dialog.reset();
}

}  // namespace qm::ui::rename_dialog
