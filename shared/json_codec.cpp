// Reading client messages from JSON, strictly: every field by name, each with its exact kind and
// range; messages and records as lines of text.
#include "shared/json_codec.hpp"

#include <limits>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace qm::json_codec {
namespace {

using namespace codec;

// Carries the one error of a read; `text` refers to the caller's string. fail() returns nothing
// but false, so a reader can report and stop in one statement, `return f.fail(...)`.
struct Failure {
  std::string& text;
  bool fail(const std::string& where, const std::string& what) {
    // An empty `where` means the message as a whole; otherwise the text reads like "Move.x:
    // integer out of range".
    text = where.empty() ? what : where + ": " + what;
    return false;
  }
};

template <class T>
bool read(const json& j, T& out, const std::string& where, Failure& f);

template <class Int>
bool read_integer(const json& j, Int& out, const std::string& where, Failure& f) {
  const char* expected = std::is_signed_v<Int> ? "expected a signed 32-bit integer" : "expected an unsigned integer";
  if (j.is_number_unsigned()) {
    const auto v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return f.fail(where, "integer out of range");
    out = static_cast<Int>(v);
    return true;
  }
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();
    // `v > 0` keeps negative numbers out of the unsigned comparison, where -5 would turn into a
    // huge value and be refused even for an int32_t. For an unsigned Int the minimum is 0, so -1
    // fails the first test.
    if (v < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
        (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<Int>::max())))
      return f.fail(where, "integer out of range");
    out = static_cast<Int>(v);
    return true;
  }
  return f.fail(where, expected);
}

// Refuses unknown keys before writing any member. Whether a field may be absent depends on the
// member's type alone, not on the helper that declared it; an absent one is left as it was, which
// is why the callers here pass a freshly made `out`.
template <class T>
bool read_record(const json& j, T& out, const std::string& where, Failure& f) {
  if (!j.is_object()) return f.fail(where, "expected an object with the record's fields");
  static constexpr auto names = field_names<T>();
  for (const auto& [key, value] : j.items()) {
    if (index_of(names, key) < 0) return f.fail(where, "unknown field '" + key + "'");
  }
  bool ok = true;
  // The fold visits the fields in declared order, and `ok &&` skips the rest after the first
  // failure, so that failure's text is the one that stays.
  std::apply(
      [&](auto... fd) {
        ((ok = ok && [&] {
           const std::string name(fd.name);
           const std::string inner = where.empty() ? name : where + "." + name;
           auto& member = out.*(fd.member);
           using M = std::decay_t<decltype(member)>;
           const auto it = j.find(name);
           if (it == j.end()) {
             if constexpr (is_optional<M>::value || is_box<M>::value) return true;
             return f.fail(inner, "missing field");
           }
           return read(*it, member, inner, f);
         }()),
         ...);
      },
      T::fields());
  return ok;
}

// bool is an integral type too, so its branch must stay ahead of the integer one. A whole number
// is accepted for a double. After a failure `out` may be partly filled.
template <class T>
bool read(const json& j, T& out, const std::string& where, Failure& f) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return f.fail(where, "expected true or false");
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    return read_integer(j, out, where, f);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) return f.fail(where, "expected a number");
    out = j.get<double>();
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return f.fail(where, "expected a string");
    out = j.get<std::string>();
    return true;
  } else if constexpr (is_optional<T>::value || is_box<T>::value) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    return read(j, out.emplace(), where, f);
  } else if constexpr (is_vector<T>::value) {
    if (!j.is_array()) return f.fail(where, "expected an array");
    out.clear();
    for (size_t i = 0; i < j.size(); ++i) {
      // Read into a local, not into the vector: an element of std::vector<bool>, as in the rows of
      // an interior's walls, cannot be bound to a bool&.
      typename T::value_type element{};
      if (!read(j[i], element, where + "[" + std::to_string(i) + "]", f)) return false;
      out.push_back(std::move(element));
    }
    return true;
  } else if constexpr (is_map<T>::value) {
    if (!j.is_object()) return f.fail(where, "expected an object");
    out.clear();
    for (const auto& [key, value] : j.items()) {
      typename T::mapped_type mapped{};
      if (!read(value, mapped, where + "." + key, f)) return false;
      out.emplace(key, std::move(mapped));
    }
    return true;
  } else if constexpr (WireEnum<T>) {
    static constexpr auto names = enum_names<T>();
    // The index of the name becomes the enumerator's value, so names must be listed in enumerator
    // order from 0. A number in the JSON is refused.
    const int i = j.is_string() ? index_of(names, j.get<std::string>()) : -1;
    if (i < 0) return f.fail(where, "expected one of the variant names");
    out = static_cast<T>(i);
    return true;
  } else if constexpr (Record<T>) {
    return read_record(j, out, where, f);
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

// A message without fields may come as its bare name, with null or with {}; one with fields needs
// its object. The alternative is emplaced before its fields are read, so on failure `out` already
// holds a new, possibly incomplete message.
template <size_t I>
bool read_alternative(const json& payload, bool has_payload, ClientMessage& out, Failure& f) {
  using A = std::variant_alternative_t<I, ClientMessage>;
  const std::string name(A::wire_name);
  if constexpr (field_count<A> == 0) {
    if (has_payload && !payload.is_null() && !(payload.is_object() && payload.empty()))
      return f.fail(name, "this message carries no fields");
    out.template emplace<I>();
    return true;
  } else {
    if (!has_payload) return f.fail(name, "this message needs its fields: {\"" + name + "\": {...}}");
    return read_record(payload, out.template emplace<I>(), name, f);
  }
}

}  // namespace

