// What drawing costs a frame: the world of a crowded view through the ImGui painter (also right after
// an update moved a thousand of its entities), and the whole playing frame with the chrome over it,
// each against submitting as many bare textured quads to the same draw list in the same run; and the
// playing frame with the interior editor open against the same frame without it; the playing frame
// with the overview open against the same frame without it, still and after a thousand moves; and
// filling the overview from scratch against drawing the world view once.
//
// Headless ImGui with the client's real fonts and style: everything up to the draw data the GL
// backend would upload is real; only the upload and the GPU are left out.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/app_context.hpp"
#include "app/panel_access.hpp"
#include "fixtures.hpp"
#include "medians.hpp"
#include "net/network.hpp"
#include "platform/imgui_painter.hpp"
#include "render/renderer.hpp"
#include "shared/interior_layout.hpp"
#include "sync/mirror_access.hpp"
#include "sync/net_messages.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/components/panel_views.hpp"
#include "ui/gui.hpp"
#include "ui/gui_draw.hpp"
#include "ui/overview.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/style.hpp"

namespace {

using namespace qm;

constexpr float kWindow = 1200.0f;
constexpr uint32_t kSide = 256;
constexpr uint32_t kEntities = 20000;
// At zoom 3 (24 points a tile) a 1200-point window centred on tile 128 shows tiles 103 to 152.
constexpr float kCamera = 128.0f;
constexpr int32_t kViewFirst = 103;
constexpr int32_t kViewTiles = 50;
constexpr uint32_t kNamedPawns = 60;
// Over the map, away from every window of the chrome.
constexpr Vec2f kMouse{612.0f, 612.0f};

// A texture that is only a handle and a size: nothing here reaches a graphics API.
struct HandleTexture final : Texture {
  HandleTexture(uint64_t handle, uint32_t w, uint32_t h) : handle_(handle), w_(w), h_(h) {}
  uint64_t native_handle() const override { return handle_; }
  uint32_t width() const override { return w_; }
  uint32_t height() const override { return h_; }
  bool replace_rows(uint32_t, uint32_t, std::span<const uint8_t>) override { return true; }

