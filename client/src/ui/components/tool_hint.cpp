/*
 * Words the hint for the armed tool and draws it as a centred notice above the bottom edge. text()
 * visits the current tool mode and builds the sentence for it, looking up the server's name where
 * a building or plant is being placed. draw() asks for that sentence each frame and opens no
 * window when there is none. No state is kept here, so the hint follows the tool mode by itself.
 */
#include "ui/components/tool_hint.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "ui/components/chrome_layout.hpp"
#include "ui/gui.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::tool_hint {
namespace {

constexpr float kBottomMargin = 12.0f;

// The server's name for a building or plant type, or the type itself before the list has come.
template <class Info>
std::string name_of(const std::optional<std::vector<Info>>& list, const std::string& type) {
  // The type itself is also the answer when the list has no such id or gives it an empty name.
  if (list) {
    const auto found = std::find_if(list->begin(), list->end(), [&](const Info& i) { return i.id == type; });
    if (found != list->end() && !found->name.empty()) return one_line(found->name);
  }
  return one_line(type);
}

}  // namespace

std::optional<std::string> text(const GameState& game) {
  const Tools& tools = game.interaction().tools;
  const WorldMirror& world = game.world();
  constexpr std::string_view kDrag = "drag a rectangle, Esc to cancel";
  constexpr std::string_view kPaint = "click or drag over tiles, Esc to cancel";
  return std::visit(
      [&](const auto& mode) -> std::optional<std::string> {
        using Mode = std::decay_t<decltype(mode)>;
        // The parameter `mode` does not get in the way of the namespace of that name: before `::`
        // the language looks only for namespaces and types.
        if constexpr (std::is_same_v<Mode, mode::ZoneArmed> || std::is_same_v<Mode, mode::ZoneDrag>) {
          return fmt::format("{} zone: {}", display_name(tools.zone_type()), kDrag);
        } else if constexpr (std::is_same_v<Mode, mode::BulkDesignate> || std::is_same_v<Mode, mode::BulkDrag>) {
          return fmt::format("{}: {}", display_name(mode.kind), kDrag);
        } else if constexpr (std::is_same_v<Mode, mode::PlaceBuilding>) {
          return fmt::format("Build {}: {}", name_of(world.buildables, mode.building_type), kPaint);
        } else if constexpr (std::is_same_v<Mode, mode::PlacePlant>) {
          return fmt::format("Plant {}: {}", name_of(world.plantables, mode.plant_type), kPaint);
        } else if constexpr (std::is_same_v<Mode, mode::DebugGoblin>) {
          return std::string("Spawn a goblin: click a tile, Esc to cancel");
        } else {
          // Modes not named above end here, so a newly added mode shows no hint until it gets a
          // branch.
          return std::nullopt;
        }
      },
      tools.mode());
}

void draw(PanelContext& context) {
  const std::optional<std::string> hint = text(context.game);
  if (!hint) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The pivot {0.5, 1} puts the middle of the window's lower edge on this point, so a taller text
  // grows upwards, clear of any bottom bar.
  ImGui::SetNextWindowPos({viewport->Pos.x + viewport->Size.x / 2.0f,
                           viewport->Pos.y + viewport->Size.y - kBottomMargin - context.bottom_bar_height()},
                          ImGuiCond_Always, {0.5f, 1.0f});
  // Clicks go through to the map under it, where the tool is used.
  if (ImGui::Begin("##tool_hint", nullptr, kNoticeWindowFlags)) label(*hint);
  ImGui::End();
}

}  // namespace qm::ui::tool_hint
