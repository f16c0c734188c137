// The info panel's texts and decisions, as pure functions of one entity: the summary lists, the Debug
// lines, the needs bars, the action blocks' lines and which blocks apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/messages.hpp"

namespace qm::ui::info_panel {

inline constexpr uint32_t kNoPercentCap = 4294967295u;

struct Heading {
  std::string_view title;  // always one of the fixed section titles
  bool operator==(const Heading&) const = default;
};
struct Line {
  std::string text;
  bool operator==(const Line&) const = default;
};
using SummaryEntry = std::variant<Heading, Line>;

struct SummarySection {
  std::string_view title;
  std::vector<std::string> lines;
};

// One Heading and one Line per text; nothing at all for a section without lines.
void collect_entity_info_summary_split(std::vector<SummaryEntry>& out, SummarySection section);

// Whole hours until `expires_at_tick`, 0 once it has passed.
uint64_t remaining_hours(uint64_t expires_at_tick, uint64_t world_tick);

// done / required as a whole percentage within 0..cap; 0 when required is not positive or the
// quotient is not a number.
uint32_t percent(double done, double required, uint32_t cap);

SummarySection info_section(const SerializedEntity& e);
SummarySection status_section(const SerializedEntity& e);
SummarySection pawn_section(const SerializedEntity& e);
SummarySection location_section(const SerializedEntity& e);
SummarySection carrying_section(const SerializedEntity& e);
SummarySection details_section(const SerializedEntity& e, uint64_t world_tick);
SummarySection movement_section(const SerializedEntity& e);

// What the entity is, above the needs bars: "Info".
std::vector<SummaryEntry> info_summary(const SerializedEntity& e);
// How it is doing, below them: "Status", "Pawn", "Location", "Carrying", "Details", "Movement".
std::vector<SummaryEntry> condition_summary(const SerializedEntity& e, uint64_t world_tick);

std::vector<std::string> debug_lines(const SerializedEntity& e, uint64_t world_tick);

// The name's first part, else the entity type, else "Selection".
std::string window_title(const SerializedEntity& e);

struct NeedsBar {
  std::string_view label;
  float fraction = 0.0f;
  std::string text;
  bool operator==(const NeedsBar&) const = default;
};
// Hunger, Tired, Mood, Vitality: those the entity has, in that order.
std::vector<NeedsBar> needs_bars(const SerializedEntity& e);

struct ActionFlags {
  bool work_tab = false;
  bool pickup_radius = false;
  bool remove_zone = false;
  bool leisure = false;
  bool resume_work = false;
  bool construction = false;
  bool planting = false;
  bool crafting = false;
  bool portal = false;
  bool operator==(const ActionFlags&) const = default;
};
ActionFlags action_flags(const SerializedEntity& e, std::string_view my_player_id, bool recipes_known);

// "Pickup radius: {}", or "Pickup: any stockpile" at 0.
std::string pickup_line(uint32_t radius);

// "{label} {}%" within 0..100; none while nothing is required.
std::optional<std::string> progress_line(std::string_view label, double done, double required);

// "  {}x {}" for every material still missing.
std::vector<std::string> needs_lines(const Requirements& needed);

// "Queue:" and the queued recipe ids, one a line; none for an empty queue.
std::optional<std::string> queue_label(const WorkshopState& state);

// "  {}: {}/{}" for each input of the recipe at the head of the queue; none when the queue is empty
// or that recipe is not in the list.
std::optional<std::vector<std::string>> inputs_delivered_lines(const WorkshopState& state,
                                                               const std::vector<RecipeInfo>& recipes);

}  // namespace qm::ui::info_panel
