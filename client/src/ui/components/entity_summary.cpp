// The info panel's texts and decisions.
#include "ui/components/entity_summary.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "shared/calendar.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::info_panel {
namespace {

// An entity without an owner is nobody's, so it fails here whatever the player id is.
bool is_own(const SerializedEntity& e, std::string_view my_player_id) {
  return e.owner_id && *e.owner_id == my_player_id;
}

// What is left of a walk: the steps from the current one on, and the tile it goes to next. The
// server's indices may point past its lists; they then leave nothing to walk.
struct PathWalk {
  // Includes the step at step_idx itself, which is still to be taken.
  uint64_t remaining_steps = 0;
  // Both pointers reach into the MovePath given to walk, so a PathWalk must not outlive that path
  // or be kept across a change to it. They are set together or both left null.
  const std::pair<int32_t, int32_t>* next = nullptr;
  const std::string* next_area = nullptr;
};

// Counts what is left, then finds the next tile. For segments of 3, 0 and 2 steps with seg_idx 0
// and step_idx 1, 2 + 0 + 2 = 4 steps remain and the next tile is the first segment's second step.
// With step_idx 3 the first segment is used up: 2 steps remain and the next tile is the third
// segment's first.
PathWalk walk(const MovePath& path) {
  PathWalk out;
  const std::vector<AreaStep>& segments = path.segments;
  // Compared before the index is narrowed to size_t, so the cast below works on a value known to
  // be in range.
  if (path.seg_idx >= segments.size()) return out;
  const auto first = static_cast<size_t>(path.seg_idx);
  for (size_t i = first; i < segments.size(); ++i) {
    const uint64_t steps = segments[i].steps.size();
    // Later segments count whole; only the current one is partly walked. Its subtraction runs only
    // when steps is the larger, since an unsigned difference would otherwise wrap to a huge count.
    if (i != first) {
      out.remaining_steps += steps;
    } else if (steps > path.step_idx) {
      out.remaining_steps += steps - path.step_idx;
    }
  }
  const AreaStep& current = segments[first];
  if (path.step_idx < current.steps.size()) {
    out.next = &current.steps[static_cast<size_t>(path.step_idx)];
    out.next_area = &current.area;
    return out;
  }
  // The current segment is used up, so the next tile opens the first later segment that has steps.
  // Empty ones are passed over because front() on an empty list is undefined.
  for (size_t i = first + 1; i < segments.size(); ++i) {
    if (segments[i].steps.empty()) continue;
    out.next = &segments[i].steps.front();
    out.next_area = &segments[i].area;
    break;
  }
  return out;
}

// Checking next is enough to read next_area too, as walk sets both at once.
std::optional<std::string> next_tile_line(const PathWalk& walked) {
  if (!walked.next) return std::nullopt;
  return fmt::format("Next tile: ({}, {}) [{}]", walked.next->first, walked.next->second,
                     short_area_id(*walked.next_area));
}

// The name a site goes by: its type, else its given name, else the word for what it will be.
std::string site_name(const SerializedEntity& e, std::string_view fallback) {
  // The type comes before the name here, the reverse of window_title: a named site is still listed
  // by what is being built or planted.
  if (e.entity_type) return e.entity_type->text;
  if (e.name) return e.name->first;
  return std::string(fallback);
}

// The negated test also catches a NaN max, which a plain max <= 0.0 would let through to the
// division. The result is not clamped: 120 of 100 gives 1.2.
float fraction_of(double current, double max) {
  if (!(max > 0.0)) return 0.0f;
  return static_cast<float>(current / max);
}

// The fraction and the text come from the same two numbers, but the text rounds to whole ones:
// 45.6 of 100 fills 0.456 and reads "46 / 100".
NeedsBar bar(std::string_view label, double current, double max) {
  return {label, fraction_of(current, max), fmt::format("{:.0f} / {:.0f}", current, max)};
}

}  // namespace

// Takes the section by value so its strings can be moved into the entries. The heading keeps only
// a view of the title, so the title must outlive the entries; the sections built here use string
// literals.
void collect_entity_info_summary_split(std::vector<SummaryEntry>& out, SummarySection section) {
  if (section.lines.empty()) return;
  out.emplace_back(Heading{section.title});
  for (std::string& line : section.lines) out.emplace_back(Line{std::move(line)});
}

// The comparison comes before the subtraction because the ticks are unsigned: an expiry in the
// past would wrap to an enormous time left. The division rounds down, so anything short of a full
// hour reads 0.
uint64_t remaining_hours(uint64_t expires_at_tick, uint64_t world_tick) {
  const uint64_t ticks = expires_at_tick > world_tick ? expires_at_tick - world_tick : 0;
  return ticks / kTicksPerHour;
}

