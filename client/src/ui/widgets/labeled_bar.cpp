// A label followed by a progress bar with text on it.
#include "ui/widgets/labeled_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace qm::ui {

void labeled_progress_bar(std::string_view label, float fraction, std::string_view text) {
  ImGui::TextUnformatted(label.data(), label.data() + label.size());
  ImGui::SameLine();
  const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  ImGui::ProgressBar(clamped, {-FLT_MIN, 0.0f}, std::string(text).c_str());
}

}  // namespace qm::ui
