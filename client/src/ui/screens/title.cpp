// The title screen's form and the connecting box.
#include "ui/screens/title.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "ui/components/connection_banner.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/text_fields.hpp"
#include "ui/widgets/atlas_sprite.hpp"

namespace qm::ui::title {
namespace {

// Lays out the title form and the connecting box as columns placed around the centre of the main
// viewport. Both hand one Stack to the centred helpers, so the order of calls is the order of the
// rows. The form edits the address and name in the app state and raises `connect_requested`
// instead of connecting itself; the connecting box only reads the state. Connect is drawn only in
// frames where both values pass their checks, made after the fields have taken that frame's
// typing.
constexpr float kSplashSize = 48.0f;
constexpr float kMinContentWidth = 280.0f;
constexpr float kContentMargin = 48.0f;
constexpr float kColumnHalfHeight = 270.0f;
constexpr float kFieldWidth = 280.0f;
const ImVec2 kConnectingBox{420.0f, 220.0f};
const ImVec2 kConnectPadding{12.0f, 8.0f};

// The viewport's position is added because it need not start at the origin; at (0, 0) with size
// 1280 x 720 the centre is (640, 360).
ImVec2 panel_centre() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  return {viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f};
}

// The font is pushed before the text is measured, or the width used for centring would belong to
// another font. Text goes as begin and end pointers, since a string_view need not end in a NUL.
void centred_text(Stack& stack, ImFont* font, std::string_view text) {
  ImGui::PushFont(font);
  stack.centre(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  mark_text(text);
  ImGui::PopFont();
  stack.after();
}

void centred_field(Stack& stack, ImFont* font, const char* id, std::string& value, size_t limit = kNoLimit) {
  ImGui::PushFont(font);
  stack.centre(kFieldWidth);
  // Applies to the next item only, so nothing may be submitted between this and the field.
  ImGui::SetNextItemWidth(kFieldWidth);
  text_field(id, value, limit);
  ImGui::PopFont();
  mark_item(id);
  stack.after();
}

}  // namespace

void draw(Gui& gui, AppState& app) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const auto n = static_cast<float>(app.title_splash.size());
  // Sprites with gaps only between them: four at spacing 8 take 4 * 48 + 3 * 8 = 216. An empty
  // list gives a negative width, which the minimum on the next line absorbs.
  const float splash_width = n * kSplashSize + (n - 1.0f) * spacing;
  const float content_width = std::max(std::max(splash_width, kMinContentWidth) + kContentMargin, 1.0f);
  const ImVec2 centre = panel_centre();
  Stack stack(centre.x - content_width * 0.5f, content_width, centre.y - kColumnHalfHeight);

  centred_text(stack, gui.fonts.title, "Quillmere");
  mark_item("title");
  stack.space(24.0f);

  // The splash row: cells the sheet lacks are left out without a gap.
  stack.left();
  // Centred for the full list, so when cells are left out the remaining sprites sit left of the
  // middle.
  float x = stack.x() + std::max(0.0f, (stack.width() - splash_width) * 0.5f);
  // Taken once before the loop: each image moves the cursor down, and every sprite has to return
  // to this height.
  const float row_y = ImGui::GetCursorScreenPos().y;
  bool any = false;
  for (size_t i = 0; i < app.title_splash.size(); ++i) {
    const auto [cx, cy] = app.title_splash[i];
    const std::optional<SheetRegion> region = sheet_region(app.atlas, cx, cy, 1, 1);
    if (!region) continue;
    ImGui::SetCursorScreenPos({x, row_y});
    region_image(*region, {kSplashSize, kSplashSize});
    mark_item("splash{}", i);
    x += kSplashSize + spacing;
    any = true;
  }
  if (!any) ImGui::Dummy({0.0f, kMinInteractiveHeight});
  stack.after();
  stack.space(48.0f);

  centred_text(stack, gui.fonts.heading, "Server Address");
  stack.space(8.0f);
  centred_field(stack, gui.fonts.heading, "##server_address", app.server_address);
  if (!app.status_line.empty()) {
    centred_text(stack, gui.fonts.body, app.status_line);
    mark_item("status");
  } else {
    // The line's row is kept while it is empty: an error coming or going would move Player Name and
    // Connect between the player's aim and click.
    ImGui::PushFont(gui.fonts.body);
    stack.left();
    ImGui::Dummy({1.0f, ImGui::GetTextLineHeight()});
    ImGui::PopFont();
    stack.after();
  }
  stack.space(4.0f);
  centred_text(stack, gui.fonts.heading, "Player Name");
  mark_item("player_name_label");
  stack.space(8.0f);
  // A pasted long name is cut before it is ever validated or sent.
  centred_field(stack, gui.fonts.heading, "##player_name", app.player_name, kPlayerNameLimit);
  stack.space(8.0f);

  // Blanks around the address are tolerated here, but the name is checked as typed, so a space in
  // it keeps the button away.
  if (!trim_white_space(app.server_address).empty() && acceptable_player_name(app.player_name)) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, kConnectPadding);
    stack.space(8.0f);
    ImGui::PushFont(gui.fonts.heading);
    // A button is its label plus the frame padding on both sides, here 24 points more than the
    // text.
    stack.centre(ImGui::CalcTextSize("Connect").x + 2.0f * kConnectPadding.x);
    if (ImGui::Button("Connect")) app.connect_requested = true;
    mark_item("Connect");
    ImGui::PopFont();
    ImGui::PopStyleVar();
    stack.after();
  }
}

std::optional<std::string> step_line(const ConnectionShown& connection) {
  // An ended connection yields no line even if a step is still set.
  if (connection.ended || !connection.step) return std::nullopt;
  std::string text(connection_banner::step_text(*connection.step));
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + "...";
}

void draw_connecting(Gui& gui, const AppState& app, const ConnectionShown& connection) {
  const ImVec2 centre = panel_centre();
  Stack stack(centre.x - kConnectingBox.x * 0.5f, kConnectingBox.x, centre.y - kConnectingBox.y * 0.5f);
  const bool ended = connection.ended;
  centred_text(stack, gui.fonts.heading, ended ? "Not connected" : "Connecting");
  centred_text(stack, gui.fonts.body, app.status_line);
  mark_item("status");
  if (const auto step = step_line(connection)) {
    centred_text(stack, gui.fonts.body, *step);
    mark_item("step");
  }
  centred_text(stack, gui.fonts.body, ended ? "Press Esc to go back" : "Press Esc to cancel");
}

}  // namespace qm::ui::title
