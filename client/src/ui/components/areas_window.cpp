// The areas window.
#include "ui/components/areas_window.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

#include "ui/components/chrome_layout.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::areas_window {
namespace {

constexpr float kWidth = 260.0f;
// The rows scroll past this height: a world may hold thousands of areas.
constexpr float kMaxListHeight = 400.0f;

// Looks at `id`: at once from the cache, where its camera waits as it was left, else once the
// server has sent the area.
void view(PanelContext& context, const std::string& id) {
  if (context.game.world().areas.contains(id)) {
    context.ask.show_area(id);
  } else {
    context.orders.send(msg::GoToArea{id});
  }
}

// True when the row's "View" was clicked.
bool row(const std::string& id, bool active, int index) {
  bool viewed = false;
  ImGui::PushID(index);
  // Labels are aligned to the button's frame so every row has the height the clipper counts on.
  ImGui::AlignTextToFramePadding();
  const std::string text = row_label(id, active);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float button =
      active ? 0.0f : ImGui::CalcTextSize("View").x + 2.0f * style.FramePadding.x + style.ItemSpacing.x;
  // A long id is cut before the button, which stays in reach; its tooltip shows it whole.
  const float width = std::max(ImGui::GetContentRegionAvail().x - button, 0.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::PushClipRect(at, {at.x + width, at.y + ImGui::GetFrameHeightWithSpacing()}, true);
  label(text);
  ImGui::PopClipRect();
  mark_item("areas.row:{}", id);
  const float text_width = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x;
  if (text_width > width && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
  if (!active) {
    ImGui::SameLine(at.x - ImGui::GetWindowPos().x + ImGui::GetScrollX() + std::min(text_width, width) +
                    style.ItemSpacing.x);
    viewed = marked_button("View", "areas.view:" + id);
  }
  ImGui::PopID();
  return viewed;
}

void rows(PanelContext& context) {
  const std::vector<std::string>& ids = context.game.world().debug_area_ids;
  // With no active area, an empty id from the server is just another area.
  const std::string& active = context.game.world().active_area_id;
  const float row_height = ImGui::GetFrameHeightWithSpacing();
  const float height = std::min({static_cast<float>(ids.size()) * row_height - ImGui::GetStyle().ItemSpacing.y,
                                 kMaxListHeight, std::max(context.input.window_height - 120.0f, row_height)});
  std::optional<size_t> viewed;
  if (ImGui::BeginChild("areas", {0.0f, height})) {
    ImGuiListClipper clipper;
    clipper.Begin(clipper_count(ids.size()), row_height);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const std::string& id = ids[static_cast<size_t>(i)];
        if (row(id, !active.empty() && id == active, i)) viewed = static_cast<size_t>(i);
      }
    }
  }
  ImGui::EndChild();
  if (viewed) view(context, ids[*viewed]);
}

}  // namespace

std::string row_label(std::string_view area_id, bool active) {
  return active ? fmt::format("> {}", area_id) : std::string(area_id);
}

void draw(PanelContext& context) {
  const GameState& game = context.game;
  if (!game.panels().layout.debug_tools || !game.panels().layout.areas) return;
  ImGui::SetNextWindowSize({kWidth, 0.0f});
  if (ImGui::Begin("areas (debug)", nullptr, kSideWindowFlags)) {
    const WrapAtEdge wrap;
    if (marked_button("Refresh", "areas.refresh")) context.orders.send(msg::GetDebugWorldMeta{});
    ImGui::Separator();
    if (game.world().debug_area_ids.empty()) {
      label("No areas yet \u2014 press Refresh");
    } else {
      rows(context);
    }
  }
  ImGui::End();
}

}  // namespace qm::ui::areas_window
