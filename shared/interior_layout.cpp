// The interior a new building starts with.
#include "shared/interior_layout.hpp"

namespace qm {

InteriorLayout default_interior_layout(uint32_t width, uint32_t height) {
  InteriorLayout layout;
  layout.walls.assign(height, std::vector<bool>(width, false));
  layout.door_x = width / 2;
  layout.door_y = height == 0 ? 0 : height - 1;
  return layout;
}

}  // namespace qm