 private:
  uint64_t handle_;
  uint32_t w_;
  uint32_t h_;
};

struct HandleTextures final : TextureFactory {
  uint64_t next = 100;
  TextureRef create(uint32_t width, uint32_t height, std::span<const uint8_t>, std::string_view) override {
    return std::make_shared<HandleTexture>(++next, width, height);
  }
};

// The size of the real sheet, uploaded as the client uploads it.
SpriteSheet sheet_of(TextureFactory& textures) {
  std::vector<uint8_t> rgba(size_t{256} * 256 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  return *ui::upload_sprite_sheet(textures, 256, 256, rgba);
}

// Records what the world renderer asks of a painter while passing it on, so the same calls can be replayed
// to the painter without the world behind them.
class Recorder final : public Painter {
 public:
  enum Kind { Image, Fill, Outline, Line, Text, Measure, kKinds };
  struct Call {
    Kind kind;
    RectF a;  // image destination, rectangle, a line's ends, a text's origin
    RectF b;  // image source
    Rgba colour;
    float number = 0.0f;  // thickness or text size
    std::string text;
  };

  explicit Recorder(Painter& inner) : inner_(inner) {}

  void image(const Texture& texture, RectF source, RectF dest, Rgba tint) override {
    texture_ = &texture;
    calls_.push_back({Image, dest, source, tint, 0.0f, {}});
    inner_.image(texture, source, dest, tint);
  }
  void fill_rect(RectF rect, Rgba colour) override {
    calls_.push_back({Fill, rect, {}, colour, 0.0f, {}});
    inner_.fill_rect(rect, colour);
  }
  void outline_rect(RectF rect, Rgba colour, float thickness) override {
    calls_.push_back({Outline, rect, {}, colour, thickness, {}});
    inner_.outline_rect(rect, colour, thickness);
  }
  void line(float x0, float y0, float x1, float y1, Rgba colour, float thickness) override {
    calls_.push_back({Line, {x0, y0, x1, y1}, {}, colour, thickness, {}});
    inner_.line(x0, y0, x1, y1, colour, thickness);
  }
  void text(float x, float baseline_y, float size, Rgba colour, std::string_view text) override {
    calls_.push_back({Text, {x, baseline_y, 0.0f, 0.0f}, {}, colour, size, std::string(text)});
    inner_.text(x, baseline_y, size, colour, text);
  }
  std::pair<float, float> measure_text(float size, std::string_view text) override {
    calls_.push_back({Measure, {}, {}, {}, size, std::string(text)});
    return inner_.measure_text(size, text);
  }

  // The recorded calls, in order (the one texture drawn from must still live).
  void replay(Painter& painter) const {
    for (const Call& c : calls_) {
      switch (c.kind) {
        case Image: painter.image(*texture_, c.b, c.a, c.colour); break;
        case Fill: painter.fill_rect(c.a, c.colour); break;
        case Outline: painter.outline_rect(c.a, c.colour, c.number); break;
        case Line: painter.line(c.a.x, c.a.y, c.a.w, c.a.h, c.colour, c.number); break;
        case Text: painter.text(c.a.x, c.a.y, c.number, c.colour, c.text); break;
        case Measure: benchmark::DoNotOptimize(painter.measure_text(c.number, c.text)); break;
        case kKinds: break;
      }
    }
  }
  size_t count(Kind kind) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.kind == kind; }));
  }
  size_t text_bytes() const {
    size_t bytes = 0;
    for (const Call& c : calls_) bytes += c.kind == Text ? c.text.size() : 0;
    return bytes;
  }

 private:
  Painter& inner_;
  std::vector<Call> calls_;
  const Texture* texture_ = nullptr;
};

// A painter that does nothing at all: what is left is the renderer's own work.
class NullPainter final : public Painter {
 public:
  void image(const Texture&, RectF, RectF, Rgba) override {}
  void fill_rect(RectF, Rgba) override {}
  void outline_rect(RectF, Rgba, float) override {}
  void line(float, float, float, float, Rgba, float) override {}
  void text(float, float, float, Rgba, std::string_view) override {}
  std::pair<float, float> measure_text(float size, std::string_view text) override {
    return {0.5f * size * static_cast<float>(text.size()), size};
  }
};

const char* const kFirstNames[] = {"Rowan", "Sage",  "Ash",    "Ivo",     "Maëlle", "Tamsin", "Odo",  "Brune",
                                   "Corin", "Elske", "Fennel", "Gaspard", "Hild",   "Isaure", "Jory", "Lune"};

constexpr uint64_t kFnvBasis = 14695981039346656037ull;

