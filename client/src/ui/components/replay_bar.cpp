// The replay bar.
#include "ui/components/replay_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "net/replay_view.hpp"
#include "shared/recording.hpp"
#include "ui/gui.hpp"
#include "ui/style.hpp"

namespace qm::ui::replay_bar {
namespace {

constexpr ImU32 kFill = IM_COL32(49, 49, 49, 255);
constexpr ImU32 kTrack = IM_COL32(80, 80, 80, 255);
constexpr ImU32 kPlayed = IM_COL32(96, 150, 214, 255);
constexpr ImU32 kMarker = IM_COL32(240, 200, 40, 255);
constexpr ImU32 kPlayhead = IM_COL32(255, 255, 255, 255);
constexpr float kTimelineHeight = 16.0f;

}  // namespace

std::string time_label(double seconds, double duration) {
  return recording::minutes_seconds(seconds) + " / " + recording::minutes_seconds(duration);
}

std::string speed_label(double speed) { return fmt::format("{:g}x", speed); }

// Maps x linearly onto the recording and holds it to the ends. With left 10, width 200 and
// duration 60, x 60 gives 50 / 200 = 0.25, so 15 s, and x 300 is held to 60 s. The comparisons are
// negated so that a NaN width or duration returns 0 along with zero and negative ones, before
// anything divides by them.
double time_at(float x, float left, float width, double duration) {
  if (!(width > 0.0f) || !(duration > 0.0)) return 0.0;
  return std::clamp(static_cast<double>((x - left) / width), 0.0, 1.0) * duration;
}

// The inverse of time_at within the timeline: with left 10, width 200 and duration 60, 15 s lands
// on x 60. Times outside the recording are held to the nearer end, and a recording without length
// puts everything at the left edge instead of dividing by zero.
float x_of(double seconds, float left, float width, double duration) {
  if (!(duration > 0.0)) return left;
  return left + width * static_cast<float>(std::clamp(seconds / duration, 0.0, 1.0));
}

void draw(PanelContext& context) {
  const ReplayView* replay = context.replay;
  if (!replay) return;
  const double duration = replay->duration();

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Given anew each frame, so the bar stays on the bottom edge when the viewport is resized.
  ImGui::SetNextWindowPos({viewport->Pos.x, viewport->Pos.y + viewport->Size.y - kHeight});
  ImGui::SetNextWindowSize({viewport->Size.x, kHeight});
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
  if (begin_styled_window("##replay_bar", ImGui::ColorConvertU32ToFloat4(kFill), {8.0f, 5.0f}, 0.0f, kFlags)) {
    // The timeline, across the window: a click seeks, and so does every move of a drag.
    const float width = ImGui::GetContentRegionAvail().x;
    // Taken before the button is submitted, which moves the cursor on; all drawing below is placed
    // from this corner.
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    // ImGui does not accept an invisible button of zero width, hence the minimum of 1. time_at
    // still gets the unadjusted width and answers 0 when there is none.
    ImGui::InvisibleButton("##timeline", {std::max(width, 1.0f), kTimelineHeight});
    mark_item("replay_bar.timeline");
    const float left = corner.x;
    const float mouse_x = ImGui::GetIO().MousePos.x;
    // A seek may change the screen under a drag, and a window appearing takes the focus: the drag
    // holds on to the timeline regardless.
    if (ImGui::IsItemActive()) ImGui::GetCurrentContext()->ActiveIdNoClearOnFocusLoss = true;
    // The release too: a pointer that moves and lets go between two frames ends the drag where it let go.
    if ((ImGui::IsItemActive() && (ImGui::IsItemActivated() || ImGui::GetIO().MouseDelta.x != 0.0f)) ||
        ImGui::IsItemDeactivated())
      context.ask.seek(time_at(mouse_x, left, width, duration));
    // Uses the same mapping as the seek, so the tooltip names the very time a click there asks
    // for.
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", recording::minutes_seconds(time_at(mouse_x, left, width, duration)).c_str());
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float mid = corner.y + kTimelineHeight / 2.0f;
    // Taken from the replay's own time, not from the pointer: during a drag the playhead shows
    // where the replay stands, not where the seek is headed.
    const float now_x = x_of(replay->time(), left, width, duration);
    // The draw list paints in order: track, played part, markers, then the playhead on top. The
    // track is 6 high in the middle of the 16 high strip that takes clicks.
    draw->AddRectFilled({left, mid - 3.0f}, {left + width, mid + 3.0f}, kTrack);
    draw->AddRectFilled({left, mid - 3.0f}, {now_x, mid + 3.0f}, kPlayed);
    // Converted to seconds as a double, which keeps the fraction, so that markers less than a
    // second apart do not fall on one spot.
    for (const auto marker : replay->markers()) {
      const float x = x_of(std::chrono::duration<double>(marker).count(), left, width, duration);
      draw->AddRectFilled({x - 1.0f, corner.y}, {x + 1.0f, corner.y + kTimelineHeight}, kMarker);
    }
    draw->AddRectFilled({now_x - 1.5f, corner.y + 1.0f}, {now_x + 1.5f, corner.y + kTimelineHeight - 1.0f}, kPlayhead);

    // The controls under it.
    if (ImGui::Button(replay->paused() ? "Play" : "Pause", {56.0f, 0.0f})) context.ask.toggle_pause();
    mark_item("replay_bar.pause");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Play or pause (Space)");
    ImGui::SameLine();
    // A step down, not a speed. No limit is checked here, and the label that follows shows what
    // the replay reports, not what was asked for.
    if (ImGui::Button("-")) context.ask.change_speed(-1);
    mark_item("replay_bar.slower");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Slower");
    ImGui::SameLine();
    const std::string speed = speed_label(replay->speed());
    // Lowers the plain text by the frame padding so that it lines up with the labels of the
    // buttons beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(speed.c_str());
    mark_text(speed);
    ImGui::SameLine();
    if (ImGui::Button("+")) context.ask.change_speed(1);
    mark_item("replay_bar.faster");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Faster");
    ImGui::SameLine(0.0f, 3.0f * ImGui::GetStyle().ItemSpacing.x);
    const std::string time = time_label(replay->time(), duration);
    ImGui::TextUnformatted(time.c_str());
    mark_text(time);
    ImGui::SameLine(0.0f, 3.0f * ImGui::GetStyle().ItemSpacing.x);
    ImGui::TextDisabled("J / L: 5 s back / forward   , / .: previous / next marker");
  }
  // Outside the if because ImGui wants End for each begun window, whatever Begin returned.
  ImGui::End();
  // Over whatever the screen shows: a full-window screen or a side window moved down there.
  if (ImGuiWindow* window = ImGui::FindWindowByName("##replay_bar"); window && window->Active)
    ImGui::BringWindowToDisplayFront(window);
}

}  // namespace qm::ui::replay_bar
