// The "Interior" window: the wall and door layout of a building about to be placed.
#pragma once

#include <cstdint>
#include <optional>

#include "shared/components.hpp"
#include "state/input_mode.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::interior_editor {

// A cell takes this many points of the grid each way; its sprite or fill covers the square of
// kCellSide at its top-left, leaving a gap to the next cell.
inline constexpr float kCellPitch = 28.0f;
inline constexpr float kCellSide = 26.0f;

// Where the window first appears: this far from the left, and this far above the grid's height from
// the bottom of the screen.
inline constexpr float kFirstLeft = 12.0f;
inline constexpr float kFirstBottomMargin = 120.0f;

struct Cell {
  uint32_t x = 0;
  uint32_t y = 0;
  bool operator==(const Cell&) const = default;
};

enum class CellLook { Floor, Wall, Door };

// The grid's outermost ring, which always shows as wall.
bool on_border(Cell cell, uint32_t width, uint32_t height);

// Entry x of row y of `walls`; false where the layout has no such entry.
bool wall_entry(const InteriorLayout& layout, Cell cell);

// How a cell of a width x height grid is drawn: the door wherever it is, else wall on the border or
// where the layout has one, else floor.
CellLook look_of(const InteriorLayout& layout, uint32_t width, uint32_t height, Cell cell);

// The cell under the point (x, y) of a grid whose top-left corner is (left, top); none outside the
// grid. Not-a-number counts as 0.
std::optional<Cell> cell_at(float x, float y, float left, float top, uint32_t width, uint32_t height);

// A click on `cell` with the armed tool. The door tool moves the door anywhere on the grid and clears
// the wall entry under it; the wall tool flips an inner cell's entry and leaves the border and the door
// alone. A cell off the grid, or an entry the layout lacks, changes nothing.
void click_cell(mode::EditInterior& editor, Cell cell);

// The window's top-left on its first showing, for a screen `screen_height` points high. Never above
// the screen: a tall interior would otherwise put the title bar and the buttons out of reach.
ImVec2 first_position(float screen_height, uint32_t interior_height);

// Draws the window while the input mode is EditInterior, and applies what was clicked in it.
void draw(PanelContext& context);

}  // namespace qm::ui::interior_editor
