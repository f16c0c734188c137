// The selected entity's window.
#include "ui/components/info_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "base/log.hpp"
#include "ui/components/chrome_layout.hpp"
#include "ui/components/portals_panel.hpp"
#include "ui/components/recipe.hpp"
#include "ui/components/work_controls.hpp"
#include "ui/widgets/atlas_sprite.hpp"
#include "ui/widgets/labeled_bar.hpp"
#include "ui/widgets/destroying_button.hpp"
#include "ui/widgets/text_rows.hpp"

namespace qm::ui::info_panel {
namespace {

// Draws one window for the selected entity, looked up again by its id each frame. From the entity
// draw derives a set of action flags, which decide whether the Work tab shows and which blocks the
// Info page stacks; then it draws one of three pages. Buttons never alter the entity: they send
// messages through context.orders, and the window changes once the server's updates arrive. What
// lasts between frames is the InfoPanelState, holding the chosen tab and whether the portal picker
// is open.
constexpr float kRightMargin = 10.0f;
constexpr float kTop = below_hud(6.0f);
constexpr float kBottomMargin = 10.0f;

void tab_button(const char* text, InfoTab which, InfoTab& tab) {
  // The width is given because a Selectable otherwise stretches over the rest of the line and
  // leaves the next tab no room.
  const bool clicked = ImGui::Selectable(text, tab == which, 0, {ImGui::CalcTextSize(text).x, 0.0f});
  mark_item("info.tab.{}", text);
  if (clicked) tab = which;
}

// With work_tab false the Work button is left out; draw has by then turned a remembered Work tab
// into Info, so the chosen tab has a button here.
void tab_row(InfoTab& tab, bool work_tab) {
  tab_button("Info", InfoTab::Info, tab);
  if (work_tab) {
    ImGui::SameLine();
    tab_button("Work", InfoTab::Work, tab);
  }
  ImGui::SameLine();
  tab_button("Debug", InfoTab::Debug, tab);
}

void needs(const SerializedEntity& e) {
  const std::vector<NeedsBar> bars = needs_bars(e);
  // Without bars neither the gap nor the heading is drawn.
  if (bars.empty()) return;
  space(6.0f);
  weak_label("Needs");
  for (const NeedsBar& b : bars) labeled_progress_bar(b.label, b.fraction, b.text);
}

// Reads e.workshop unchecked, so it may be called only for an entity that has one; info_page asks
// can.pickup_radius first.
void pickup_block(PanelContext& context, const SerializedEntity& e, const std::string& id) {
  ImGui::Separator();
  label(pickup_line(e.workshop->pickup_radius));
  work_controls::pickup_radius_buttons(e.workshop->pickup_radius, context.orders, id);
}

void leisure_block(PanelContext& context, const SerializedEntity& e, const std::string& id) {
  ImGui::Separator();
  // One button or the other shows, by the entity's present state. After a click the same button
  // stays until the server's update changes leisure_item.
  if (e.leisure_item) {
    if (marked_button("Untag leisure", "info.untag_leisure")) context.orders.send(msg::UntagLeisure{id});
  } else if (marked_button("Tag as leisure", "info.tag_leisure")) {
    context.orders.send(msg::TagLeisure{id, std::nullopt});
  }
}

// The progress and the missing materials of an own site, and the button that gives it up.
bool site_block(const std::optional<std::string>& progress, const Requirements& needed, const char* cancel,
                std::string_view mark) {
  ImGui::Separator();
  // Absent when the entity lacks the part that tells the work required, or when progress_line has
  // nothing to show; the materials and the button appear regardless.
  if (progress) label(*progress);
  const std::vector<std::string> missing = needs_lines(needed);
  if (missing.empty()) {
    label("All materials delivered");
  } else {
    label("Needs:");
    clipped_lines(missing);
  }
  // The press is returned rather than acted on, since construction and planting share this block
  // but send different messages.
  return destroying_button(cancel, mark);
}

// Every recipe takes the same height, whatever its row shows, so that only the rows in view are laid
// out: a workshop may offer a thousand recipes.
void recipe_list(PanelContext& context, const std::vector<RecipeInfo>& recipes, const std::string& id) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float row_height = std::max(kSpriteImageHeight, ImGui::GetTextLineHeight());
  // The fixed height of one slot: the item row, the spacing, the button and 4 points of air. A row
  // of 24 with spacing 4 and a button of 19 gives 51. The clipper turns scroll positions into
  // indices with this number, so whatever is added to a slot must be added here too.
  const float pitch = row_height + style.ItemSpacing.y + ImGui::GetFrameHeight() + 4.0f;
  ImGuiListClipper clipper;
  clipper.Begin(clipper_count(recipes.size()), pitch);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const RecipeInfo& r = recipes[static_cast<size_t>(i)];
      const ImVec2 slot = ImGui::GetCursorPos();
      // Recipes may share a name, and the index keeps their buttons' ids apart.
      ImGui::PushID(i);
      recipe::item_row(context, r);
      // Placed outright, so the button starts its own line however the row left the cursor.
      ImGui::SetCursorPos({slot.x, slot.y + row_height + style.ItemSpacing.y});
      // Recipe names come from the server: shown whole, whatever they hold.
      const bool queued = text_button(one_line(r.name));
      mark_item("info.recipe:{}", r.id);
      if (queued) {
        log_line(fmt::format("[ui] Queue recipe: {}", r.id));
        context.orders.send(msg::QueueRecipe{id, r.id});
      }
      ImGui::PopID();
      // Ends the slot exactly one pitch below its start, whatever was drawn in it; otherwise the
      // rows would drift from where the clipper expects them.
      ImGui::SetCursorPos({slot.x, slot.y + pitch});
    }
  }
}

