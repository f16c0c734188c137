/*
 * Draws text rows, buttons, list rows, combos and window titles, and shortens or wraps text to the
 * room it has. ImGui takes "##" in a label for the start of an id, so text_button,
 * text_selectable, text_combo and begin_titled_window give it an empty face or title and draw the
 * text themselves. They read positions either before the widget moves the cursor or right after it
 * became the last item. text_button and text_selectable use a fixed id, so several in one window
 * need a different id pushed around each.
 */
#include "ui/widgets/text_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <climits>

#include "ui/gui.hpp"

namespace qm::ui {

// ImGui has already added the item spacing below the last item, so it is taken off again: with
// spacing 4, space(10) moves the cursor by 6 and the gap is 10. Fewer points than the spacing move
// the cursor back up.
void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + points); }

void label(std::string_view text) {
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  mark_text(text);
}

// Recolours label instead of calling ImGui::TextDisabled, which takes a format string and would
// interpret a '%' in the text.
void weak_label(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  label(text);
  ImGui::PopStyleColor();
}

// Relative to the window, as PushTextWrapPos expects, not a screen position.
float window_wrap_edge() { return ImGui::GetWindowContentRegionMax().x; }

void wrapped_label(std::string_view text) {
  ImGui::PushTextWrapPos(window_wrap_edge());
  label(text);
  ImGui::PopTextWrapPos();
}

// ImGui draws this label itself, so the part of `text` from "##" on only feeds the id and is not
// shown. Text to be shown whole goes to text_button.
bool marked_button(const char* text, std::string_view mark) {
  const bool clicked = ImGui::Button(text);
  mark_item(mark);
  return clicked;
}

bool marked_small_button(const char* text, std::string_view mark) {
  const bool clicked = ImGui::SmallButton(text);
  mark_item(mark);
  return clicked;
}

// Each control byte becomes one space, so the length stays the same and "\r\n" gives two. Without
// the cast, the bytes of non-ASCII characters would be negative where char is signed, and be
// replaced too.
std::string one_line(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
  return text;
}

// Drops "map_" wherever it stands, not just in front: "map_a/map_b" gives "a/b". It is one pass
// over the input, so a "map_" that forms only by a removal stays: "mamap_p_x" gives "map_x".
std::string short_area_id(std::string_view area_id) {
  constexpr std::string_view kPrefix = "map_";
  std::string out;
  out.reserve(area_id.size());
  for (size_t at = 0; at < area_id.size();) {
    if (area_id.substr(at, kPrefix.size()) == kPrefix) {
      at += kPrefix.size();
    } else {
      out += area_id[at++];
    }
  }
  return out;
}

// With max_width 100 and an ellipsis 12 wide, the text is cut at the last whole character that
// fits in 88. When there is no room even for the ellipsis, the result is "..." alone, which is
// then wider than max_width.
std::string fitted(const std::string& text, float max_width) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (ImGui::CalcTextSize(begin, end, false).x <= max_width) return text;
  constexpr std::string_view kEllipsis = "...";
  const float ellipsis = ImGui::CalcTextSize(kEllipsis.data(), kEllipsis.data() + kEllipsis.size()).x;
  const char* cut = begin;
  ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), std::max(0.0f, max_width - ellipsis), 0.0f, begin, end, &cut);
  return std::string(begin, cut).append(kEllipsis);
}

