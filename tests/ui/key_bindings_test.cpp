// The keys: each bound once, and the README's table of the map's keys naming exactly those bound.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/key_bindings.hpp"

namespace qm {
namespace {

TEST(KeyBindings, EachKeyDoesOneThingAndEachCommandHasOneKey) {
  std::set<Key> keys;
  std::set<Command> commands;
  for (const KeyBinding& binding : kKeyBindings) {
    EXPECT_TRUE(keys.insert(binding.key).second) << binding.name;
    EXPECT_TRUE(commands.insert(binding.command).second) << binding.name;
    EXPECT_EQ(key_of(binding.command), binding.key) << binding.name;
  }
  EXPECT_EQ(commands.size(), static_cast<size_t>(Command::NextMarker) + 1);
  EXPECT_EQ(with_key("Build", Command::BuildList), "Build (B)");
}

// The first column of the README's "on the map" table, split into the keys it names; "arrow keys" are
// the four arrows, and what is not a key (a click, a drag, the wheel) is left out.
std::set<std::string> keys_in_readme() {
  std::ifstream file(QM_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << file.rdbuf();
  std::set<std::string> names;
  std::set<std::string> known;
  for (const KeyBinding& binding : kKeyBindings) known.insert(std::string(binding.name));
  std::istringstream lines(text.str());
  std::string line;
  bool in_table = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("| on the map |")) {
      in_table = true;
      continue;
    }
    if (!in_table || line.starts_with("|---")) continue;
    if (!line.starts_with("|")) break;
    const std::string cell = line.substr(2, line.find(" |", 1) - 2);
    std::istringstream parts(cell);
    std::string part;
    while (std::getline(parts, part, ',')) {
      if (part.starts_with(" ")) part.erase(0, 1);
      if (part == "arrow keys") {
        names.insert({"Up", "Down", "Left", "Right"});
      } else if (known.contains(part)) {
        names.insert(part);
      }
    }
  }
  return names;
}

TEST(KeyBindings, TheReadmeTableNamesTheMapsKeys) {
  std::set<std::string> bound;
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.on_map) bound.insert(std::string(binding.name));
  }
  EXPECT_EQ(keys_in_readme(), bound);
}

}  // namespace
}  // namespace qm
