// The tiles an entity covers.
#include "state/footprint.hpp"

#include <algorithm>

namespace qm {

std::optional<Footprint> footprint_in(const SerializedEntity& entity, std::string_view area_id) {
  if (!entity.position || entity.position->area != area_id) return std::nullopt;
  uint32_t width = 1;
  uint32_t height = 1;
  if (entity.zone) {
    width = entity.zone->width;
    height = entity.zone->height;
  } else if (entity.size) {
    width = entity.size->width;
    height = entity.size->height;
  } else if (entity.render) {
    width = entity.render->width;
    height = entity.render->height;
  }
  return Footprint{entity.position->x, entity.position->y, std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1)};
}

}  // namespace qm
