#include "ui/components/notices.hpp"

#include <imgui.h>

#include <string_view>
#include <vector>

#include "ui/components/hud.hpp"
#include "ui/gui.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::notices {
namespace {

// Past this a notice wraps: a long refusal stays readable without crossing the whole map.
constexpr float kMaxWidth = 560.0f;
const ImVec4 kErrorText{1.0f, 0.72f, 0.62f, 1.0f};

}  // namespace

void draw(PanelContext& context) {
  const std::vector<std::string_view> showing = context.diagnostics.notices_at(context.frame_clock);
  if (showing.empty()) return;
  // Below the toast's line when one shows, so the two never cover each other.
  const ImGuiStyle& style = ImGui::GetStyle();
  const bool toast = !context.game.panels().toast.at(context.frame_clock).empty();
  const float toast_height = toast ? ImGui::GetTextLineHeight() + 2.0f * style.WindowPadding.y + 4.0f : 0.0f;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(
      {viewport->Pos.x + viewport->Size.x / 2.0f, viewport->Pos.y + hud::kHeight + 8.0f + toast_height},
      ImGuiCond_Always, {0.5f, 0.0f});
  if (ImGui::Begin("##notices", nullptr, kNoticeWindowFlags)) {
    ImGui::PushTextWrapPos(std::min(kMaxWidth, viewport->Size.x * 0.8f));
    ImGui::PushStyleColor(ImGuiCol_Text, kErrorText);
    int index = 0;
    for (const std::string_view text : showing) {
      label(text);
      mark_item("notice:{}", index++);
    }
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
  }
  ImGui::End();
}

}  // namespace qm::ui::notices