// Reads the workshop state and the world's recipes unchecked. The caller tests can.crafting first,
// and draw passes whether the recipes have arrived into the flags behind it.
void crafting_block(PanelContext& context, const SerializedEntity& e, const std::string& id) {
  const WorkshopState& state = *e.workshop_state;
  const std::vector<RecipeInfo>& recipes = *context.game.world().recipes;
  ImGui::Separator();
  label("Recipes (click to queue):");
  recipe_list(context, recipes, id);
  // Below the buttons: the line comes and goes with the work, and above them it moved every row
  // between the player's aim and click.
  if (const auto crafting = progress_line("Crafting:", state.work_done, state.work_required)) label(*crafting);
  if (const auto queue = queue_label(state)) label(*queue);
  // The heading depends on the result too, so it never stands without its lines.
  if (const auto delivered = inputs_delivered_lines(state, recipes)) {
    label("Inputs delivered:");
    clipped_lines(*delivered);
  }
}

// Each block hangs on its own flag, so several can show for one entity. The flags also stand guard
// for the optionals the blocks read unchecked, such as under_construction and being_planted: a
// block moved out of its condition may read an empty one.
void info_page(PanelContext& context, const SerializedEntity& e, const std::string& id, const ActionFlags& can,
               InfoPanelState& own) {
  Orders& orders = context.orders;
  draw_summary_entries(info_summary(e));
  needs(e);
  if (const std::vector<SummaryEntry> b = condition_summary(e, context.game.world().world_tick); !b.empty()) {
    // The second list gets its gap here, because draw_summary_entries puts none above a heading
    // that opens a list.
    space(6.0f);
    draw_summary_entries(b);
  }
  if (can.pickup_radius) pickup_block(context, e, id);
  if (can.remove_zone) {
    ImGui::Separator();
    if (destroying_button("Remove zone", "info.remove_zone")) orders.send(msg::RemoveZone{id});
  }
  if (can.leisure) leisure_block(context, e, id);
  if (can.construction) {
    const UnderConstruction& site = *e.under_construction;
    std::optional<std::string> progress;
    // The work done is in the site but the work required is in buildable; without the latter there
    // is no progress line, yet the site can still be cancelled.
    if (e.buildable) progress = progress_line("Build progress:", site.work_done, e.buildable->work_required);
    if (site_block(progress, site.needed, "Cancel Construction", "info.cancel_construction"))
      orders.send(msg::CancelConstruction{id});
  }
  if (can.planting) {
    const BeingPlanted& site = *e.being_planted;
    std::optional<std::string> progress;
    if (e.plantable) progress = progress_line("Plant progress:", site.work_done, e.plantable->work_required);
    if (site_block(progress, site.needed, "Cancel Planting", "info.cancel_planting"))
      orders.send(msg::CancelPlanting{id});
  }
  // Below the sites' buttons: it goes once the server resumes the work, and what stood below it
  // would move up under the pointer that clicked it.
  if (can.resume_work) {
    ImGui::Separator();
    if (marked_button("Resume work", "info.resume_work")) orders.send(msg::ResumeSuspendedWork{id});
  }
  if (can.crafting) crafting_block(context, e, id);
  // The picker's open state is handed on from the panel's own state, so it lasts from frame to
  // frame.
  if (can.portal) portals_panel::draw(context, e, own.portal_picker_open);
}