// Rounds down: 5 of 8 is 62.5 and gives 62. With 3 of 2, a cap of 100 gives 100 and kNoPercentCap
// gives 150.
uint32_t percent(double done, double required, uint32_t cap) {
  if (!(required > 0.0)) return 0;
  const double value = done / required * 100.0;
  // Written as a negated comparison so that NaN, which fails every ordering test, ends here along
  // with zero and negative progress.
  if (!(value > 0.0)) return 0;
  // Must come before the cast: converting a double too large for uint32_t is undefined behaviour,
  // and an infinite quotient also stops here.
  if (value >= static_cast<double>(cap)) return cap;
  return static_cast<uint32_t>(value);
}

// Shows the full name, where window_title uses only its first part.
SummarySection info_section(const SerializedEntity& e) {
  SummarySection s{"Info", {}};
  if (e.name) s.lines.push_back(e.name->full);
  if (e.entity_type) s.lines.push_back(fmt::format("Type: {}", e.entity_type->text));
  if (e.owner_id) s.lines.push_back(fmt::format("Owner: {}", *e.owner_id));
  if (e.pawn && !e.pawn->activity.empty()) s.lines.push_back(fmt::format("Activity: {}", e.pawn->activity));
  return s;
}

SummarySection status_section(const SerializedEntity& e) {
  SummarySection s{"Status", {}};
  if (e.suspended_work_order) s.lines.push_back(fmt::format("Paused: {}", e.suspended_work_order->reason));
  // An absent flag and one sent as false read the same: no line.
  if (e.hostile.value_or(false)) s.lines.emplace_back("Hostile");
  if (e.blocking.value_or(false)) s.lines.emplace_back("Blocking");
  if (e.combat_disposition) s.lines.push_back(fmt::format("Disposition: {}", codec::enum_name(*e.combat_disposition)));
  return s;
}

SummarySection pawn_section(const SerializedEntity& e) {
  SummarySection s{"Pawn", {}};
  if (e.pawn) s.lines.push_back(fmt::format("Energy: {:.0f}", e.pawn->energy));
  return s;
}

SummarySection location_section(const SerializedEntity& e) {
  SummarySection s{"Location", {}};
  if (e.position) {
    s.lines.push_back(fmt::format("Pos: ({}, {}) [{}]", e.position->x, e.position->y, short_area_id(e.position->area)));
  }
  if (e.teleporter) s.lines.push_back(fmt::format("Portal: {}", e.teleporter->label));
  return s;
}

SummarySection carrying_section(const SerializedEntity& e) {
  SummarySection s{"Carrying", {}};
  if (e.inventory) {
    const Inventory& inv = *e.inventory;
    // Only the counts are given here; the slots themselves are listed by debug_lines.
    s.lines.push_back(fmt::format("Inventory: {} / {} ({})", inv.items.size(), inv.capacity,
                                  inv.items.empty() ? "empty" : "slots in Debug"));
  }
  return s;
}

SummarySection details_section(const SerializedEntity& e, uint64_t world_tick) {
  SummarySection s{"Details", {}};
  auto& lines = s.lines;
  if (e.edible) lines.push_back(fmt::format("Edible: {:.0f} nutrition", e.edible->nutrition));
  if (e.perishable) {
    lines.push_back(fmt::format("Spoils in {}",
                                format_remaining_hours(remaining_hours(e.perishable->expires_at_tick, world_tick))));
  }
  if (e.sleepable) lines.emplace_back("Sleepable");
  if (e.leisure_item) lines.push_back(fmt::format("Leisure: quality {:.2f}", e.leisure_item->quality));
  if (e.harvestable) {
    lines.push_back(fmt::format("Harvestable: {} ({}w)", e.harvestable->harvestable ? "ready" : "not ready",
                                e.harvestable->work_required));
  }
  if (e.choppable) lines.push_back(fmt::format("Choppable ({} work)", e.choppable->work_required));
  if (e.mineable) lines.push_back(fmt::format("Mineable ({} work)", e.mineable->work_required));
  if (e.designated) lines.push_back(fmt::format("Designated: {}", display_name(e.designated->kind)));
  // Unlike the progress block, these may pass 100: they show how far the work has overrun.
  if (e.under_construction && e.buildable) {
    lines.push_back(fmt::format("Building: {} ({}%)", site_name(e, "Building"),
                                percent(e.under_construction->work_done, e.buildable->work_required, kNoPercentCap)));
  }
  // Both parts are needed, since the work done sits in one and the work required in the other. 30
  // done of 20 required reads 150%.
  if (e.being_planted && e.plantable) {
    lines.push_back(fmt::format("Planting: {} ({}%)", site_name(e, "Plant"),
                                percent(e.being_planted->work_done, e.plantable->work_required, kNoPercentCap)));
  }
  if (e.workshop) {
    const Workshop& w = *e.workshop;
    // A radius of 0 means no limit, not a reach of zero tiles; pickup_line words it the same way.
    const std::string pickup = w.pickup_radius == 0 ? "any stockpile" : fmt::format("r={}", w.pickup_radius);
    lines.push_back(fmt::format("Workshop: {} ({}q, pickup {})", w.workshop_type, w.queue_count, pickup));
  }
  if (e.zone) {
    lines.push_back(fmt::format("Zone: {} {}x{}", display_name(e.zone->zone_type), e.zone->width, e.zone->height));
  }
  if (e.growable) {
    const Growable& g = *e.growable;
    // The stage is counted from 1 in 64 bits: the last u32 stage must not wrap round to 0.
    lines.push_back(fmt::format("Growth: {}% (stage {}/{})", percent(g.current, g.max, kNoPercentCap),
                                uint64_t{g.stage} + 1, g.stages));
  }
  return s;
}

