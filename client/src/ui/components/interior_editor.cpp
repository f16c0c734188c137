// The "Interior" window: the wall and door layout of a building about to be placed.
#include "ui/components/interior_editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "state/tools.hpp"
#include "ui/gui.hpp"
#include "ui/gui_draw.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/style.hpp"

namespace qm::ui::interior_editor {
namespace {

// The sheet's cells of a wall and a door.
constexpr Cell kWallCell{2, 1};
constexpr Cell kDoorCell{26, 4};

// Given premultiplied, as the style's colours are; ImGui blends its fills as straight alpha.
const ImU32 kFloorColour = ImGui::ColorConvertFloat4ToU32(from_premultiplied(66, 66, 66, 180));
const ImU32 kDoorOutline = IM_COL32(255, 223, 91, 255);
constexpr float kDoorOutlineThickness = 2.0f;
constexpr float kSeparatorWidth = 6.0f;
constexpr float kSpaceAboveGrid = 4.0f;

constexpr ImGuiWindowFlags kWindowFlags =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;

// A float cell coordinate as a whole number, saturating at the ends of a range wide enough for any
// u32 grid; not-a-number is 0.
int64_t saturating_cell(float value) {
  constexpr float kLimit = 9.0e18f;
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

// The cells [first, last) of a row or column of `count` cells starting at `origin` that meet the
// clip range [low, high]: a grid larger than the window costs only what shows.
std::pair<uint32_t, uint32_t> visible_span(float low, float high, float origin, uint32_t count) {
  const auto clamp_to_count = [count](double cell) {
    if (!(cell > 0.0)) return uint32_t{0};
    return cell >= static_cast<double>(count) ? count : static_cast<uint32_t>(cell);
  };
  const double first = std::floor((double{low} - double{origin}) / double{kCellPitch});
  const double last = std::ceil((double{high} - double{origin}) / double{kCellPitch});
  return {clamp_to_count(first), clamp_to_count(last)};
}

// What the window's widgets asked for this frame, applied once the window is done.
struct Requests {
  std::optional<bool> door_tool;
  std::optional<Cell> cell;
  bool place = false;
  bool cancel = false;
};

// The tool buttons, "Place Building" and "Cancel", in one row.
void button_row(bool door_tool, Requests& requests) {
  // The ids stay put while the labels mark the armed tool, so a press survives the label changing.
  if (ImGui::Button(door_tool ? "Wall###wall" : "> Wall###wall")) requests.door_tool = false;
  mark_item("interior.wall");
  ImGui::SameLine();
  if (ImGui::Button(door_tool ? "> Door###door" : "Door###door")) requests.door_tool = true;
  mark_item("interior.door");
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetFrameHeight();
  ImGui::Dummy({kSeparatorWidth, height});
  const float middle = std::floor(at.x + kSeparatorWidth * 0.5f);
  ImGui::GetWindowDrawList()->AddLine({middle, at.y}, {middle, at.y + height}, ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::SameLine();
  requests.place = ImGui::Button("Place Building");
  mark_item("interior.place");
  ImGui::SameLine();
  requests.cancel = ImGui::Button("Cancel");
  mark_item("interior.cancel");
}

// The cells of `shown` that lie in the window's clip rectangle, at `origin`.
void draw_cells(const InteriorLayout& shown, uint32_t width, uint32_t height, ImVec2 origin, const SpriteSheet& sheet) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 clip_min = list->GetClipRectMin();
  const ImVec2 clip_max = list->GetClipRectMax();
  const auto [first_x, end_x] = visible_span(clip_min.x, clip_max.x, origin.x, width);
  const auto [first_y, end_y] = visible_span(clip_min.y, clip_max.y, origin.y, height);
  const auto square_of = [&](uint32_t x, uint32_t y) {
    const ImVec2 min{origin.x + static_cast<float>(x) * kCellPitch, origin.y + static_cast<float>(y) * kCellPitch};
    return std::pair{min, ImVec2{min.x + kCellSide, min.y + kCellSide}};
  };

  // Floors first, then every sprite in one premultiplied run, then the door's outline: the shapes never
  // overlap, and grouping them keeps the draw commands few.
  for (uint32_t y = first_y; y < end_y; ++y) {
    for (uint32_t x = first_x; x < end_x; ++x) {
      if (look_of(shown, width, height, {x, y}) != CellLook::Floor) continue;
      const auto [min, max] = square_of(x, y);
      list->AddRectFilled(min, max, kFloorColour);
    }
  }
  const std::optional<SheetRegion> wall = sheet_region(sheet, kWallCell.x, kWallCell.y, 1, 1);
  const std::optional<SheetRegion> door_sprite = sheet_region(sheet, kDoorCell.x, kDoorCell.y, 1, 1);
  if (wall || door_sprite) {
    PremultipliedScope premultiplied(list);
    for (uint32_t y = first_y; y < end_y; ++y) {
      for (uint32_t x = first_x; x < end_x; ++x) {
        const CellLook look = look_of(shown, width, height, {x, y});
        if (look == CellLook::Floor) continue;
        const std::optional<SheetRegion>& sprite = look == CellLook::Door ? door_sprite : wall;
        if (!sprite) continue;
        const auto [min, max] = square_of(x, y);
        list->AddImage(sprite->texture, min, max, sprite->uv_min, sprite->uv_max);
      }
    }
  }
  const Cell door{shown.door_x, shown.door_y};
  if (door.x >= first_x && door.x < end_x && door.y >= first_y && door.y < end_y) {
    const auto [min, max] = square_of(door.x, door.y);
    list->AddRect({min.x - 1.0f, min.y - 1.0f}, {max.x + 1.0f, max.y + 1.0f}, kDoorOutline, 0.0f, 0,
                  kDoorOutlineThickness);
  }
}

// The grid area: the cells, and the cell a primary click landed on.
std::optional<Cell> grid(const InteriorLayout& shown, uint32_t width, uint32_t height, const SpriteSheet& sheet) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 size{static_cast<float>(width) * kCellPitch, static_cast<float>(height) * kCellPitch};
  std::optional<Cell> clicked;
  // ImGui refuses a button without area; a grid without cells has nothing to click anyway.
  if (width > 0 && height > 0) {
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::InvisibleButton("##grid", size) && ImGui::IsMousePosValid(&io.MousePos)) {
      clicked = cell_at(io.MousePos.x, io.MousePos.y, origin.x, origin.y, width, height);
    }
  } else {
    ImGui::Dummy(size);
  }
  mark_item("interior.grid");
  draw_cells(shown, width, height, origin, sheet);
  return clicked;
}

}  // namespace

