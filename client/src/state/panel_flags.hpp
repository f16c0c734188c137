// Which of the playing screen's switchable panels and tabs are showing.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// Which toolbar flyout is open.
enum class OpenPanel : uint8_t { Zones = 0, Orders = 1, BuildList = 2, PlantList = 3, None = 4 };

// The tabs of the entity info panel.
enum class InfoTab : uint8_t { Info = 0, Work = 1, Debug = 2 };

// The "Rename map" dialog while it is open.
struct RenameDialog {
  std::string area_id;
  std::string name;  // as edited so far
  // The field takes the keyboard once, when the dialog opens; after that the player decides.
  bool focus_pending = true;
  bool operator==(const RenameDialog&) const = default;
};

// The HUD's frame rate, changed at most every 0.05 seconds so that it stays readable.
struct FrameRateMeter {
  float accumulator = 0.0f;  // seconds since the shown rate last changed
  uint32_t shown = 0;        // frames per second
};

}  // namespace qm
