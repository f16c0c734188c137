#include "ui/widgets/destroying_button.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <unordered_map>

#include "ui/gui.hpp"

namespace qm::ui {
namespace {

// Within this many points of the last click the pointer still rests there: a hand's tremor.
constexpr float kRestRadius = 4.0f;

struct Placement {
  ImVec2 min;
  double since = 0.0;  // GUI time it has stood there from
  int seen_frame = 0;
  // The click it came to stand under, while the pointer still rests there.
  std::optional<ImVec2> held_at;
  bool armed = false;  // the pointer has left the spot since it stands there
};

// One per GUI context; the GUI runs on the main thread only.
struct Memory {
  ImGuiContext* context = nullptr;
  std::optional<ImVec2> click;  // the last click before this pass
  double click_time = 0.0;
  std::unordered_map<ImGuiID, Placement> placed;
};

void remember(ImGuiContext* context, ImGuiContextHook*);
void forget(ImGuiContext* context, ImGuiContextHook*);

Memory& the_memory() {
  static Memory m;
  return m;
}

Memory& memory() {
  Memory& m = the_memory();
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (m.context != context) {
    m = Memory{context, std::nullopt, 0.0, {}};
    // Every pass's click is noted as the pass ends, whoever drew it; a context's end forgets all, so a
    // later one made at the same address starts clean.
    ImGuiContextHook end_of_pass;
    end_of_pass.Type = ImGuiContextHookType_EndFramePre;
    end_of_pass.Callback = remember;
    ImGui::AddContextHook(context, &end_of_pass);
    ImGuiContextHook shutdown;
    shutdown.Type = ImGuiContextHookType_Shutdown;
    shutdown.Callback = forget;
    ImGui::AddContextHook(context, &shutdown);
  }
  return m;
}

void remember(ImGuiContext* context, ImGuiContextHook*) {
  Memory& m = the_memory();
  if (m.context != context) return;  // a context another one took the memory from
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseClicked[0]) {
    m.click = io.MouseClickedPos[0];
    m.click_time = ImGui::GetTime();
  }
  // Buttons gone for a frame start afresh when they come back; forgetting them bounds the memory.
  const int frame = ImGui::GetFrameCount();
  std::erase_if(m.placed, [frame](const auto& entry) { return entry.second.seen_frame < frame - 1; });
}

void forget(ImGuiContext* context, ImGuiContextHook*) {
  Memory& m = the_memory();
  if (m.context == context) m = Memory{};
}

}  // namespace

bool destroying_button(const char* text, std::string_view mark) {
  Memory& m = memory();
  const ImGuiID id = ImGui::GetID(text);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const double now = ImGui::GetTime();
  const int frame = ImGui::GetFrameCount();
  auto [it, fresh] = m.placed.try_emplace(id, Placement{at, now, frame, std::nullopt, false});
  Placement& p = it->second;
  if (!fresh && (p.seen_frame < frame - 1 || p.min.x != at.x || p.min.y != at.y)) p = Placement{at, now, frame, {}, false};
  p.seen_frame = frame;

  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 label = ImGui::CalcTextSize(text, nullptr, true);
  const ImRect rect(at, {at.x + label.x + 2.0f * style.FramePadding.x, at.y + label.y + 2.0f * style.FramePadding.y});
  const ImVec2 pointer = ImGui::GetIO().MousePos;
  const auto resting_at = [&](ImVec2 spot) {
    return ImLengthSqr(ImVec2(pointer.x - spot.x, pointer.y - spot.y)) <= kRestRadius * kRestRadius;
  };
  // Every click after the one it came under lands on the same spot too: it stays held until the
  // pointer leaves, however often the player clicks there.
  if (!p.armed && !p.held_at && m.click && p.since > m.click_time && rect.Contains(*m.click) && resting_at(*m.click))
    p.held_at = *m.click;
  if (p.held_at && !resting_at(*p.held_at)) {
    p.held_at.reset();
    p.armed = true;
  }
  const bool held_back = p.held_at.has_value();
  ImGui::BeginDisabled(held_back);
  const bool clicked = ImGui::Button(text);
  ImGui::EndDisabled();
  mark_item(mark);
  return clicked && !held_back;
}

void watch_clicks() { (void)memory(); }

}  // namespace qm::ui
