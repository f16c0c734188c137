// The embark model: the island and colonists a new player founds, and the rolls that fill them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/random.hpp"
#include "shared/messages.hpp"

namespace qm {

using Cell = std::pair<uint32_t, uint32_t>;  // a sprite sheet cell (column, row)

inline constexpr uint32_t kAppearanceCount = 35;

struct ColonistInput {
  std::string first_name;
  std::string last_name;
  uint32_t appearance = 0;  // index into the appearance cells

  static ColonistInput random(Pcg32& rng);
  bool operator==(const ColonistInput&) const = default;
};

struct EmbarkState {
  std::string island_name;
  std::array<ColonistInput, 3> colonists;
  bool operator==(const EmbarkState&) const = default;
};

// The island roll: a random island name and three random colonists, in that order.
EmbarkState roll_embark(Pcg32& rng);
std::string roll_island_name(Pcg32& rng);

// The embark form as a recorded InitializeNewPlayer filled it, over `rolled` where the message says
// less (fewer colonists, an appearance cell no appearance has).
EmbarkState embark_sent(const msg::InitializeNewPlayer& sent, EmbarkState rolled);

// The sheet cell of a colonist appearance.
Cell appearance_cell(uint32_t appearance);

// Six distinct title splash cells.
std::array<Cell, 6> roll_title_splash(Pcg32& rng);

extern const std::array<std::string_view, 223> kFirstNames;
extern const std::array<std::string_view, 123> kLastNames;
extern const std::array<std::string_view, 50> kIslandNames;
extern const std::array<Cell, 19> kTitleSplashCells;

}  // namespace qm
