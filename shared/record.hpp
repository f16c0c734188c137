// Field declarations for protocol records, and the one generic reader and writer that serve them all.
//
// A record declares its fields once, in wire order, with `static constexpr auto fields()`:
//     static constexpr auto fields() {
//       return std::tuple{field("x", &Position::x), field("y", &Position::y), field("area", &Position::area)};
//     }
// A variant alternative also carries `static constexpr std::string_view wire_name`; an alternative that
// wraps one unnamed value names it with `static constexpr auto wire_value = &Full::entity;`.
// Enums without data declare their names with an overload `wire_names(E)` returning a std::array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "shared/box.hpp"
#include "shared/wire.hpp"

namespace qm {

enum class Presence : uint8_t {
  required,   // must be given
  optional,   // may be nil; as a named-form key it may be left out
  defaulted,  // may be left out entirely, also from the end of a positional array
};

template <class C, class M>
struct Field {
  using Class = C;
  using Member = M;
  std::string_view name;
  M C::*member;
  Presence presence;
  std::string_view alias{};  // a second accepted key, for renamed fields

  constexpr Field with_alias(std::string_view a) const { return {name, member, presence, a}; }
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view name, M C::*member) {
  return {name, member, Presence::required};
}
template <class C, class M>
constexpr Field<C, M> optional_field(std::string_view name, M C::*member) {
  return {name, member, Presence::optional};
}
template <class C, class M>
constexpr Field<C, M> defaulted_field(std::string_view name, M C::*member) {
  return {name, member, Presence::defaulted};
}

namespace codec {

// ---- traits --------------------------------------------------------------------------------------

template <class T>
concept Record = requires { T::fields(); };

template <class T>
concept Newtype = requires { T::wire_value; };

template <class T>
concept WireEnum = std::is_enum_v<T> && requires(T t) { wire_names(t); };

// A distinct type that travels as plain text (it holds its text in `text`).
template <class T>
concept TextWrapper = requires(T t) {
  { t.text } -> std::same_as<std::string&>;
};

template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_box : std::false_type {};
template <class T> struct is_box<Box<T>> : std::true_type {};
template <class T> struct is_pair : std::false_type {};
template <class A, class B> struct is_pair<std::pair<A, B>> : std::true_type {};
template <class T> struct is_map : std::false_type {};
template <class K, class V, class C, class A> struct is_map<std::map<K, V, C, A>> : std::true_type {};
template <class T> struct is_variant : std::false_type {};
template <class... A> struct is_variant<std::variant<A...>> : std::true_type {};

template <Record T>
inline constexpr size_t field_count = std::tuple_size_v<decltype(T::fields())>;

// The declaration as a constant, so that no reader ever builds it at run time.
template <Record T>
inline constexpr auto fields_of = T::fields();

template <Record T>
constexpr auto field_names() {
  return std::apply([](auto... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; },
                    T::fields());
}

template <Record T>
constexpr auto field_aliases() {
  return std::apply([](auto... f) { return std::array<std::string_view, sizeof...(f)>{f.alias...}; },
                    T::fields());
}

template <Record T>
constexpr uint64_t required_mask() {
  static_assert(field_count<T> <= 64, "the named-form reader tracks fields in 64 bits");
  uint64_t mask = 0;
  size_t i = 0;
  std::apply([&](auto... f) { ((mask |= (f.presence == Presence::required ? 1ull << i : 0), ++i), ...); },
             T::fields());
  return mask;
}

// A positional array may stop only where every field after it is defaulted.
template <Record T>
constexpr size_t min_positional_length() {
  size_t min = 0;
  size_t i = 0;
  std::apply([&](auto... f) { ((min = (f.presence != Presence::defaulted ? i + 1 : min), ++i), ...); },
             T::fields());
  return min;
}

// The alternatives of a variant without data: a record with no fields.
template <class T>
concept UnitAlternative = Record<T> && field_count<T> == 0;

template <class V>
struct variant_traits;
template <class... A>
struct variant_traits<std::variant<A...>> {
  static constexpr std::array<std::string_view, sizeof...(A)> names{A::wire_name...};
};

template <WireEnum E>
constexpr auto enum_names() {
  return wire_names(E{});
}

template <WireEnum E>
std::string_view enum_name(E e) {
  constexpr auto names = enum_names<E>();
  const auto i = static_cast<size_t>(e);
  return i < names.size() ? names[i] : std::string_view{};
}

template <class V>
std::string_view alternative_name(const V& v) {
  return variant_traits<V>::names[v.index()];
}

// ---- reading -------------------------------------------------------------------------------------

using wire::Kind;
using wire::Reader;
using wire::Writer;

template <class T>
bool read_value(Reader& r, T& out);

// A bin where an array is expected stands for an array of its bytes as unsigned integers. It is
// rewritten as that array and handed to the ordinary reader, so no element reader needs to know.
template <class F>
bool read_bin_as_array(Reader& r, F&& read_array) {
  std::span<const uint8_t> bytes;
  if (!r.read_bin(bytes)) return false;
  std::vector<uint8_t> rewritten;
  rewritten.reserve(5 + 2 * bytes.size());
  Writer w(rewritten);
  w.array_header(static_cast<uint32_t>(bytes.size()));
  for (uint8_t b : bytes) w.uint(b);
  Reader sub(rewritten, r.nesting_left());
  return read_array(sub) && sub.at_end();
}

// Finds the index of a name in a list of names; -1 when absent. Length and first byte rule out almost
// every candidate before a full comparison.
template <size_t N>
int index_of(const std::array<std::string_view, N>& names, std::string_view name) {
  if (name.empty()) {
    for (size_t i = 0; i < N; ++i)
      if (names[i].empty()) return static_cast<int>(i);
    return -1;
  }
  for (size_t i = 0; i < N; ++i) {
    const std::string_view candidate = names[i];
    if (candidate.size() == name.size() && candidate[0] == name[0] &&
        std::memcmp(candidate.data(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// A variant tag: a name (str or bin, exact bytes) or an index in an unsigned form below `count`.
template <size_t N>
bool read_tag(Reader& r, const std::array<std::string_view, N>& names, size_t& index) {
  const Kind k = r.peek_kind();
  if (k == Kind::Str || k == Kind::Bin) {
    std::string_view name;
    if (!r.read_raw_text(name)) return false;
    const int i = index_of(names, name);
    if (i < 0) return false;
    index = static_cast<size_t>(i);
    return true;
  }
  uint64_t v = 0;
  if (!r.read_unsigned_form(v) || v >= N) return false;
  index = static_cast<size_t>(v);
  return true;
}

template <Record T, size_t I>
bool read_field_at(Reader& r, T& out) {
  constexpr auto member = std::get<I>(fields_of<T>).member;
  return read_value(r, out.*member);
}

template <Record T>
inline constexpr auto field_readers = []<size_t... I>(std::index_sequence<I...>) {
  return std::array<bool (*)(Reader&, T&), sizeof...(I)>{&read_field_at<T, I>...};
}(std::make_index_sequence<field_count<T>>{});

template <Record T>
bool read_positional(Reader& r, T& out) {
  uint32_t n = 0;
  if (!r.read_array_header(n)) return false;
  constexpr size_t count = field_count<T>;
  constexpr size_t min = min_positional_length<T>();
  if (n < min || n > count) return false;
  const bool ok = [&]<size_t... I>(std::index_sequence<I...>) {
    return (... && (I >= n || read_field_at<T, I>(r, out)));
  }(std::make_index_sequence<count>{});
  if (!ok) return false;
  r.leave();
  return true;
}

// Identifies a named-form key: a field index, -1 for a key the record does not have, -2 for a key
// of a kind that can never name a field.
template <Record T>
int read_field_key(Reader& r) {
  static constexpr auto names = field_names<T>();
  static constexpr auto aliases = field_aliases<T>();
  const Kind k = r.peek_kind();
  if (k == Kind::Str || k == Kind::Bin) {
    std::string_view name;
    if (!r.read_raw_text(name)) return -2;
    const int i = index_of(names, name);
    if (i >= 0 || name.empty()) return i;
    return index_of(aliases, name);
  }
  uint64_t v = 0;
  if (!r.read_unsigned_form(v)) return -2;
  return v < names.size() ? static_cast<int>(v) : -1;
}

template <Record T>
bool read_named(Reader& r, T& out) {
  uint32_t n = 0;
  if (!r.read_map_header(n)) return false;
  uint64_t seen = 0;
  for (uint32_t e = 0; e < n; ++e) {
    const int i = read_field_key<T>(r);
    if (i == -2) return false;
    if (i == -1) {
      if (!r.skip()) return false;
      continue;
    }
    const uint64_t bit = 1ull << i;
    if (seen & bit) return false;
    seen |= bit;
    if (!field_readers<T>[static_cast<size_t>(i)](r, out)) return false;
  }
  r.leave();
  constexpr uint64_t required = required_mask<T>();
  return (seen & required) == required;
}

// Reads into a default-constructed record: fields that are not given keep their defaults.
template <Record T>
bool read_record(Reader& r, T& out) {
  switch (r.peek_kind()) {
    case Kind::Array: return read_positional(r, out);
    case Kind::Bin: return read_bin_as_array(r, [&](Reader& sub) { return read_positional(sub, out); });
    case Kind::Map:
      // A record without fields travels only as an empty array.
      if constexpr (field_count<T> == 0) return false;
      return read_named(r, out);
    default: return false;
  }
}

template <class V, size_t I>
bool read_alternative_payload(Reader& r, V& out) {
  using A = std::variant_alternative_t<I, V>;
  // Every reader fills a freshly constructed value, so an alternative already in place is a default one.
  auto& alt = out.index() == I ? std::get<I>(out) : out.template emplace<I>();
  if constexpr (Newtype<A>) {
    return read_value(r, alt.*(A::wire_value));
  } else if constexpr (UnitAlternative<A>) {
    return r.take_nil();
  } else {
    return read_record(r, alt);
  }
}

template <class V, size_t I>
bool make_unit_alternative(V& out) {
  using A = std::variant_alternative_t<I, V>;
  if constexpr (UnitAlternative<A> && !Newtype<A>) {
    out.template emplace<I>();
    return true;
  } else {
    return false;
  }
}

template <class V>
bool read_variant(Reader& r, V& out) {
  static constexpr auto names = variant_traits<V>::names;
  constexpr size_t count = std::variant_size_v<V>;
  static constexpr auto payload_readers = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<bool (*)(Reader&, V&), count>{&read_alternative_payload<V, I>...};
  }(std::make_index_sequence<count>{});
  static constexpr auto unit_makers = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<bool (*)(V&), count>{&make_unit_alternative<V, I>...};
  }(std::make_index_sequence<count>{});

  size_t index = 0;
  if (r.peek_kind() == Kind::Map) {
    uint32_t n = 0;
    if (!r.read_map_header(n) || n != 1) return false;
    if (!read_tag(r, names, index) || !payload_readers[index](r, out)) return false;
    r.leave();
    return true;
  }
  return read_tag(r, names, index) && unit_makers[index](out);
}

template <WireEnum E>
bool read_enum(Reader& r, E& out) {
  static constexpr auto names = enum_names<E>();
  size_t index = 0;
  if (r.peek_kind() == Kind::Map) {
    uint32_t n = 0;
    if (!r.read_map_header(n) || n != 1) return false;
    if (!read_tag(r, names, index) || !r.take_nil()) return false;
    r.leave();
  } else if (!read_tag(r, names, index)) {
    return false;
  }
  out = static_cast<E>(index);
  return true;
}

// Memory reserved up front for a list is limited to what its bytes can justify; beyond that the list
// grows as its elements actually arrive.
inline constexpr size_t kReservePerWireByte = 16;

template <class T>
bool read_list(Reader& r, std::vector<T>& out) {
  if (r.peek_kind() == Kind::Bin)
    return read_bin_as_array(r, [&](Reader& sub) { return read_list(sub, out); });
  uint32_t n = 0;
  if (!r.read_array_header(n)) return false;
  out.clear();
  if (static_cast<size_t>(n) * sizeof(T) <= (r.remaining() + 1) * kReservePerWireByte) out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<T, bool>) {
      bool b = false;
      if (!r.read_bool(b)) return false;
      out.push_back(b);
    } else {
      if (!read_value(r, out.emplace_back())) return false;
    }
  }
  r.leave();
  return true;
}

template <class A, class B>
bool read_pair(Reader& r, std::pair<A, B>& out) {
  if (r.peek_kind() == Kind::Bin)
    return read_bin_as_array(r, [&](Reader& sub) { return read_pair(sub, out); });
  uint32_t n = 0;
  if (!r.read_array_header(n) || n != 2) return false;
  if (!read_value(r, out.first) || !read_value(r, out.second)) return false;
  r.leave();
  return true;
}

template <class M>
bool read_map(Reader& r, M& out) {
  uint32_t n = 0;
  if (!r.read_map_header(n)) return false;
  out.clear();
  for (uint32_t i = 0; i < n; ++i) {
    typename M::key_type key{};
    typename M::mapped_type value{};
    if (!read_value(r, key) || !read_value(r, value)) return false;
    out.insert_or_assign(std::move(key), std::move(value));  // a repeated key: the last one wins
  }
  r.leave();
  return true;
}

template <class T>
bool read_value(Reader& r, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    return r.read_bool(out);
  } else if constexpr (std::is_integral_v<T>) {
    return r.read_int(out);
  } else if constexpr (std::is_same_v<T, double>) {
    return r.read_f64(out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return r.read_text(out);
  } else if constexpr (TextWrapper<T>) {
    return r.read_text(out.text);
  } else if constexpr (is_optional<T>::value || is_box<T>::value) {
    if (r.take_nil()) {
      out.reset();
      return true;
    }
    return read_value(r, out.emplace());
  } else if constexpr (is_vector<T>::value) {
    return read_list(r, out);
  } else if constexpr (is_pair<T>::value) {
    return read_pair(r, out);
  } else if constexpr (is_map<T>::value) {
    return read_map(r, out);
  } else if constexpr (WireEnum<T>) {
    return read_enum(r, out);
  } else if constexpr (is_variant<T>::value) {
    return read_variant(r, out);
  } else if constexpr (Record<T>) {
    return read_record(r, out);
  } else {
    static_assert(sizeof(T) == 0, "no wire form for this type");
  }
}

// ---- writing (always the positional form) -------------------------------------------------------

template <class T>
void write_value(Writer& w, const T& v);

template <Record T>
void write_record(Writer& w, const T& v) {
  w.array_header(static_cast<uint32_t>(field_count<T>));
  std::apply([&](const auto&... f) { (write_value(w, v.*(f.member)), ...); }, fields_of<T>);
}

template <class V>
void write_variant(Writer& w, const V& v) {
  std::visit(
      [&](const auto& alt) {
        using A = std::decay_t<decltype(alt)>;
        if constexpr (UnitAlternative<A> && !Newtype<A>) {
          w.str(A::wire_name);
        } else {
          w.map_header(1);
          w.str(A::wire_name);
          if constexpr (Newtype<A>) {
            write_value(w, alt.*(A::wire_value));
          } else {
            write_record(w, alt);
          }
        }
      },
      v);
}

template <class T>
void write_value(Writer& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.boolean(v);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.sint(v);
  } else if constexpr (std::is_integral_v<T>) {
    w.uint(v);
  } else if constexpr (std::is_same_v<T, double>) {
    w.f64(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.str(v);
  } else if constexpr (TextWrapper<T>) {
    w.str(v.text);
  } else if constexpr (is_optional<T>::value || is_box<T>::value) {
    if (v) {
      write_value(w, *v);
    } else {
      w.nil();
    }
  } else if constexpr (is_vector<T>::value) {
    w.array_header(static_cast<uint32_t>(v.size()));
    for (const auto& e : v) write_value(w, static_cast<const typename T::value_type&>(e));
  } else if constexpr (is_pair<T>::value) {
    w.array_header(2);
    write_value(w, v.first);
    write_value(w, v.second);
  } else if constexpr (is_map<T>::value) {
    w.map_header(static_cast<uint32_t>(v.size()));
    for (const auto& [key, value] : v) {
      write_value(w, key);
      write_value(w, value);
    }
  } else if constexpr (WireEnum<T>) {
    w.str(enum_name(v));
  } else if constexpr (is_variant<T>::value) {
    write_variant(w, v);
  } else if constexpr (Record<T>) {
    write_record(w, v);
  } else {
    static_assert(sizeof(T) == 0, "no wire form for this type");
  }
}

}  // namespace codec
}  // namespace qm