bool on_border(Cell cell, uint32_t width, uint32_t height) {
  return cell.x == 0 || cell.y == 0 || cell.x + uint64_t{1} == width || cell.y + uint64_t{1} == height;
}

bool wall_entry(const InteriorLayout& layout, Cell cell) {
  if (cell.y >= layout.walls.size()) return false;
  const std::vector<bool>& row = layout.walls[cell.y];
  return cell.x < row.size() && row[cell.x];
}

CellLook look_of(const InteriorLayout& layout, uint32_t width, uint32_t height, Cell cell) {
  if (cell.x == layout.door_x && cell.y == layout.door_y) return CellLook::Door;
  if (on_border(cell, width, height) || wall_entry(layout, cell)) return CellLook::Wall;
  return CellLook::Floor;
}

std::optional<Cell> cell_at(float x, float y, float left, float top, uint32_t width, uint32_t height) {
  const int64_t cx = saturating_cell(std::floor((x - left) / kCellPitch));
  const int64_t cy = saturating_cell(std::floor((y - top) / kCellPitch));
  if (cx < 0 || cy < 0 || cx >= int64_t{width} || cy >= int64_t{height}) return std::nullopt;
  return Cell{static_cast<uint32_t>(cx), static_cast<uint32_t>(cy)};
}

void click_cell(mode::EditInterior& editor, Cell cell) {
  if (cell.x >= editor.width || cell.y >= editor.height) return;
  InteriorLayout& layout = editor.layout;
  // The placement that made the layout may have sized its rows differently from the grid: entries the
  // layout lacks are left alone rather than made up.
  const bool has_entry = cell.y < layout.walls.size() && cell.x < layout.walls[cell.y].size();
  if (editor.door_tool) {
    layout.door_x = cell.x;
    layout.door_y = cell.y;
    if (has_entry) layout.walls[cell.y][cell.x] = false;
    return;
  }
  const bool door = cell.x == layout.door_x && cell.y == layout.door_y;
  if (door || on_border(cell, editor.width, editor.height) || !has_entry) return;
  layout.walls[cell.y][cell.x].flip();
}

ImVec2 first_position(float screen_height, uint32_t interior_height) {
  const float top = screen_height - static_cast<float>(interior_height) * kCellPitch - kFirstBottomMargin;
  return {kFirstLeft, std::max(top, 0.0f)};
}

void draw(PanelContext& context) {
  const GameState& game = context.game;
  const auto* editing = std::get_if<mode::EditInterior>(&game.interaction().tools.mode());
  if (editing == nullptr) return;

  // What this frame shows, and what "Place Building" sends, is the layout as the frame began.
  std::string building_type = editing->building_type;
  InteriorLayout shown = editing->layout;
  const int32_t x = editing->x;
  const int32_t y = editing->y;
  const uint32_t width = editing->width;
  const uint32_t height = editing->height;

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 first = first_position(viewport->Size.y, height);
  ImGui::SetNextWindowPos({viewport->Pos.x + first.x, viewport->Pos.y + first.y}, ImGuiCond_FirstUseEver);
  Requests requests;
  if (ImGui::Begin("Interior", nullptr, kWindowFlags)) {
    button_row(editing->door_tool, requests);
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, ImGui::GetItemRectMax().y + kSpaceAboveGrid});
    requests.cell = grid(shown, width, height, context.sheet);
  }
  ImGui::End();

  const auto* editor = std::get_if<mode::EditInterior>(&game.interaction().tools.mode());
  if (editor == nullptr) return;
  if (requests.door_tool) context.ask.set_door_tool(*requests.door_tool);
  if (requests.cell) {
    mode::EditInterior edited = *editor;
    click_cell(edited, *requests.cell);
    context.ask.set_interior_layout(std::move(edited.layout));
  }
  if (requests.place) {
    context.orders.send(
        msg::CreateConstruction{game.world().active_area_id, std::move(building_type), x, y, std::move(shown)});
    context.ask.leave_tool();
  } else if (requests.cancel) {
    context.ask.leave_tool();
  }
}

}  // namespace qm::ui::interior_editor
