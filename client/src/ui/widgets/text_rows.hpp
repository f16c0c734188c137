// Small building blocks the panels share: labels in the panels' text styles, exact spacing, marked
// buttons, and lines laid out only where the window shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::ui {

// Exactly `points` between the last widget and the next, in place of the usual item spacing.
void space(float points);

void label(std::string_view text);
// In the dimmed ("weak") text colour.
void weak_label(std::string_view text);
// Wrapped at the window's edge: names and reasons come from the server and may be of any length.
void wrapped_label(std::string_view text);
// Where wrapped text in the current window breaks: the window's content edge, in window coordinates
// as ImGui::PushTextWrapPos takes it, also inside a table cell.
float window_wrap_edge();

// A normal button whose rectangle tests find under `mark`.
bool marked_button(const char* text, std::string_view mark);
// A small button, marked the same way.
bool marked_small_button(const char* text, std::string_view mark);

// Server text on one line: control characters (line breaks among them) become spaces, so every row
// of a clipped list is as tall as the others.
std::string one_line(std::string text);

// An area id as the panels show it, without the "map_" the server puts in map ids (every occurrence).
std::string short_area_id(std::string_view area_id);

// `text` cut to `max_width` points in the current font, ending in "..." when it was cut. ImGui steps
// over whole characters, so the cut never splits one.
std::string fitted(const std::string& text, float max_width);

// A button showing `text` as it is, whatever it holds. A button's own label ends at the first "##"
// and takes the rest as its id, so a server name holding "##" would lose its tail; here the face is
// drawn apart from the id ("###text", so scope it with PushID), cut with "..." to the button, and the
// whole text shows on hover. `width` 0 fits the button to the text, up to the rest of the row.
bool text_button(const std::string& text, float width = 0.0f);

// A selectable row showing `text` as it is, whatever it holds, as text_button does for buttons: its
// id is "###row", so scope it with PushID. `width` 0 spans the row.
bool text_selectable(const std::string& text, bool selected, float width = 0.0f);

// A drop-down whose closed face shows `face` as it is, whatever it holds; tests find the face under
// `mark`. True while it is open: then fill it and call ImGui::EndCombo.
bool text_combo(const char* id, const std::string& face, std::string_view mark);

// ImGui::Begin for a window whose title bar shows `title` as it is, whatever it holds, while the
// window stays the one named `id`, with its place, whatever the title says. For windows without a
// collapse button.
bool begin_titled_window(const std::string& title, const char* id, bool* open, int flags);

// An ImGuiListClipper count: lists from the network may be longer than an int holds.
int clipper_count(size_t n);

// One label a line, laid out only where the window shows them: a list may hold thousands.
void clipped_lines(const std::vector<std::string>& lines);

}  // namespace qm::ui
