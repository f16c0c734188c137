// The tool flyout's build and plant lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "shared/messages.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::placement_lists {

inline constexpr float kSectionMinWidth = 240.0f;
// The list's scrolling area is this wide whatever its labels say, so one absurd name cannot stretch
// the flyout across the map; a label that does not fit ends in "...".
inline constexpr float kListWidth = 320.0f;
inline constexpr float kListMaxHeight = 360.0f;
// An icon is at most this many times wider than high, so a bogus region stays a small picture.
inline constexpr uint32_t kMaxIconAspect = 4;

// "{count}x{type}" for each requirement, joined with ", ".
std::string requirements_text(const Requirements& requirements);

// An entry's button label: "{name} ({requirements})", or the name alone when it needs nothing.
std::string entry_label(std::string_view name, const Requirements& requirements);

// The lists' order of names: compared lower-cased, character by character.
bool name_less(std::string_view a, std::string_view b);

// Positions in `list` in the order the list shows them: by name ignoring case, entries with equal
// names in the order the server sent them.
template <class Info>
std::vector<size_t> list_order(const std::vector<Info>& list) {
  std::vector<size_t> order(list.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return name_less(list[a].name, list[b].name); });
  return order;
}

struct IconRegion {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t w = 0;
  uint32_t h = 0;
  bool operator==(const IconRegion&) const = default;
};

// The part of the server's icon region that the list shows: cut to a sheet of `sheet_w` x `sheet_h`
// cells and to kMaxIconAspect; empty (no icon) when nothing of it is on the sheet.
IconRegion icon_region(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t sheet_w, uint32_t sheet_h);

void draw_build_list(PanelContext& context);
void draw_plant_list(PanelContext& context);

}  // namespace qm::ui::placement_lists
