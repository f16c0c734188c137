// The info panel's controls of how work is done: a workshop's pickup radius, a colonist's work
// preferences and skills.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "net/orders.hpp"
#include "shared/messages.hpp"

namespace qm::ui::work_controls {

inline constexpr uint32_t kMaxPickupRadius = 50;
inline constexpr uint32_t kMaxPreferenceLevel = 5;
inline constexpr uint32_t kMissingPreferenceLevel = 3;
inline constexpr uint32_t kXpPerSkillLevel = 100;

// "[-] Decrease" and "[+] Increase", which ask the server for a radius within 0..50.
void pickup_radius_buttons(uint32_t radius, Orders& orders, const std::string& workshop_id);

// The seven work kinds against levels 0..5; a click sends the whole map with one kind changed.
void work_preferences_grid(const WorkPreferences& preferences, Orders& orders, const std::string& entity_id);

// The seven work kinds with "Level {}".
void skills_grid(const Skills& skills);

// The radius a button click asks for; none when the click does nothing.
std::optional<uint32_t> decreased_radius(uint32_t radius);
std::optional<uint32_t> increased_radius(uint32_t radius);

// The level the grid shows selected for `kind`.
uint32_t preference_level(const WorkPreferences& preferences, std::string_view kind);

// The map a click on `level` in the row of `kind` sends; none when that level is already the current one.
std::optional<std::map<std::string, uint32_t>> preferences_after_click(const WorkPreferences& preferences,
                                                                       std::string_view kind, uint32_t level);

uint32_t skill_level(const Skills& skills, std::string_view kind);

}  // namespace qm::ui::work_controls
