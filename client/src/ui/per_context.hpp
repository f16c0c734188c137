// State the GUI keeps beside an ImGui context: made on first use, dropped when the context is destroyed.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace qm::ui {

// ImGui has no room for a program's own data in its context, and a context outlives no test: each
// kind of state here lives in a short list keyed by context, and a shutdown hook on the context takes
// its entry away, so no state is ever read from a context made later at the same address.
template <class T>
class PerContext {
 public:
  // The state of the current context, made on first use. Needs a current context.
  static T& get() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (T* found = find(context)) return *found;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = [](ImGuiContext* ending, ImGuiContextHook*) { drop(ending); };
    ImGui::AddContextHook(context, &hook);
    entries().emplace_back(context, std::make_unique<T>());
    return *entries().back().second;
  }

  // The state of `context`, if it has any.
  static T* find(ImGuiContext* context = ImGui::GetCurrentContext()) {
    for (auto& [owner, state] : entries()) {
      if (owner == context) return state.get();
    }
    return nullptr;
  }

 private:
  static void drop(ImGuiContext* context) {
    std::erase_if(entries(), [&](const auto& entry) { return entry.first == context; });
  }
  static std::vector<std::pair<ImGuiContext*, std::unique_ptr<T>>>& entries() {
    static std::vector<std::pair<ImGuiContext*, std::unique_ptr<T>>> list;
    return list;
  }
};

}  // namespace qm::ui
