/*
 * Shows the diagnostics log as a scrolling list in a side window while the panel layout has it
 * switched on. On each frame the records are turned into single-line rows afresh, so no copy of
 * the log is kept between frames. Closing the window only sends a toggle request; the layout
 * itself is not written here.
 */
#include "ui/components/messages_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "ui/gui.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::messages_window {
namespace {

constexpr float kWidth = 520.0f;
constexpr float kListHeight = 260.0f;

}  // namespace

std::string row_text(const Diagnostic& diagnostic) {
  return fmt::format("{}  {}", diagnostic.time, one_line(diagnostic.line));
}

void draw(PanelContext& context) {
  if (!context.game.panels().layout.messages) return;
  const float left = kToolbarWidth + 12.0f;
  // With 150 points of room the width is 200, with 400 it is 400, with 900 it is kWidth.
  place_side_window({left, kHudHeight + 12.0f}, std::min(kWidth, std::max(context.input.window_width - left, 200.0f)),
                    context.input.window_height - kHudHeight - 24.0f);
  bool open = true;
  if (ImGui::Begin("Messages", &open, kSideWindowFlags)) {
    mark_item("messages.title");
    const auto& lines = context.diagnostics.lines();
    if (lines.empty()) {
      const WrapAtEdge wrap;
      weak_label(kNothingYet);
    } else {
      std::vector<std::string> rows;
      rows.reserve(lines.size());
      for (const Diagnostic& d : lines) rows.push_back(row_text(d));
      if (ImGui::BeginChild("messages.list", {0.0f, kListHeight})) {
        // The newest line stays in sight while the player has not scrolled back to read older ones.
        const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
        clipped_lines(rows);
        // Has to follow the rows: it scrolls to the cursor, which by then is past the last one,
        // and 1.0 puts that spot at the bottom.
        if (at_end) ImGui::SetScrollHereY(1.0f);
      }
      ImGui::EndChild();
      mark_item("messages.list");
    }
  }
  ImGui::End();
  if (!open) context.ask.toggle_messages();
}

}  // namespace qm::ui::messages_window
