// What the client mirrors of the world, for tests that compare two runs from outside: with
// --mirror-log FILE the client writes, when it ends, the area in view and every
// cached area's entities with their positions, as JSON
// {"active_area_id": id, "areas": {area id: {entity id: [x, y, area] or null}}}.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qm {

class GameState;

std::string mirror_json(const GameState& game);

// Writes mirror_json to `path`; the reason when it cannot.
std::optional<std::string> write_mirror_file(const std::filesystem::path& path, const GameState& game);

}  // namespace qm
