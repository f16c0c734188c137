// The banner over the map while the connection is lost.
#include "ui/components/connection_banner.hpp"

#include <imgui.h>

#include <cmath>

#include <fmt/format.h>

#include "ui/components/chrome_layout.hpp"
#include "ui/gui.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::connection_banner {
namespace {

// Measured from the cursor where the text starts, not from the window's edge. The window sizes
// itself to its contents, so short lines keep the banner narrow and only a longer one breaks at
// 520 points.
constexpr float kWrapWidth = 520.0f;
// Clear of the HUD bar and of the toast under it, which says what became of an order.
constexpr float kBelowHud = 44.0f;
const ImVec4 kBackground{0.35f, 0.08f, 0.06f, 1.0f};  // opaque: nothing behind shows through

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added step. The return after it covers a value that matches no case.
std::string_view step_text(ConnectStep step) {
  switch (step) {
    case ConnectStep::Resolving: return "resolving the address";
    case ConnectStep::Connecting: return "connecting";
    case ConnectStep::Securing: return "securing the connection";
    case ConnectStep::Upgrading: return "upgrading to WebSocket";
    case ConnectStep::LoggingIn: return "logging in";
  }
  return "connecting";
}

// After the reason and any last failure comes at most one state line, by precedence: a refusal
// hides a running try, and a running try hides the countdown. With none of the three set, the
// banner ends at the lines above.
std::vector<std::string> lines(const ConnectionLoss& loss, std::optional<ConnectStep> reconnecting, double now) {
  std::vector<std::string> out{"Connection lost: " + loss.reason};
  if (!loss.last_failure.empty()) out.push_back("Reconnect failed: " + loss.last_failure);
  if (loss.refusal) {
    out.push_back("The server refused the player: " + *loss.refusal);
  } else if (reconnecting) {
    out.push_back(fmt::format("Reconnecting: {}...", step_text(*reconnecting)));
  } else if (loss.next_try) {
    // Clamped so a try that is already due reads 0 and not a negative count. With next_try at 12.0
    // and now at 9.4, 2.6 s are left and the line says 3 s.
    const double left = std::max(*loss.next_try - now, 0.0);
    out.push_back(fmt::format("Reconnecting in {} s", static_cast<long long>(std::ceil(left))));
  }
  return out;
}

// A refusal is not looked at here, so the button stays on offer after one.
bool offers_reconnect(const ConnectionLoss& loss, std::optional<ConnectStep> reconnecting) {
  return !loss.replayed && !reconnecting;
}

void draw(PanelContext& context) {
  if (!context.loss) return;
  const ConnectionLoss& loss = *context.loss;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The pivot {0.5, 0} puts the middle of the banner's top edge on this point, which keeps it
  // centred whatever its width. It is set again each frame, so it follows a resized viewport.
  ImGui::SetNextWindowPos({viewport->Pos.x + viewport->Size.x / 2.0f, viewport->Pos.y + below_hud(kBelowHud)},
                          ImGuiCond_Always, {0.5f, 0.0f});
  // Pushed before Begin, which draws the background, and popped after End whether or not the
  // contents were drawn.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kBackground);
  // Unlike kNoticeWindowFlags this leaves out NoInputs, because the banner has buttons to click.
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##connection_banner", nullptr, kFlags)) {
    // The group turns the lines and buttons into one ImGui item, so the mark set after EndGroup is
    // for the whole banner and not just its last button.
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWrapWidth);
    // Reasons and refusals carry the server's own words.
    for (const std::string& line : lines(loss, context.reconnecting, context.frame_clock)) label(one_line(line));
    ImGui::PopTextWrapPos();
    if (offers_reconnect(loss, context.reconnecting)) {
      if (marked_button("Reconnect", "banner.reconnect")) context.ask.reconnect();
      ImGui::SameLine();
    }
    if (marked_button("Leave", "banner.leave")) context.ask.leave_game();
    ImGui::EndGroup();
    mark_item("banner");
  }
  ImGui::End();
  ImGui::PopStyleColor();
}

}  // namespace qm::ui::connection_banner