// Preferences and skills are independent optionals: either may be missing, and with neither the
// page stays empty.
void work_page(PanelContext& context, const SerializedEntity& e, const std::string& id) {
  if (e.work_preferences) work_controls::work_preferences_grid(*e.work_preferences, context.orders, id);
  if (e.skills) {
    ImGui::Separator();
    weak_label("Skills");
    work_controls::skills_grid(*e.skills);
  }
}

void debug_page(PanelContext& context, const SerializedEntity& e) {
  ImGui::PushFont(context.gui.fonts.monospace);
  clipped_lines(debug_lines(e, context.game.world().world_tick));
  // Pushes and pops must balance, or the monospace font would carry over into whatever is drawn
  // next.
  ImGui::PopFont();
}

}  // namespace

void draw_summary_entries(const std::vector<SummaryEntry>& entries) {
  bool first = true;
  for (const SummaryEntry& entry : entries) {
    if (const auto* heading = std::get_if<Heading>(&entry)) {
      // The gap depends on whether any entry came before, not any heading: a heading after an
      // opening line gets it, and only one at the very top goes without.
      if (!first) space(6.0f);
      weak_label(heading->title);
    } else {
      // Whatever is not a Heading is taken to be a Line; std::get would throw on a third kind of
      // entry.
      wrapped_label(std::get<Line>(entry).text);
    }
    first = false;
  }
}

void draw(PanelContext& context, InfoPanelState& own) {
  const GameState& game = context.game;
  if (!game.selected_id()) return;
  const SerializedEntity* found = game.find_entity(*game.selected_id());
  // A selection whose entity is not found draws no window, and own is left as it was.
  if (!found) return;
  // Nothing the panel does changes the entity: the server's updates come between frames.
  const SerializedEntity& entity = *found;
  const std::string id = *game.selected_id();
  // Worked out once for the frame, so the tab row and the page below it agree.
  const ActionFlags can = action_flags(entity, game.world().my_player_id, game.world().recipes.has_value());

  InfoTab tab = own.tab;
  // The chosen tab outlives a change of entity, so Work may be remembered for one that has no such
  // page. The fallback is stored at the end: going back to a worker then shows Info, not Work.
  if (tab == InfoTab::Work && !can.work_tab) tab = InfoTab::Info;

  const float screen_width = context.input.window_width;
  // Kept at the right edge: on a screen 1280 wide the left side is at 1280 - 220 - 10 = 1050. The
  // height runs from kTop to 10 points above the bottom.
  place_side_window({screen_width - kWidth - kRightMargin, kTop}, kWidth,
                    context.input.window_height - kTop - kBottomMargin);
  const bool shown = begin_titled_window(one_line(window_title(entity)), "info_panel", nullptr, kSideWindowFlags);
  mark_item("info.title");  // the window's last item is its title bar
  if (shown) {
    // Held until this block closes, so it covers the tab row and the page and is gone before End.
    const WrapAtEdge wrap;
    tab_row(tab, can.work_tab);
    ImGui::Separator();
    // Read after tab_row, so a click on a tab shows its page in the same frame.
    switch (tab) {
      case InfoTab::Work: work_page(context, entity, id); break;
      case InfoTab::Debug: debug_page(context, entity); break;
      case InfoTab::Info:
      default: info_page(context, entity, id, can, own); break;
    }
  }
  // Called whether or not the contents were shown, as ImGui requires.
  ImGui::End();
  own.tab = tab;
}

}  // namespace qm::ui::info_panel
