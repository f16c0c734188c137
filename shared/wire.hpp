// MessagePack at byte level: a bounds-checked reading cursor and an appending writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qm::wire {

// Arrays and maps may nest at most this many levels below the message's own top-level map.
inline constexpr int kMaxNesting = 1024;

bool is_valid_utf8(std::string_view text);

// The kind of the next value, told by its first byte.
enum class Kind : uint8_t { Nil, Bool, UInt, NegInt, Float, Str, Bin, Array, Map, Ext, Invalid };

extern const std::array<Kind, 256> kKindOf;
inline Kind kind_of(uint8_t marker) { return kKindOf[marker]; }

// Reads values from a payload. Every method either consumes one complete item and returns true, or
// returns false, after which the reader's position is unspecified and the whole decode is abandoned.
// Nothing here allocates, throws or reads past the end of the payload.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes, int nesting_left = kMaxNesting + 1)
      : pos_(bytes.data()), end_(bytes.data() + bytes.size()), nesting_left_(nesting_left) {}

  // A reader only borrows its bytes: reading from a temporary buffer would dangle.
  explicit Reader(std::vector<uint8_t>&&, int = 0) = delete;

  size_t remaining() const { return static_cast<size_t>(end_ - pos_); }
  bool at_end() const { return pos_ == end_; }
  int nesting_left() const { return nesting_left_; }

  bool peek(uint8_t& marker) const {
    if (pos_ == end_) return false;
    marker = *pos_;
    return true;
  }
  Kind peek_kind() const { return pos_ == end_ ? Kind::Invalid : kind_of(*pos_); }

  // Consumes a nil if one is next.
  bool take_nil() {
    if (pos_ != end_ && *pos_ == 0xc0) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool read_bool(bool& out) {
    if (pos_ == end_) return false;
    if (*pos_ == 0xc2 || *pos_ == 0xc3) {
      out = *pos_ == 0xc3;
      ++pos_;
      return true;
    }
    return false;
  }

  // Any integer form. `negative` tells which of the two outputs holds the value.
  bool read_integer(bool& negative, uint64_t& unsigned_value, int64_t& signed_value);

  // Only the unsigned forms (positive fixint, uint 8/16/32/64), as variant tags and field indices must be.
  bool read_unsigned_form(uint64_t& out);

  template <class Int>
  bool read_int(Int& out) {
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    if (pos_ == end_) return false;
    const uint8_t m = *pos_;
    if (m <= 0x7f) {  // the common case: a positive fixint always fits
      out = static_cast<Int>(m);
      ++pos_;
      return true;
    }
    bool negative = false;
    uint64_t u = 0;
    int64_t s = 0;
    if (!read_integer(negative, u, s)) return false;
    if (negative) {
      if constexpr (std::is_unsigned_v<Int>) {
        return false;
      } else {
        if (s < static_cast<int64_t>(std::numeric_limits<Int>::min())) return false;
        out = static_cast<Int>(s);
        return true;
      }
    }
    if (u > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
    out = static_cast<Int>(u);
    return true;
  }

  // float 32 (widened), float 64, or any integer form (converted).
  bool read_f64(double& out);

  // The bytes of a str or bin, unchecked: for names that are only compared.
  bool read_raw_text(std::string_view& out);
  // A str or bin holding valid UTF-8.
  bool read_text(std::string& out);
  bool read_bin(std::span<const uint8_t>& out);

  // Container headers count one nesting level each; call leave() after the container's last item.
  // A header claiming more items than there are bytes left fails here, before anyone allocates for it.
  bool read_array_header(uint32_t& count);
  bool read_map_header(uint32_t& count);
  void leave() { ++nesting_left_; }

  // Skips one complete value of any kind without interpreting it (other than its structure).
  bool skip();

 private:
  bool take(size_t n, const uint8_t*& at) {
    if (remaining() < n) return false;
    at = pos_;
    pos_ += n;
    return true;
  }
  bool enter() { return --nesting_left_ > 0; }
  bool read_text_bytes(std::string_view& out);

  const uint8_t* pos_;
  const uint8_t* end_;
  int nesting_left_;
};

// Appends MessagePack values to a buffer, always in the smallest form (floats excepted: f64 stays 8 bytes).
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

  void nil() { out_.push_back(0xc0); }
  void boolean(bool v) { out_.push_back(v ? 0xc3 : 0xc2); }
  void uint(uint64_t v);
  void sint(int64_t v);
  void f64(double v);
  void str(std::string_view v);
  void bin(std::span<const uint8_t> v);
  void array_header(uint32_t n);
  void map_header(uint32_t n);
  void raw(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

 private:
  void put_be(uint64_t v, int bytes);
  std::vector<uint8_t>& out_;
};

}  // namespace qm::wire
