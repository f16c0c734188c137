// The faction goals window.
#include "ui/components/faction_goals_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "base/log.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::faction_goals_panel {
namespace {

constexpr float kWidth = 320.0f;
// The goal list scrolls past this height, so the controls under it stay on the screen.
constexpr float kMaxListHeight = 240.0f;

// Moves the cursor so a small button reading `text` ends at the right edge of the current row.
void to_right_end(const char* text) {
  // SameLine has to come before the measurement, so that the space is counted from the end of the
  // last item. With 200 points left and a 60 point button the cursor moves 140. When the button
  // does not fit, the cursor stays and the button directly follows the text.
  const float width = ImGui::CalcTextSize(text).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  ImGui::SameLine();
  const float spare = ImGui::GetContentRegionAvail().x - width;
  if (spare > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + spare);
}

// A label cut at `width`: a long goal must not run under its row's button and hide it.
void clipped_label(const std::string& text, float width) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The last argument intersects this rectangle with the current one, so a half-scrolled row is
  // still cut at the list's edge. A negative width is raised to 0 to keep the rectangle from
  // turning inside out.
  ImGui::PushClipRect(at, {at.x + std::max(width, 0.0f), at.y + ImGui::GetTextLineHeightWithSpacing()}, true);
  label(text);
  ImGui::PopClipRect();
  // Asks about the last item, so it has to stay ahead of any other widget. The text goes through
  // "%s" because a percent sign in an id would otherwise be read as a format.
  if (ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x > width && ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", text.c_str());
}

// True when the row's "Remove" was clicked.
bool goal_row(const FactionGoal& goal, size_t index) {
  // Every row has a button reading "Remove"; the index keeps their ImGui ids apart, or clicks on
  // them would collide.
  ImGui::PushID(static_cast<int>(index));
  const ImGuiStyle& style = ImGui::GetStyle();
  // The same width that to_right_end works out for this text. The two must agree, or the label is
  // cut in the wrong place and the button covers it or leaves a gap.
  const float button = ImGui::CalcTextSize("Remove").x + 2.0f * style.FramePadding.x;
  clipped_label(row_label(goal), ImGui::GetContentRegionAvail().x - button - style.ItemSpacing.x);
  to_right_end("Remove");
  const bool clicked = marked_small_button("Remove", fmt::format("goals.remove:{}@{}", goal.def_id, goal.area_id));
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Stop planning this goal (zones/designations stay)");
  ImGui::PopID();
  return clicked;
}

// Sends the request and notes it, but leaves the goal list alone: the row stays until the world's
// my_faction_goals changes.
void remove_goal(GoalsPanelState& own, Orders& orders, const FactionGoal& goal) {
  orders.send(msg::RemoveFactionGoal{goal.def_id, goal.area_id});
  own.note = removed_notice(goal);
  log_line(fmt::format("[ui] RemoveFactionGoal {} area={}", goal.def_id, goal.area_id));
}

void goal_list(const GameState& game, GoalsPanelState& own, Orders& orders) {
  const std::vector<FactionGoal>& goals = game.world().my_faction_goals;
  if (goals.empty()) {
    weak_label("No active goals.");
    return;
  }
  // Laid out only where the list shows: a faction may hold thousands of goals.
  const float row = ImGui::GetTextLineHeightWithSpacing();
  // The last row has no spacing after it, so one spacing comes off. With rows of 20 and a spacing
  // of 4, 5 goals need 96 points, while 13 would need 256 and are held at 240.
  const float height =
      std::min(static_cast<float>(goals.size()) * row - ImGui::GetStyle().ItemSpacing.y, kMaxListHeight);
  // Acted on only after the loop and EndChild, so sending the order and changing the note never
  // happen in the middle of laying out rows.
  std::optional<size_t> removed;
  if (ImGui::BeginChild("goals", {0.0f, height})) {
    ImGuiListClipper clipper;
    // The clipper places the rows it skips by this height alone, so goal_row must stay exactly one
    // text line high or the scrolling drifts.
    clipper.Begin(clipper_count(goals.size()), row);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const auto index = static_cast<size_t>(i);
        if (goal_row(goals[index], index)) removed = index;
      }
    }
  }
  // Needed even when BeginChild returned false, unlike EndCombo, which is called only for an open
  // combo.
  ImGui::EndChild();
  if (removed) remove_goal(own, orders, goals[*removed]);
}

void template_combo(GoalsPanelState& own) {
  // The stored index is brought into range before it is used to read kTemplates.
  own.template_index = clamped_template(own.template_index);
  ImGui::SetNextItemWidth(-1.0f);
  const bool open = text_combo("##template", std::string(kTemplates[own.template_index]), "goals.template");
  if (!open) return;
  for (size_t i = 0; i < kTemplates.size(); ++i) {
    const bool current = i == own.template_index;
    // Selectable reads a C string, so each template has to be null-terminated, as a view over a
    // whole literal is; a view cut from a longer string would show the rest too.
    if (ImGui::Selectable(kTemplates[i].data(), current)) own.template_index = i;
    mark_item("goals.template:{}", i);
    if (current) ImGui::SetItemDefaultFocus();
  }
  ImGui::EndCombo();
}

