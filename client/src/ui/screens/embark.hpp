// The embark screen: naming the island and the three colonists, choosing their looks.
#pragma once

#include "base/random.hpp"
#include "state/state.hpp"
#include "ui/gui.hpp"

namespace qm::ui::embark {

// The form for this frame, editing `embark` in place; sets `requested` when "Embark!" is clicked.
// Each colonist's preview shows the sheet's cell of its appearance.
void draw(Gui& gui, EmbarkState& embark, const SpriteSheet& sheet, Pcg32& rng, bool& requested);

// The founding order built from the form: every name trimmed, each look as its sheet cell.
msg::InitializeNewPlayer initialize_message(const EmbarkState& embark);

// The widths of the colonist columns for the width available to them: the die cell d, the column A
// and the name fields N.
struct ColumnLayout {
  float die_cell = 0.0f;
  float column = 0.0f;
  float name_field = 0.0f;
};
ColumnLayout column_layout(float available_width, float spacing);

// True when the island and every colonist have a name that is not blank (last names may be).
bool ready_to_embark(const EmbarkState& embark);

}  // namespace qm::ui::embark