bool text_button(const std::string& text, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float room = ImGui::GetContentRegionAvail().x;
  // No width given means as wide as the text, but no wider than the rest of the row: a text of 200
  // with padding 4 in a room of 150 gives 150, and fitted then has 142 for it.
  if (width <= 0.0f)
    width = std::min(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 2.0f * style.FramePadding.x, room);
  // ImGui reads a width of 0 as automatic and a negative one as a distance from the right edge.
  width = std::max(width, 1.0f);
  const bool clicked = ImGui::Button("###text", {width, 0.0f});
  const std::string shown = fitted(text, width - 2.0f * style.FramePadding.x);
  const ImVec2 at = ImGui::GetItemRectMin();
  // The text colour carries the disabled fade, as the button's own label would.
  ImGui::GetWindowDrawList()->AddText({at.x + style.FramePadding.x, at.y + style.FramePadding.y},
                                      ImGui::GetColorU32(ImGuiCol_Text), shown.data(), shown.data() + shown.size());
  // Without the flag a disabled button does not count as hovered and would never show this
  // tooltip.
  if (shown.size() != text.size() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 20.0f);
    label(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  return clicked;
}

// The faces below are drawn where, and as, the widget would have drawn its own label, so a text without
// "##" looks the same either way.

bool text_selectable(const std::string& text, bool selected, float width) {
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const char* begin = text.data();
  const char* end = begin + text.size();
  const ImVec2 size = ImGui::CalcTextSize(begin, end, false);
  // The base offset lines the text up with framed widgets earlier in the same row.
  const ImVec2 at{window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset};
  // An empty label would size the row by nothing: it is given the text's width, spanning the rest of
  // the row as a label that fits would.
  const float room = window->WorkRect.Max.x - at.x;
  // With a room of 200, a text of 80 spans 200 and one of 260 keeps its own 260, running past the
  // room. A given width of 120 is taken as it is.
  const bool spans = width <= 0.0f && size.x < room;
  const float span = width > 0.0f ? width : spans ? room : size.x;
  const bool clicked =
      spans ? ImGui::Selectable("###row", selected, ImGuiSelectableFlags_SpanAvailWidth, {std::max(size.x, 1.0f), 0.0f})
            : ImGui::Selectable("###row", selected, 0, {span, 0.0f});
  // A row scrolled out of view needs no text, but its result must still be returned.
  if (!ImGui::IsItemVisible()) return clicked;
  const ImRect bounds(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  ImGui::RenderTextClippedEx(window->DrawList, at, {at.x + span, at.y + size.y}, begin, end, &size,
                             ImGui::GetStyle().SelectableTextAlign, &bounds);
  return clicked;
}

// As with BeginCombo, the caller fills the list and calls EndCombo only when this returns true.
bool text_combo(const char* id, const std::string& face, std::string_view mark) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 at = window->DC.CursorPos;
  const float width = ImGui::CalcItemWidth();
  const float height = ImGui::GetFrameHeight();
  const ImVec2 min{at.x + style.FramePadding.x, at.y + style.FramePadding.y};
  // Leaves out the arrow button, a square as high as the frame: width 200 and height 20 end the
  // face at 180. The lower bound keeps the right edge from passing the left one in a very narrow
  // combo.
  const ImVec2 max{std::max(at.x, at.x + width - height), at.y + height};
  // Asked before BeginCombo, since an open list becomes the current window and the answer would be
  // about that one.
  const bool visible = ImGui::IsRectVisible(at, {at.x + width, at.y + height});
  // An open combo's list is a window of its own, so the face goes to this window's list, taken first.
  const bool open = ImGui::BeginCombo(id, "");
  if (visible) ImGui::RenderTextClippedEx(window->DrawList, min, max, face.data(), face.data() + face.size(), nullptr);
  // Marked by hand: once the list is open, the last item is the list's window.
  mark_rect(mark, ItemRect{at, {at.x + width, at.y + height}});
  return open;
}

// The window is known by `id` alone, so its title can change without ImGui taking it for another
// window. As with ImGui::Begin, the caller must call End whatever this returns.
bool begin_titled_window(const std::string& title, const char* id, bool* open, int flags) {
  const std::string name = std::string("###") + id;
  const bool shown = ImGui::Begin(name.c_str(), open, flags);
  if (flags & ImGuiWindowFlags_NoTitleBar) return shown;
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImRect bar = window->TitleBarRect();
  float pad_left = style.FramePadding.x;
  float pad_right = style.FramePadding.x;
  // Room for the close button: font size 13, spacing 4 and padding 4 make 21.
  if (open != nullptr) pad_right += ImGui::GetFontSize() + style.ItemInnerSpacing.x;
  const char* begin = title.data();
  const char* end = begin + title.size();
  const ImVec2 size = ImGui::CalcTextSize(begin, end, false);
  const float inner_left = bar.Min.x + window->WindowBorderSize;
  const float inner_right = bar.Max.x - window->WindowBorderSize;
  if (style.WindowTitleAlign.x > 0.0f && style.WindowTitleAlign.x < 1.0f) {
    // 1 for a centred title, falling to 0 at either end: an alignment of 0.25 gives 0.5.
    const float centred = ImSaturate(1.0f - ImFabs(style.WindowTitleAlign.x - 0.5f) * 2.0f);
    // Evens out the paddings so that a centred title is centred on the bar, as far as it has room.
    // With paddings 4 and 21 in a bar of 300, a title of 100 gets 21 on both sides. A title of 270
    // has only 5 to spare, so the left becomes 5 and the text still fits.
    const float extend =
        std::min(std::max(pad_left, pad_right), inner_right - inner_left - pad_left - pad_right - size.x);
    pad_left = std::max(pad_left, extend * centred);
    pad_right = std::max(pad_right, extend * centred);
  }
  const ImRect layout(inner_left + pad_left, bar.Min.y, inner_right - pad_right, bar.Max.y);
  const ImRect clip(layout.Min.x, layout.Min.y, std::min(layout.Max.x + style.ItemInnerSpacing.x, inner_right),
                    layout.Max.y);
  // The title bar lies outside the window's contents, where the window drew its own decorations.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // False replaces the window's clip rectangle instead of intersecting with it, which would cut
  // the title away.
  ImGui::PushClipRect(viewport->Pos, {viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y}, false);
  ImGui::RenderTextClippedEx(window->DrawList, layout.Min, layout.Max, begin, end, &size, style.WindowTitleAlign,
                             &clip);
  ImGui::PopClipRect();
  return shown;
}

// The clipper counts in int, and a larger size would turn negative in the cast.
int clipper_count(size_t n) { return static_cast<int>(std::min<size_t>(n, INT_MAX)); }

// All lines are wrapped again on each call, and only the drawing is clipped. A line should hold no
// newline, as its row would be higher than the clipper reckons with; one_line removes them.
void clipped_lines(const std::vector<std::string>& lines) {
  // Each line is cut into rows at the window's edge, as wrapped text is, so that every row is one
  // text line high and the clipper can still skip the rows it does not show.
  struct Row {
    size_t line;
    // Byte offsets into the line, end excluded. Blanks skipped at a wrap belong to no row.
    size_t begin, end;
  };
  std::vector<Row> rows;
  rows.reserve(lines.size());
  const float width = ImGui::GetContentRegionAvail().x;
  const ImFont* font = ImGui::GetFont();
  // The wrap function wants the size relative to the font's own: 26 drawn from a font of 13 is 2.
  const float scale = ImGui::GetFontSize() / font->FontSize;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const char* const first = line.data();
    const char* const last = first + line.size();
    const char* at = first;
    // Runs at least once, so an empty line still gets a row and keeps its height.
    do {
      const char* cut = width > 0.0f ? font->CalcWordWrapPositionA(scale, at, last, width) : last;
      if (cut == at && at < last) {  // a word wider than the row is cut between characters
        unsigned int c = 0;
        // Takes at least one byte, so the loop moves on even in the narrowest window.
        cut = at + ImTextCharFromUtf8(&c, at, last);
      }
      rows.push_back({i, static_cast<size_t>(at - first), static_cast<size_t>(cut - first)});
      at = cut;
      while (at < last && (*at == ' ' || *at == '\t')) ++at;
    } while (at < last);
  }
  ImGuiListClipper clipper;
  clipper.Begin(clipper_count(rows.size()), ImGui::GetTextLineHeightWithSpacing());
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const Row& row = rows[static_cast<size_t>(i)];
      const std::string& line = lines[row.line];
      ImGui::TextUnformatted(line.data() + row.begin, line.data() + row.end);
      // A later row begins past 0, so a wrapped line is marked once, with its first row.
      if (row.begin == 0) mark_text(line);
    }
  }
}

}  // namespace qm::ui
