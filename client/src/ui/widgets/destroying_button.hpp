// Buttons whose click destroys what the player made: a site, a planting, a zone, a portal's link.
#pragma once

#include <string_view>

namespace qm::ui {

// A button, marked `mark`, that takes no click while the pointer still rests where the player's last
// click landed, unless the button already stood there at that click. A click re-lays out its panel
// (a row goes, a link is made); the button that comes to stand under the pointer must not take the
// next click, meant for what stood there before. Moving the pointer off the spot arms it.
bool destroying_button(const char* text, std::string_view mark);

// From now on, every click in the current GUI context is one the later passes' destroying buttons
// compare with: called by each pass that may show one, before the click that may bring it.
void watch_clicks();

}  // namespace qm::ui
