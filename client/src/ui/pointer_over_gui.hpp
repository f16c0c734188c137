// Whether the pointer is over the GUI, as the end of a GUI pass sees it.
#pragma once

namespace qm::ui {

// True when, at this point of the current pass, the topmost GUI window under the pointer takes
// mouse input, or a modal popup blocks everything. Unlike ImGui's WantCaptureMouse, which is decided
// at the start of the frame from the previous frame's windows and stays true for a drag that began
// over a window, this looks at the windows drawn this pass and at where the pointer is now.
bool pointer_over_gui();

// True when a text field has the keyboard at this point of the current pass: the keys typed into it
// are the field's, not the map's shortcuts.
bool typing_in_gui();

}  // namespace qm::ui