// Finds the name and the optional payload, turns the name into the alternative's index and hands
// over to that alternative's reader. `error` is written only on failure.
bool client_message_from_json(const json& j, ClientMessage& out, std::string& error) {
  Failure f{error};
  static constexpr auto names = variant_traits<ClientMessage>::names;
  // One reader per alternative, in variant order, so an index known only at run time selects the
  // right compile-time I.
  static constexpr auto readers = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<bool (*)(const json&, bool, ClientMessage&, Failure&), sizeof...(I)>{
        &read_alternative<I>...};
  }(std::make_index_sequence<std::variant_size_v<ClientMessage>>{});

  std::string name;
  const json* payload = nullptr;
  if (j.is_string()) {
    name = j.get<std::string>();
  } else if (j.is_object() && j.size() == 1) {
    name = j.begin().key();
    payload = &j.begin().value();
  } else {
    return f.fail("", "expected a message name or an object {\"Name\": {fields}} with one entry");
  }
  const int i = index_of(names, name);
  if (i < 0) return f.fail("", "unknown client message '" + name + "'");
  // Stands in for the missing payload, since the readers take a reference; the separate flag tells
  // a bare name from an explicit null.
  static const json none;
  return readers[static_cast<size_t>(i)](payload ? *payload : none, payload != nullptr, out, f);
}

namespace {

// An indent of -1 keeps the text on one line, and `replace` substitutes invalid UTF-8 where the
// default handler would throw.
template <class Message>
std::string text_of(const Message& message) {
  return to_json(message).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string message_text(const ServerMessage& message) { return text_of(message); }
std::string message_text(const ClientMessage& message) { return text_of(message); }

namespace {

std::string_view kind_name(recording::Kind kind) {
  switch (kind) {
    case recording::Kind::In: return "in";
    case recording::Kind::Out: return "out";
    case recording::Kind::Began: return "began";
    case recording::Kind::Ended: return "ended";
    case recording::Kind::Marker: return "marker";
    case recording::Kind::Key: return "key";
  }
  return "?";
}

// The rest of the line after "dir", for bytes that read as what their kind holds.
std::optional<std::string> contents_text(const recording::Record& record) {
  // An empty string means the record is valid and has nothing to add; nullopt makes record_text
  // print the raw bytes instead. Began and Marker are valid only without bytes.
  switch (record.kind) {
    case recording::Kind::In:
    case recording::Kind::Key:
      if (auto decoded = decode_server_message(record.bytes)) return R"(,"message":)" + message_text(*decoded);
      return std::nullopt;
    case recording::Kind::Out:
      if (auto decoded = decode_client_message(record.bytes)) return R"(,"message":)" + message_text(*decoded);
      return std::nullopt;
    case recording::Kind::Began:
    case recording::Kind::Marker:
      if (record.bytes.empty()) return std::string();
      return std::nullopt;
    case recording::Kind::Ended:
      if (const auto ended = recording::read_ended(record.bytes)) {
        // read_ended has checked the text is UTF-8, so nothing is replaced.
        const auto quoted = [](std::string_view text) {
          return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
        };
        return R"(,"cause":)" + quoted(ended->cause) + R"(,"reason":)" + quoted(ended->reason);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string record_text(const recording::Record& record) {
  // The doubled brace prints one opening brace, which the return below closes: a start at 1.5
  // seconds gives {"t":1.500000,"dir":"began"}.
  std::string line = fmt::format(R"({{"t":{:.6f},"dir":"{}")", std::chrono::duration<double>(record.time).count(),
                                 kind_name(record.kind));
  if (const auto contents = contents_text(record)) {
    line += *contents;
  } else {
    // The format applies to each joined byte, so 10 and 255 print as 0aff.
    line += fmt::format(R"(,"bytes":"{:02x}")", fmt::join(record.bytes, ""));
  }
  return line + "}";
}

}  // namespace qm::json_codec
