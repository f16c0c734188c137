// The "Rename map" dialog for a map the player owns.
#pragma once

#include <string>
#include <string_view>

#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::rename_dialog {

inline constexpr size_t kNameLimit = 30;  // characters

// True while the dialog may stay open: it is for the active area, and the player still owns it.
bool still_valid(const GameState& game);

// The name as it would be sent: trimmed; empty when it cannot be applied.
std::string applicable_name(std::string_view edited);

// `dialog` is the dialog's own: what it edits, and whether it is open.
void draw(PanelContext& context, std::optional<RenameDialog>& dialog);

}  // namespace qm::ui::rename_dialog
