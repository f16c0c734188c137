// Carrying out what panels ask.
#include "ui/asks.hpp"

#include <utility>

#include "state/tools.hpp"

namespace qm::ui {

// Forwards panel asks to the game at once, sending through orders_ whatever a selection requests.
// Camera and tool asks pass only game_ on and send nothing from here.
void Asks::select(std::optional<std::string> id) { orders_.send_all(game_.select_entity(std::move(id), std::nullopt)); }

void Asks::follow(const std::string& id, const std::string& area_id) {
  orders_.send_all(game_.select_entity(id, std::nullopt));
  if (game_.world().areas.contains(area_id)) {
    game_.show_area(area_id);
  } else {
    // The selection is left with the game until the area's snapshot is applied, which takes it up
    // and selects the id if the active area then holds it.
    game_.expect_selection(id);
    orders_.send(msg::GoToArea{area_id});
  }
}

void Asks::centre_on(MapPoint point) { game_.camera().centre_on(game_.world().active_area_id, point); }

void Asks::centre_on_tile(TileCoord tile) { game_.camera().centre_on_tile(game_.world().active_area_id, tile); }

void Asks::show_area(std::string area_id) { game_.show_area(std::move(area_id)); }

void Asks::arm_zone(ZoneType type) { try_arm_zone_placement(game_, type); }

void Asks::arm_designation(DesignationKind kind) { try_bulk_designate_tool(game_, kind); }

void Asks::arm_placement(std::variant<mode::PlaceBuilding, mode::PlacePlant> placement) {
  // The qm:: is needed: inside the class the bare name finds this method, not the free function.
  qm::arm_placement(game_, std::move(placement));
}

void Asks::disarm() { qm::disarm(game_); }

void Asks::leave_tool() { qm::leave_tool(game_); }

}  // namespace qm::ui