// A path with nothing left to walk still gives "Path: 0 step(s)", so the section shows for any
// entity that has a move_path. Only the next tile line drops out.
SummarySection movement_section(const SerializedEntity& e) {
  SummarySection s{"Movement", {}};
  if (!e.move_path) return s;
  const PathWalk walked = walk(*e.move_path);
  s.lines.push_back(fmt::format("Path: {} step(s)", walked.remaining_steps));
  if (auto next = next_tile_line(walked)) s.lines.push_back(std::move(*next));
  return s;
}

std::vector<SummaryEntry> info_summary(const SerializedEntity& e) {
  std::vector<SummaryEntry> out;
  collect_entity_info_summary_split(out, info_section(e));
  return out;
}

std::vector<SummaryEntry> condition_summary(const SerializedEntity& e, uint64_t world_tick) {
  std::vector<SummaryEntry> out;
  collect_entity_info_summary_split(out, status_section(e));
  collect_entity_info_summary_split(out, pawn_section(e));
  collect_entity_info_summary_split(out, location_section(e));
  collect_entity_info_summary_split(out, carrying_section(e));
  collect_entity_info_summary_split(out, details_section(e, world_tick));
  collect_entity_info_summary_split(out, movement_section(e));
  return out;
}

// Gives raw ticks and indices beside the readable values, so what the server sent can be compared
// with what the summaries made of it.
std::vector<std::string> debug_lines(const SerializedEntity& e, uint64_t world_tick) {
  std::vector<std::string> out;
  out.push_back(fmt::format("ID: {}", e.id));
  if (e.inventory) {
    const Inventory& inv = *e.inventory;
    out.push_back(fmt::format("Inventory items: {} / capacity {}", inv.items.size(), inv.capacity));
    // A missing slot list and an empty one are treated alike: both fall through to the bare item
    // count, which is itself left out when the inventory holds nothing.
    if (e.inventory_slots && !e.inventory_slots->empty()) {
      out.reserve(out.size() + e.inventory_slots->size() + 3);
      for (const InventorySlotSnapshot& slot : *e.inventory_slots) {
        // Counts appear once either number passes 1: a single item in a slot for 10 reads "(1 /
        // 10)", while 1 of 1 is just the type's name.
        std::string line = slot.count > 1 || slot.max > 1
                               ? fmt::format("  \u2022 {} ({} / {})", slot.entity_type.text, slot.count, slot.max)
                               : fmt::format("  \u2022 {}", slot.entity_type.text);
        if (slot.perishable_expires_at_tick) {
          const uint64_t expires = *slot.perishable_expires_at_tick;
          line += fmt::format(" [{} to spoil] [expires_tick={}]",
                              format_remaining_hours(remaining_hours(expires, world_tick)), expires);
        }
        out.push_back(std::move(line));
      }
    } else if (!inv.items.empty()) {
      out.push_back(fmt::format("  {} item(s) (no slot breakdown)", inv.items.size()));
    }
  }
  if (e.item_stack) out.push_back(fmt::format("Stack: count={} max={}", e.item_stack->count, e.item_stack->max));
  if (e.perishable) {
    out.push_back(
        fmt::format("Perishable: expires_at_tick={} (world_tick={})", e.perishable->expires_at_tick, world_tick));
  }
  if (e.move_path) {
    const MovePath& path = *e.move_path;
    const PathWalk walked = walk(path);
    // The indices are printed as received, even when they point past the lists; walk then reports
    // 0 steps, and the two together show why.
    out.push_back(fmt::format("Path: {} step(s), {} segment(s), seg_idx={}, step_idx={}", walked.remaining_steps,
                              path.segments.size(), path.seg_idx, path.step_idx));
    if (auto next = next_tile_line(walked)) out.push_back(std::move(*next));
  }
  return out;
}

