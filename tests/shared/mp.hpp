// Test helpers: MessagePack payloads from hex text or from a small value tree, so a test can state the
// named form of a message as readably as the positional one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shared/wire.hpp"

namespace qm::test {

// "81 a4 50 6f" -> bytes; spaces are ignored.
inline std::vector<uint8_t> hex(std::string_view text) {
  std::vector<uint8_t> out;
  // The first digit of a pair waits here, and -1 means none is waiting. Skipped characters leave
  // it alone, so a pair may be split by a space; a lone digit at the end is dropped.
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      // For a4 this is 10 * 16 + 4 = 164.
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string to_hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Separators go before every byte but the first, so there is none at the end and empty input
    // gives an empty string.
    if (i) out.push_back(' ');
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

// A MessagePack value to build payloads with.
struct Mp {
  struct Nil {};
  // A type of its own, so that the visitor in write can tell binary data from text, which is held
  // as a std::string too.
  struct Bin {
    std::string bytes;
  };
  struct Raw {  // bytes spliced in as they are, for forms the writer never produces
    std::vector<uint8_t> bytes;
  };
  using Array = std::vector<Mp>;
  using Map = std::vector<std::pair<Mp, Mp>>;
  // The recursion goes through vectors, which keep their elements elsewhere; an Mp could not hold
  // another Mp directly.
  std::variant<Nil, bool, int64_t, double, std::string, Bin, Raw, Array, Map> v;

  Mp() : v(Nil{}) {}
  Mp(std::nullptr_t) : v(Nil{}) {}
  Mp(bool b) : v(b) {}
  // Without this overload a plain integer literal would be ambiguous between bool, int64_t and
  // double.
  Mp(int i) : v(int64_t{i}) {}
  Mp(int64_t i) : v(i) {}
  Mp(double d) : v(d) {}
  // Without this overload a string literal would pick the bool constructor, since pointer to bool
  // is a standard conversion and std::string needs a user-defined one.
  Mp(const char* s) : v(std::string(s)) {}
  Mp(std::string s) : v(std::move(s)) {}
  Mp(Bin b) : v(std::move(b)) {}
  Mp(Raw r) : v(std::move(r)) {}

  static Mp array(std::initializer_list<Mp> items) {
    Mp m;
    m.v = Array(items);
    return m;
  }
  // Entries stay in the order given and duplicate keys are kept, as Map is a vector of pairs.
  static Mp map(std::initializer_list<std::pair<Mp, Mp>> entries) {
    Mp m;
    m.v = Map(entries);
    return m;
  }
  static Mp bin(std::string bytes) { return Mp(Bin{std::move(bytes)}); }
  static Mp raw(std::string_view hex_text) { return Mp(Raw{hex(hex_text)}); }

  void write(wire::Writer& w) const {
    // The last branch takes whatever the others leave, which is Map now; a new alternative in v
    // needs its own branch before it.
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, Nil>) w.nil();
          else if constexpr (std::is_same_v<X, bool>) w.boolean(x);
          else if constexpr (std::is_same_v<X, int64_t>) w.sint(x);
          else if constexpr (std::is_same_v<X, double>) w.f64(x);
          else if constexpr (std::is_same_v<X, std::string>) w.str(x);
          else if constexpr (std::is_same_v<X, Bin>)
            w.bin({reinterpret_cast<const uint8_t*>(x.bytes.data()), x.bytes.size()});
          else if constexpr (std::is_same_v<X, Raw>) w.raw(x.bytes);
          else if constexpr (std::is_same_v<X, Array>) {
            // The header counts items, not bytes, and nothing closes the array. A Raw item counts
            // as one, so it must hold exactly one complete value for the count to be right.
            w.array_header(static_cast<uint32_t>(x.size()));
            for (const auto& e : x) e.write(w);
          } else {
            w.map_header(static_cast<uint32_t>(x.size()));
            for (const auto& [k, val] : x) {
              k.write(w);
              val.write(w);
            }
          }
        },
        v);
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    wire::Writer w(out);
    write(w);
    return out;
  }
};

}  // namespace qm::test
