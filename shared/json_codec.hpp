// The protocol model as JSON, for people reading captures and recordings: one generic mapping driven
// by the same field declarations as the MessagePack codec.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "shared/messages.hpp"
#include "shared/recording.hpp"

namespace qm::json_codec {

using nlohmann::json;

template <class T>
json to_json(const T& v);

template <class T>
json to_json(const T& v) {
  using namespace codec;
  if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return json(v);
  } else if constexpr (TextWrapper<T>) {
    return json(v.text);
  } else if constexpr (is_optional<T>::value || is_box<T>::value) {
    return v ? to_json(*v) : json(nullptr);
  } else if constexpr (is_vector<T>::value) {
    json out = json::array();
    for (const auto& e : v) out.push_back(to_json(static_cast<const typename T::value_type&>(e)));
    return out;
  } else if constexpr (is_pair<T>::value) {
    return json::array({to_json(v.first), to_json(v.second)});
  } else if constexpr (is_map<T>::value) {
    json out = json::object();
    for (const auto& [key, value] : v) {
      if constexpr (TextWrapper<typename T::key_type>) {
        out[key.text] = to_json(value);
      } else {
        out[key] = to_json(value);
      }
    }
    return out;
  } else if constexpr (WireEnum<T>) {
    return json(std::string(enum_name(v)));
  } else if constexpr (is_variant<T>::value) {
    return std::visit(
        [](const auto& alt) -> json {
          using A = std::decay_t<decltype(alt)>;
          const std::string name(A::wire_name);
          if constexpr (Newtype<A>) {
            return json{{name, to_json(alt.*(A::wire_value))}};
          } else if constexpr (UnitAlternative<A>) {
            return json(name);
          } else {
            return json{{name, to_json(alt)}};
          }
        },
        v);
  } else if constexpr (Record<T>) {
    json out = json::object();
    std::apply([&](auto... f) { ((out[std::string(f.name)] = to_json(v.*(f.member))), ...); }, T::fields());
    return out;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

// Reads a ClientMessage from its JSON form. On failure returns false and says why in `error`.
bool client_message_from_json(const json& j, ClientMessage& out, std::string& error);

// A message as one line of compact JSON (without the newline), bytes that are not UTF-8 replaced:
// what qm-wire decode prints, and what a replay's log shows of an order it did not send.
std::string message_text(const ServerMessage& message);
std::string message_text(const ClientMessage& message);

// A record as one line of JSON: {"t": seconds, "dir": "in" | "out" | "key", "message": message_text}
// when its bytes decode as a message of its direction (a keyframe's are server messages);
// {"t": ..., "dir": "began"} for the start of a connection, {"t": ..., "dir": "marker"} for a marker; {"t": ..., "dir": "ended", "cause": name, "reason": text} for its end. A record whose
// bytes are not what its kind holds is {"t": ..., "dir": ..., "bytes": "<hex>"}.
std::string record_text(const recording::Record& record);

}  // namespace qm::json_codec