std::string window_title(const SerializedEntity& e) {
  if (e.name) return e.name->first;
  if (e.entity_type) return e.entity_type->text;
  return "Selection";
}

std::vector<NeedsBar> needs_bars(const SerializedEntity& e) {
  std::vector<NeedsBar> out;
  if (e.hunger) out.push_back(bar("Hunger", e.hunger->current, e.hunger->max));
  if (e.tiredness) out.push_back(bar("Tired", e.tiredness->current, e.tiredness->max));
  // Mood is measured against a fixed 100 rather than a max of its own: 45 fills 0.45 and reads "45
  // / 100".
  if (e.mood) out.push_back(bar("Mood", e.mood->current, 100.0));
  if (e.vitality) out.push_back(bar("Vitality", e.vitality->current, e.vitality->max));
  return out;
}

// Ownership gates the blocks that need it, and the entity's own parts decide the rest. In the &&
// expressions the optional parts are tested for presence, not for their contents.
ActionFlags action_flags(const SerializedEntity& e, std::string_view my_player_id, bool recipes_known) {
  const bool own = is_own(e, my_player_id);
  ActionFlags f;
  f.work_tab = own && e.work_preferences;
  f.pickup_radius = own && e.workshop;
  f.remove_zone = own && e.zone;
  // Unowned entities qualify too; only something owned by another player is shut out.
  f.leisure = own || !e.owner_id;
  f.resume_work = own && e.suspended_work_order;
  f.construction = own && e.under_construction;
  f.planting = own && e.being_planted;
  // Not tied to ownership: any workshop whose state has arrived qualifies, once the recipes are
  // known.
  f.crafting = e.workshop && e.workshop_state && recipes_known;
  // The explicit cast is needed because no && is here to turn the link's presence into a bool.
  f.portal = static_cast<bool>(e.portal_link);
  return f;
}

std::string pickup_line(uint32_t radius) {
  return radius == 0 ? "Pickup: any stockpile" : fmt::format("Pickup radius: {}", radius);
}

// Nothing required gives no line at all, where percent alone would give a misleading 0%. Capped,
// so overrun work stays at 100 here although details_section shows it in full.
std::optional<std::string> progress_line(std::string_view label, double done, double required) {
  if (!(required > 0.0)) return std::nullopt;
  return fmt::format("{} {}%", label, percent(done, required, 100));
}

std::vector<std::string> needs_lines(const Requirements& needed) {
  std::vector<std::string> out;
  for (const auto& [material, count] : needed) {
    // A material may stay in the list with a count of 0 once nothing more of it is needed; such
    // entries are skipped.
    if (count != 0) out.push_back(fmt::format("  {}x {}", count, material.text));
  }
  return out;
}

// One string with line breaks between entries and none at the end, so it can be drawn as a single
// label.
std::optional<std::string> queue_label(const WorkshopState& state) {
  if (state.queue.empty()) return std::nullopt;
  std::string label = "Queue:";
  for (const std::string& entry : state.queue) {
    label += '\n';
    label += entry;
  }
  return label;
}

std::optional<std::vector<std::string>> inputs_delivered_lines(const WorkshopState& state,
                                                               const std::vector<RecipeInfo>& recipes) {
  if (state.queue.empty()) return std::nullopt;
  // Only the front of the queue is matched, by recipe id; entries behind it have no effect on
  // these lines.
  const auto recipe =
      std::find_if(recipes.begin(), recipes.end(), [&](const RecipeInfo& r) { return r.id == state.queue.front(); });
  if (recipe == recipes.end()) return std::nullopt;
  // A recipe without inputs returns an empty list, which is not the same as nullopt: the recipe
  // was found and asks for nothing.
  std::vector<std::string> out;
  out.reserve(recipe->inputs.size());
  for (const RecipeItemLine& input : recipe->inputs) {
    // A type missing from the map means none has been delivered yet, so an input of 4 reads 0/4
    // instead of being left out.
    const auto delivered = state.craft_inputs_delivered.find(input.entity_type);
    out.push_back(fmt::format("  {}: {}/{}", input.entity_type.text,
                              delivered == state.craft_inputs_delivered.end() ? 0u : delivered->second, input.count));
  }
  return out;
}

}  // namespace qm::ui::info_panel
