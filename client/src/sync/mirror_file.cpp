// The mirror of the world as JSON, for tests.
#include "sync/mirror_file.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include "state/game_state.hpp"

namespace qm {

std::string mirror_json(const GameState& game) {
  nlohmann::json areas = nlohmann::json::object();
  for (const auto& [area_id, area] : game.world().areas) {
    nlohmann::json entities = nlohmann::json::object();
    for (const auto& [id, entity] : area.entities) {
      const auto& p = entity.position;
      entities[id] = p ? nlohmann::json::array({p->x, p->y, p->area}) : nlohmann::json(nullptr);
    }
    areas[area_id] = std::move(entities);
  }
  const nlohmann::json mirror{{"active_area_id", game.world().active_area_id}, {"areas", std::move(areas)}};
  // Server texts may hold bytes that are not UTF-8; the file must still parse.
  return mirror.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> write_mirror_file(const std::filesystem::path& path, const GameState& game) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << mirror_json(game);
  out.close();
  if (!out) return "cannot write " + path.string();
  return std::nullopt;
}

}  // namespace qm