void add_button(const GameState& game, GoalsPanelState& own, Orders& orders) {
  const bool clicked = marked_button("Add goal", "goals.add");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Send AddFactionGoal for this area (server rejects duplicates)");
  if (!clicked) return;
  // Without an active area there is nothing to attach the goal to, so no order goes out and the
  // note tells the player why.
  if (game.world().active_area_id.empty()) {
    own.note = std::string(kNoAreaNotice);
    return;
  }
  const std::string def_id(kTemplates[clamped_template(own.template_index)]);
  orders.send(msg::AddFactionGoal{def_id, game.world().active_area_id});
  // Written as soon as the order is sent, so it says "Requested": the server may still turn the
  // goal down.
  own.note = added_notice(def_id, game.world().active_area_id);
  log_line(fmt::format("[ui] AddFactionGoal {} area={}", def_id, game.world().active_area_id));
}

void contents(PanelContext& context, GoalsPanelState& own) {
  const GameState& game = context.game;
  ImGui::PushTextWrapPos(0.0f);
  weak_label("Attach planner goals to your faction on the current map.");
  ImGui::PopTextWrapPos();
  space(6.0f);
  ImGui::Separator();
  space(6.0f);

  label("Active goals");
  to_right_end("Refresh");
  if (marked_small_button("Refresh", "goals.refresh")) context.orders.send(msg::GetMyFactionGoals{});
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Fetch latest goal list from server");
  goal_list(game, own, context.orders);
  ImGui::Separator();

  label("Area:");
  ImGui::SameLine();
  ImGui::PushFont(context.gui.fonts.monospace);
  wrapped_label(game.world().active_area_id.empty() ? std::string_view("(no area)")
                                                    : std::string_view(game.world().active_area_id));
  ImGui::PopFont();

  ImGui::AlignTextToFramePadding();
  label("Template:");
  ImGui::SameLine();
  template_combo(own);
  add_button(game, own, context.orders);

  // The note lives in the panel's state, not in the frame, so it stays up until another add or
  // remove replaces it.
  if (!own.note.empty()) {
    ImGui::Separator();
    wrapped_label(own.note);
    mark_item("goals.status");
  }

  ImGui::Separator();
  ImGui::PushFont(context.gui.fonts.small);
  weak_label("O \u2014 toggle this panel");
  ImGui::PopFont();
}

}  // namespace

std::string row_label(const FactionGoal& goal) {
  return fmt::format("{} @ {}", goal.def_id, short_area_id(goal.area_id));
}

std::string added_notice(std::string_view def_id, std::string_view area_id) {
  return fmt::format("Requested {} on {}.", def_id, area_id);
}

std::string removed_notice(const FactionGoal& goal) {
  return fmt::format("Requested remove {} on {}.", goal.def_id, short_area_id(goal.area_id));
}

// Relies on kTemplates having at least one entry, since size() - 1 would wrap on an empty list.
// With 5 templates, index 9 becomes 4.
size_t clamped_template(size_t index) { return std::min(index, kTemplates.size() - 1); }

// Turns the open state, seen each frame, into one request per opening. The first open frame
// returns the request and sets the flag, later ones return nothing, and a closed frame clears the
// flag so that reopening fetches again.
Requests fetch_once_open(GoalsPanelState& own, bool open) {
  if (!open) {
    own.requested = false;
    return {};
  }
  if (own.requested) return {};
  own.requested = true;
  return {msg::GetMyFactionGoals{}};
}

// The fetch check runs ahead of both early returns because it must also see the closed frames;
// skipped there, its flag would stay set and the next opening would show a stale list.
void draw(PanelContext& context, GoalsPanelState& own) {
  const WindowLayout& layout = context.game.panels().layout;
  // Asked for even while the debug tools hide the window.
  context.orders.send_all(fetch_once_open(own, layout.goals));
  if (!layout.goals) return;
  // Hidden, not closed, while the debug tools are off: turning them back on shows it as it was.
  if (!layout.debug_tools) return;

  // The size limits must be set before Begin, as they apply to the next window. A 600 point screen
  // allows a height of 540, and beside_toolbar puts the first position at (158, 42).
  place_side_window(beside_toolbar(8.0f, 8.0f), kWidth, context.input.window_height - 60.0f);
  if (ImGui::Begin("faction goals (debug)", nullptr, kSideWindowFlags)) {
    const WrapAtEdge wrap;
    contents(context, own);
  }
  ImGui::End();
}

}  // namespace qm::ui::faction_goals_panel
