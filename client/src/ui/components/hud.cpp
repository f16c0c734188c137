// The HUD bar.
#include "ui/components/hud.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "net/replay_view.hpp"
#include "shared/calendar.hpp"
#include "shared/recording.hpp"
#include "ui/style.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::hud {
namespace {

// Draws the strip across the top of the playing screen and makes the texts it shows. The label
// functions only read what they are given and return strings; draw measures those strings and
// places them in three equal columns. The frame rate takes a separate path: advance gathers frame
// durations in a FrameRateMeter, while draw prints the rate it finds in the context. Drawing
// changes no game state, and the one button passes its request on through context.ask.
constexpr uint64_t kTicksPerDay = 24 * kTicksPerHour;
constexpr uint64_t kTicksPerSeason = 15 * kTicksPerDay;
// Four seasons of 15 days make a year of 60 days, or 1440 hours.
constexpr uint64_t kTicksPerYear = 4 * kTicksPerSeason;
// Indexed by the number of whole seasons gone in the year, so its length must match the four
// seasons in kTicksPerYear.
constexpr std::array<std::string_view, 4> kSeasons{"Spring", "Summer", "Autumn", "Winter"};

constexpr float kPadLeft = 8.0f;
constexpr float kPadRight = 8.0f;
constexpr float kPadTop = 8.0f;
constexpr float kPadBottom = 2.0f;
constexpr ImU32 kFill = IM_COL32(49, 49, 49, 255);

// 1 / seconds as a whole rate: negative and not-a-number rates are 0, an instant frame the largest.
uint32_t rate_of(double frame_seconds) {
  const double rate = 1.0 / frame_seconds;
  // Written as a negated comparison because not-a-number compares false with everything and so
  // ends up here too.
  if (!(rate > 0.0)) return 0;
  // Converting a double beyond the range of uint32_t is undefined, so large rates, and the
  // infinity a zero-second frame gives, stop here.
  if (rate >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(rate);
}

}  // namespace

std::string replay_label(double seconds, double duration, bool paused, bool ended) {
  // The end wins over the pause: a replay that is both shows no times and no "(paused)".
  if (ended) return "Replay ended";
  return fmt::format("Replay {} / {}{}", recording::minutes_seconds(seconds), recording::minutes_seconds(duration),
                     paused ? " (paused)" : "");
}

// Peels off years, seasons, days and hours in turn, each from the remainder of the last. Years and
// days count from 1, hours from 0: a tick 77 days and 5 hours in is one year, then one season,
// then 2 days and 5 hours, which reads "Y2 Summer 3 05:00".
std::string clock_label(uint64_t world_tick) {
  const uint64_t years = world_tick / kTicksPerYear;
  const auto year = static_cast<uint32_t>(std::min<uint64_t>(years + 1, std::numeric_limits<uint32_t>::max()));
  uint64_t rest = world_tick % kTicksPerYear;
  // The remainder is less than a year, so the index is 0 to 3.
  const std::string_view season = kSeasons[rest / kTicksPerSeason];
  rest %= kTicksPerSeason;
  const uint64_t day = rest / kTicksPerDay + 1;
  const uint64_t hour = rest % kTicksPerDay / kTicksPerHour;
  return fmt::format("Y{} {} {} {:02}:00", year, season, day, hour);
}

std::string area_label(const GameState& game) {
  if (const AreaCache* area = game.active_area(); area && !area->map_display_name.empty())
    return area->map_display_name;
  return short_area_id(game.world().active_area_id);
}

std::string statistics_label(size_t entity_count, float zoom, uint32_t frames_per_second) {
  // The cap and the padding together keep the rate three characters wide: 7 gives "  7fps" and
  // 1200 gives "999fps".
  return fmt::format("{} ent | {:.1f}x | {:>3}fps", entity_count, zoom, std::min<uint32_t>(frames_per_second, 999));
}

// The rate shown is that of the frame that crosses the threshold, not an average. With frames of
// 0.016 seconds the sum passes 0.05 on the fourth, at 0.064, and 62 is shown; the sum then
// restarts from zero.
void advance(FrameRateMeter& meter, double frame_seconds) {
  meter.accumulator += static_cast<float>(frame_seconds);
  if (!(meter.accumulator >= 0.05f)) return;
  meter.shown = rate_of(frame_seconds);
  meter.accumulator = 0.0f;
}

bool may_rename_active_map(const GameState& game) {
  const AreaCache* area = game.active_area();
  return area && !game.world().active_area_id.empty() && area->map_owner_id == game.world().my_player_id;
}

void draw(PanelContext& context) {
  const GameState& game = context.game;

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Set anew each frame without a condition, so the bar follows the main window when it moves or
  // is resized.
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize({viewport->Size.x, kHeight});
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
  const bool shown = begin_styled_window("##hud", ImGui::ColorConvertU32ToFloat4(kFill), {0.0f, 0.0f}, 0.0f, kFlags);
  if (shown) {
    // Three equal columns inside the margins; each item is centred in the 24-point row.
    const float column = (viewport->Size.x - kPadLeft - kPadRight) / 3.0f;
    const float row = kHeight - kPadTop - kPadBottom;
    // The cursor sets the top of the text, so half the height left over in the row goes above it.
    const float text_y = kPadTop + (row - ImGui::GetTextLineHeight()) / 2.0f;

    const std::string clock = clock_label(game.world().world_tick);
    ImGui::SetCursorPos({kPadLeft, text_y});
    ImGui::TextUnformatted(clock.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Game clock (year / season / day / hour)");

    if (const ReplayView* replay = context.replay) {
      const std::string label = replay_label(replay->time(), replay->duration(), replay->paused(), replay->ended());
      // Replay label and flash follow the clock on its line, so the flash moves right when a
      // replay label stands before it.
      ImGui::SameLine(0.0f, 2.0f * ImGui::GetStyle().ItemSpacing.x);
      ImGui::TextUnformatted(label.c_str());
      mark_text(label);
    }
    if (const std::string_view flash = game.panels().hud_flash.at(context.frame_clock); !flash.empty()) {
      ImGui::SameLine(0.0f, 2.0f * ImGui::GetStyle().ItemSpacing.x);
      // A string_view need not end in a null character, so the end is passed as well.
      ImGui::TextUnformatted(flash.data(), flash.data() + flash.size());
      mark_text(std::string(flash));
    }

    const std::string area = area_label(game);
    const float area_width = ImGui::CalcTextSize(area.c_str()).x;
    // On a viewport 1216 wide a column is 400, and a name 100 wide starts at 8 + 400 + 150 = 558,
    // centred on 608.
    ImGui::SetCursorPos({kPadLeft + column + (column - area_width) / 2.0f, text_y});
    ImGui::TextUnformatted(area.c_str());
    mark_item("hud.area");

    const AreaCache* active = game.active_area();
    const std::string statistics = statistics_label(active ? active->entities.size() : 0,
                                                    game.interaction().camera.zoom(), context.frames_per_second);
    const float right = kPadLeft + 3.0f * column;
    // Aligned by its right edge: a longer text starts further left, and the rename button, placed
    // from this value, moves with it.
    const float statistics_x = right - ImGui::CalcTextSize(statistics.c_str()).x;
    ImGui::SetCursorPos({statistics_x, text_y});
    ImGui::TextUnformatted(statistics.c_str());

    if (may_rename_active_map(game)) {
      const ImGuiStyle& style = ImGui::GetStyle();
      // The button's place depends on its width before it is drawn, so the width is worked out as
      // ImGui does: the text plus the frame padding on both sides.
      const float button_width = ImGui::CalcTextSize("Rename map").x + 2.0f * style.FramePadding.x;
      ImGui::SetCursorPos(
          {statistics_x - style.ItemSpacing.x - button_width, kPadTop + (row - ImGui::GetFrameHeight()) / 2.0f});
      const bool rename = ImGui::Button("Rename map");
      mark_item("hud.rename");
      if (rename) context.ask.open_rename_dialog();
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Rename this map (you own it)");
    }
  }
  // ImGui wants End for each begun window, even when its contents are skipped.
  ImGui::End();
}

}  // namespace qm::ui::hud
