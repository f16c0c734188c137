// The kind of an entity as the server names it: an opaque text the client compares, hashes and shows.
#pragma once

#include <compare>
#include <functional>
#include <string>
#include <string_view>

namespace qm {

struct EntityType {
  std::string text;

  EntityType() = default;
  explicit EntityType(std::string t) : text(std::move(t)) {}

  std::string_view display() const { return text; }

  friend bool operator==(const EntityType&, const EntityType&) = default;
  friend auto operator<=>(const EntityType&, const EntityType&) = default;
};

}  // namespace qm

template <>
struct std::hash<qm::EntityType> {
  size_t operator()(const qm::EntityType& e) const noexcept { return std::hash<std::string>{}(e.text); }
};