uint64_t fnv1a(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// The view the benchmarks draw: its area, the player's colonists, and the selected one.
struct View {
  AreaCache area;
  std::vector<std::string> pawn_ids;
  std::string selected;
};

// The island of the fixtures with every entity moved into the view: trees, rocks, bushes, item stacks
// and buildings (a third under construction, some of those paused), bushes being sown, a colony of
// named pawns (some asleep, one selected and walking), six zones, and a portal under the pointer.
View crowded_view(msg::AreaState snapshot) {
  View view;
  std::mt19937 rng(20240611);
  auto tile = [&](int32_t span) { return kViewFirst + static_cast<int32_t>(rng() % static_cast<uint32_t>(span)); };
  const std::string& area_id = snapshot.area_id;
  uint32_t pawns = 0;
  uint32_t sites = 0;
  uint32_t bushes = 0;
  for (uint32_t i = 0; i < snapshot.entities.size(); ++i) {
    SerializedEntity& e = snapshot.entities[i];
    if (i % (kEntities / kNamedPawns) == 1) {
      e = bench::make_colonist(i);
      const char* first = kFirstNames[pawns % std::size(kFirstNames)];
      e.name = Name{std::string(first) + " Beaucart", first, "Beaucart"};
      if (pawns % 4 == 3) e.sleeping = Sleeping{};
      ++pawns;
    }
    const int32_t span = e.size ? kViewTiles - 1 : kViewTiles;  // a 2 x 2 building stays whole in the view
    const int32_t x = tile(span);
    e.position = Position{x, tile(span), area_id};
    if (e.under_construction && sites++ % 3 == 0) e.suspended_work_order = SuspendedWorkOrder{123000, "no logs"};
    if (e.harvestable && bushes++ % 10 == 0) {
      e.plantable = Plantable{{}, 80.0};
      e.being_planted = BeingPlanted{0.4 * (i % 200), {}};
    }
    if (e.pawn) view.pawn_ids.push_back(e.id);
  }

  // Zones instead of six rocks: two stockpiles of the player, and one of each other kind.
  const std::pair<ZoneType, bool> zones[] = {{ZoneType::Stockpile, false}, {ZoneType::Stockpile, false},
                                             {ZoneType::Harvest, false},   {ZoneType::Haul, false},
                                             {ZoneType::Forestry, false},  {ZoneType::Forestry, true}};
  size_t next_zone = 0;
  for (auto& e : snapshot.entities) {
    if (next_zone == std::size(zones)) break;
    if (!e.mineable) continue;
    SerializedEntity zone;
    zone.id = "zone-" + std::to_string(next_zone);
    zone.position = Position{kViewFirst + 4 + 7 * static_cast<int32_t>(next_zone), kViewFirst + 30, area_id};
    zone.zone = Zone{zones[next_zone].first, 6, 8, zones[next_zone].second};
    zone.owner_id = "player-ada";
    e = std::move(zone);
    ++next_zone;
  }

  // The selected pawn walks a dozen tiles, two of them behind it.
  SerializedEntity& walker = snapshot.entities[1];
  std::vector<std::pair<int32_t, int32_t>> steps;
  for (int32_t s = 0; s < 12; ++s) steps.emplace_back(walker.position->x + std::min(s, 6), walker.position->y + s / 2);
  walker.move_path = MovePath{{AreaStep{area_id, steps}}, 0, 2};
  view.selected = walker.id;

  // A portal under the pointer, in place of one more rock, so its label shows.
  for (auto& e : snapshot.entities) {
    if (!e.mineable) continue;
    SerializedEntity portal;
    portal.id = "portal-1";
    portal.position = Position{128, 128, area_id};
    portal.render = Render{14, 6, 1, 1, 1};
    portal.teleporter = Teleporter{"area-cellar", 4, 4, "Cellar"};
    e = std::move(portal);
    break;
  }

  AreaCache& area = view.area;
  area.grid = std::move(snapshot.grid);
  area.map_width = snapshot.map_width;
  area.map_height = snapshot.map_height;
  area.map_display_name = snapshot.map_display_name;
  area.map_owner_id = snapshot.map_owner_id;
  for (auto& e : snapshot.entities) area.entities.put(e.id, std::move(e));
  return view;
}

// The headless GUI and the game it draws, for the whole process.
struct Scene {
  ImGuiContext* context = ImGui::CreateContext();
  HandleTextures textures;
  ui::Gui gui;
  AppContext app;
  std::optional<NetworkTestPeer> peer;
  platform::ImguiPainter painter;
  WorldRenderer world;  // as the playing screen's, one for every frame of the scene
  FrameInput input;
  ImTextureID sheet_id = nullptr;
  size_t named_pawns = 0;
  // What one frame of the world leaves in the draw list.
  int quads = 0;
  int vertices = 0;
  int commands = 0;
  uint64_t checksum = 0;  // of its vertices and indices, to tell a faster renderer from a different one
  Recorder calls{painter};
  std::string problem;

  Scene() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {kWindow, kWindow};
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = {kMouse.x, kMouse.y};
    // As the GL backend declares it: the world alone passes the 65 536 vertices 16-bit indices reach.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    gui.fonts = ui::load_fonts(io);
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t{1}));
    ui::apply_style(ImGui::GetStyle());

    auto [network, test_peer] = Network::in_memory();
    app.network = std::move(network);
    peer.emplace(std::move(test_peer));
    app.atlas = sheet_of(textures);
    sheet_id = ui::texture_id(*app.atlas.texture);

    msg::AreaState snapshot = bench::make_area_state(kSide, kEntities);
    GameState& game = app.game;
    mirror(game).my_player_id = "player-ada";
    mirror(game).world_tick = snapshot.world_tick;
    mirror(game).active_area_id = snapshot.area_id;
    View view = crowded_view(std::move(snapshot));
    mirror(game).areas[mirror(game).active_area_id] = std::move(view.area);
    mirror(game).my_colonist_ids = std::move(view.pawn_ids);
    std::sort(mirror(game).my_colonist_ids.begin(), mirror(game).my_colonist_ids.end());
    (void)game.select_entity(view.selected, std::nullopt);
    game.camera().centre_on(mirror(game).active_area_id, {kCamera, kCamera});

    input.window_width = input.window_height = kWindow;
    input.mouse_x = kMouse.x;
    input.mouse_y = kMouse.y;
    input.frame_seconds = 1.0 / 60.0;

    ImGui::NewFrame();
    painter.begin(ImGui::GetBackgroundDrawList());
    world.draw(calls, game, app.atlas, {kWindow, kWindow}, 1.0f, kMouse);
    painter.finish();
    ImGui::Render();
    size_t in_view = 0;
    for (const auto& [id, e] : game.active_area()->entities) {
      in_view += e.render && !e.zone ? 1 : 0;
      named_pawns += e.pawn && e.name ? 1 : 0;
    }
    size_t terrain = 0;
    const AreaCache& area = *game.active_area();
    for (int32_t y = kViewFirst; y < kViewFirst + kViewTiles; ++y) {
      for (int32_t x = kViewFirst; x < kViewFirst + kViewTiles; ++x) terrain += area.tile_at(x, y) != TileKind::Grass;
    }
    if (calls.count(Recorder::Image) != in_view + terrain)
      problem = "the world renderer did not draw every entity of the view: the scene is not what it claims";

    // Two frames each, so the draw lists and the GUI's windows have settled.
    for (int i = 0; i < 2; ++i) world_frame();
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    quads = list->IdxBuffer.Size / 6;
    vertices = list->VtxBuffer.Size;
    commands = list->CmdBuffer.Size;
    checksum = drawn_checksum();
    replay_frame();
    if (drawn_checksum() != checksum) problem = "the replayed calls do not draw what the world renderer drew";
    for (int i = 0; i < 2; ++i) playing_frame();
    if (!peer->take_sent().empty()) problem = "the chrome sent messages: its frames are not the steady state";
  }
  ~Scene() { ImGui::DestroyContext(context); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void world_frame() {
    ImGui::NewFrame();
    painter.begin(ImGui::GetBackgroundDrawList());
    world.draw(painter, app.game, app.atlas, {kWindow, kWindow}, 1.0f, kMouse);
    painter.finish();
    ImGui::Render();
  }

  // What the painter and ImGui cost on their own: the world renderer's calls, without the world.
  void replay_frame() {
    ImGui::NewFrame();
    painter.begin(ImGui::GetBackgroundDrawList());
    calls.replay(painter);
    painter.finish();
    ImGui::Render();
  }

  static uint64_t drawn_checksum() {
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    const uint64_t vertices =
        fnv1a(kFnvBasis, list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.size_in_bytes()));
    return fnv1a(vertices, list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.size_in_bytes()));
  }

  // A thousand entities of the view, a row down on odd calls and back up on even ones: the update a
  // busy tick brings, applied between frames and not timed.
  void move_entities() {
    if (moved.empty()) {
      for (const auto& [id, e] : app.game.active_area()->entities) {
        if (moved.size() == kMoved) break;
        if (e.render && !e.zone && e.position) moved.push_back({id, *e.position});
      }
    }
    msg::StateUpdate update{mirror(app.game).active_area_id, {}};
    const int32_t shift = moves++ % 2 == 0 ? 1 : 0;
    for (const auto& [id, at] : moved)
      update.events.push_back({id, delta::Position{Position{at.x, at.y + shift, at.area}}});
    apply_state_update(app.game, update);
  }
  static constexpr size_t kMoved = 1000;
  std::vector<std::pair<std::string, Position>> moved;
  uint64_t moves = 0;

  void nothing_frame() {
    NullPainter nothing;
    world.draw(nothing, app.game, app.atlas, {kWindow, kWindow}, 1.0f, kMouse);
  }

  // As the frame loop runs the playing screen: the world, then the chrome in the same GUI pass.
  void playing_frame() {
    ImGui::NewFrame();
    painter.begin(ImGui::GetBackgroundDrawList());
    world.draw(painter, app.game, app.atlas, {input.window_width, input.window_height}, input.scale_factor,
               Vec2f{input.mouse_x, input.mouse_y});
    if (Network* orders = app.order_network()) {
      ui::AppAsks asked;
      ui::Asks ask{app.game, *orders, asked};
      ui::PanelContext panels{gui, app.game, app.diagnostics, *orders, ask, app.atlas, input, 10.0};
      panels.frames_per_second = 60;
      ui::draw_game_chrome(panels, PanelAccess::of(app.game), views);
    }
    painter.finish();
    ImGui::Render();
  }
  // What the panels draw from, as the playing screen keeps it.
  ui::PanelViews views;

  // The Stockpile window totals the items on the player's stockpiles over every entity, every frame.
  void playing_frame_with_stockpile() {
    PanelAccess::of(app.game).layout.stockpile = true;
    playing_frame();
    PanelAccess::of(app.game).layout.stockpile = false;
  }

  // The Map window over the same frame: its picture brought up to date (nothing to do while nothing
  // moves), the texture drawn into the window, the view's rectangle and the legend.
  void playing_frame_with_overview() {
    PanelAccess::of(app.game).layout.overview = true;
    update_overview(views.overview, app.game.world(), app.atlas, textures);
    playing_frame();
    PanelAccess::of(app.game).layout.overview = false;
  }

  // The overview's picture of the whole area painted from scratch, as a snapshot or an area switch
  // paints it into the picture the client keeps, and its texture made. The sheet's colours change
  // from call to call, which makes each call paint it all again.
  void overview_fill() {
    TerrainPalette palette = terrain_palette(app.atlas.pixels, app.atlas.width, app.atlas.height);
    palette.colours[0].r = static_cast<uint8_t>(fills++ % 2);
    fill_image.update(*app.game.active_area(), mirror(app.game).active_area_id, mirror(app.game).my_player_id, palette);
    fill_texture.sync(fill_image, textures);
    benchmark::DoNotOptimize(fill_image.pixels().data());
  }
  OverviewImage fill_image;
  OverviewTexture fill_texture;
  uint64_t fills = 0;

  // The interior editor over the same frame: its window and its grid of walls, door and floor.
  void playing_frame_with_interior_editor() {
    app.game.tools().open_interior_editor(
        mode::EditInterior{"hut", default_interior_layout(8, 10), 128, 128, 8, 10, false});
    playing_frame();
    app.game.tools().disarm();
  }

  // The peer: `quads` sprites of the sheet, each reserved and written as a painter must (one quad at
  // a time, so the 16-bit indices can move to a new vertex offset when they run out).
  void bare_frame() {
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    list->PushTextureID(sheet_id);
    for (int i = 0; i < quads; ++i) {
      const float x = static_cast<float>(i % kViewTiles) * 24.0f;
      const float y = static_cast<float>(i / kViewTiles % kViewTiles) * 24.0f;
      const float u = static_cast<float>(i * 7 % 32) / 32.0f;
      const float v = static_cast<float>(i * 3 % 32) / 32.0f;
      list->PrimReserve(6, 4);
      list->PrimRectUV({x, y}, {x + 24.0f, y + 24.0f}, {u, v}, {u + 1.0f / 32.0f, v + 1.0f / 32.0f}, IM_COL32_WHITE);
    }
    list->PopTextureID();
    ImGui::Render();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Each iteration runs one frame of `ours` and one frame of `peer` back to back, which goes first
// alternating, and times each on the thread's processor clock: both sides meet the machine (its
// load, and what the other side left in the caches) in the same state, frame after frame.
// With `untimed`, it runs before each iteration; with `before_each` too, before each side, so that each
// side meets what it brings about (1000 entities moved since its last frame, say).
void against(benchmark::State& state, void (Scene::*ours)(), void (Scene::*peer)(), void (Scene::*untimed)() = nullptr,
             bool before_each = false) {
  Scene& s = scene();
  if (!s.problem.empty()) {
    state.SkipWithError(s.problem.c_str());
    return;
  }
  std::vector<double> ours_s;
  std::vector<double> bare_s;
  std::vector<double> ratios;
  for (auto _ : state) {
    if (untimed != nullptr && !before_each) (s.*untimed)();
    const bool ours_first = ratios.size() % 2 == 0;
    double ours_time = 0.0;
    double bare_time = 0.0;
    for (int side = 0; side < 2; ++side) {
      if (untimed != nullptr && before_each) (s.*untimed)();
      const double start = thread_seconds();
      if ((side == 0) == ours_first) {
        (s.*ours)();
        ours_time = thread_seconds() - start;
      } else {
        (s.*peer)();
        bare_time = thread_seconds() - start;
      }
    }
    ours_s.push_back(ours_time);
    bare_s.push_back(bare_time);
    ratios.push_back(ours_time / bare_time);
  }
  state.counters["ours_us"] = median(ours_s) * 1e6;
  state.counters["bare_us"] = median(bare_s) * 1e6;
  state.counters["ratio"] = median(ratios);
  if (!s.peer->take_sent().empty()) state.SkipWithError("the chrome sent messages while measured");
}

void against_bare(benchmark::State& state, void (Scene::*ours)()) { against(state, ours, &Scene::bare_frame); }

void after_moves(benchmark::State& state, void (Scene::*ours)()) {
  against(state, ours, &Scene::bare_frame, &Scene::move_entities);
}

// Against the same playing frame without the window: what a window adds to the frame.
void against_playing(benchmark::State& state, void (Scene::*ours)()) { against(state, ours, &Scene::playing_frame); }

// The same, each frame after 1000 entities moved.
void against_playing_after_moves(benchmark::State& state, void (Scene::*ours)()) {
  against(state, ours, &Scene::playing_frame, &Scene::move_entities, true);
}

// Against drawing the world view once.
void against_world(benchmark::State& state, void (Scene::*ours)()) { against(state, ours, &Scene::world_frame); }

constexpr int kFrames = 200;
BENCHMARK_CAPTURE(against_bare, world, &Scene::world_frame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(after_moves, world, &Scene::world_frame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
// Where the world's time goes: the renderer's own work with nothing drawn, and the same
// calls to the painter without the world.
BENCHMARK_CAPTURE(against_bare, world_into_nothing, &Scene::nothing_frame)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(against_bare, painter_replay, &Scene::replay_frame)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(against_bare, playing_frame, &Scene::playing_frame)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(against_bare, playing_frame_with_stockpile, &Scene::playing_frame_with_stockpile)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(against_playing, interior_editor, &Scene::playing_frame_with_interior_editor)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(against_playing, overview, &Scene::playing_frame_with_overview)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(against_playing_after_moves, overview, &Scene::playing_frame_with_overview)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(against_world, overview_fill, &Scene::overview_fill)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

struct Ratio {
  std::optional<double> operator()(const benchmark::BenchmarkReporter::Run& run) const {
    const auto it = run.counters.find("ratio");
    if (it == run.counters.end()) return std::nullopt;
    return it->second.value;
  }
};

class RatioReporter : public bench::MedianReporter<Ratio> {
 public:
  RatioReporter() : MedianReporter(Ratio{}) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    const Scene& s = scene();
    const Recorder& c = s.calls;
    std::printf(
        "\nA %ux%u area, %dx%d tiles in a %.0fx%.0f window at zoom 3, %u entities in view (%zu named pawns).\n"
        "The world asks its painter for %zu images, %zu filled and %zu outlined rectangles, %zu lines and\n"
        "%zu texts of %zu bytes (%zu measured): %d quads' worth of indices, %d vertices, %d draw commands\n"
        "(draw data checksum %016llx).\n",
        kSide, kSide, kViewTiles, kViewTiles, kWindow, kWindow, kEntities, s.named_pawns, c.count(Recorder::Image),
        c.count(Recorder::Fill), c.count(Recorder::Outline), c.count(Recorder::Line), c.count(Recorder::Text),
        c.text_bytes(), c.count(Recorder::Measure), s.quads, s.vertices, s.commands,
        static_cast<unsigned long long>(s.checksum));
    std::printf(
        "Ratios to submitting as many bare textured quads to the same draw list, frame by frame on the thread's\n"
        "processor clock (median of %d frames, median of five runs):\n",
        kFrames);
    const auto line = [&](const char* what, const char* name, const char* note) {
      const std::string run = std::string("against_bare/").append(name).append("/iterations:200");
      std::printf("  %-48s %6.2f  (%.0f us against %.0f us)%s\n", what, value(run), counter(run, "ours_us"),
                  counter(run, "bare_us"), note);
    };
    line("the world through the ImGui painter", "world", "  goal: at most 2");
    const std::string moved = "after_moves/world/iterations:200";
    std::printf("  %-48s %6.2f  (%.0f us against %.0f us)\n", "the same, 1000 entities moved since the last frame",
                value(moved), counter(moved, "ours_us"), counter(moved, "bare_us"));
    line("the world into a painter that draws nothing", "world_into_nothing", "");
    line("its calls replayed to the ImGui painter", "painter_replay", "");
    line("the playing frame: world and chrome", "playing_frame", "");
    line("the playing frame, Stockpile window open too", "playing_frame_with_stockpile", "");
    const std::string editor = "against_playing/interior_editor/iterations:200";
    std::printf(
        "The playing frame with the interior editor open (8x10), to the same frame without it:\n"
        "  %-48s %6.2f  (%.0f us against %.0f us: %+.0f us)\n",
        "the playing frame, interior editor open", value(editor), counter(editor, "ours_us"),
        counter(editor, "bare_us"), counter(editor, "ours_us") - counter(editor, "bare_us"));
    std::printf("The overview (Map window) of the %ux%u area with its %u entities:\n", kSide, kSide, kEntities);
    const auto versus = [&](const char* what, const std::string& run, const char* goal) {
      std::printf("  %-48s %6.2f  (%.0f us against %.0f us)  goal: %s\n", what, value(run), counter(run, "ours_us"),
                  counter(run, "bare_us"), goal);
    };
    versus("the playing frame with it open, nothing moving", "against_playing/overview/iterations:200",
           "at most 1.05 of the frame without");
    versus("the same, 1000 entities moved before each frame", "against_playing_after_moves/overview/iterations:200",
           "at most 1.2 of the frame without");
    versus("its picture filled from scratch", "against_world/overview_fill/iterations:200",
           "at most 1.0 of drawing the world view once");
  }
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  return bench::run_for_medians(argc, argv, reporter);
}
