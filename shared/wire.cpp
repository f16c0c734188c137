// MessagePack at byte level: the reading cursor's slower paths and the writer.
#include "shared/wire.hpp"

#include <bit>

namespace qm::wire {
namespace {

// Turns MessagePack bytes into values and back. A Reader method looks at the marker byte at pos_,
// works out from it how long the item is, checks that against the bytes left and only then moves
// on; a Writer method picks the shortest marker for its value and appends the payload big-endian,
// so load_be and put_be mirror each other. The kKindOf table steers skip and read_bin. A container
// header spends one nesting level, which whoever reads the items gives back with leave() after the
// last of them.
uint64_t load_be(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// Decodes each multi-byte sequence to its code point, since some malformed sequences show only in
// the decoded value. Empty text is valid.
bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = p + text.size();
  while (p < end) {
    // Eight ASCII bytes at a time: identifiers and names are almost always plain ASCII.
    while (end - p >= 8) {
      // Copied out because p may be unaligned. The mask tests the top bit of each of the eight
      // bytes, so the machine's byte order does not matter.
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    const uint8_t b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    int extra;
    uint32_t cp;
    if (b >= 0xc2 && b <= 0xdf) {
      extra = 1;
      cp = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
      extra = 2;
      cp = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return false;  // continuation byte, overlong lead 0xc0/0xc1, or beyond U+10FFFF
    }
    // The lead and its continuation bytes must all be there before p[i] is read: with extra = 2,
    // two bytes left is one too few.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    // Rejects overlong forms, surrogates and values past the Unicode range: e0 80 80 decodes to 0,
    // ed a0 80 to 0xd800, f4 90 80 80 to 0x110000. Two-byte forms need no test, as the lowest
    // lead, 0xc2, already gives at least 0x80.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    p += extra + 1;
  }
  return true;
}

namespace {

// The range tests rely on their order, each starting where the one before ended; the switch is
// left with 0xc0 to 0xdf.
constexpr Kind classify(uint8_t m) {
  if (m <= 0x7f) return Kind::UInt;
  if (m <= 0x8f) return Kind::Map;
  if (m <= 0x9f) return Kind::Array;
  if (m <= 0xbf) return Kind::Str;
  if (m >= 0xe0) return Kind::NegInt;
  switch (m) {
    case 0xc0: return Kind::Nil;
    case 0xc2:
    case 0xc3: return Kind::Bool;
    case 0xc4:
    case 0xc5:
    case 0xc6: return Kind::Bin;
    case 0xc7:
    case 0xc8:
    case 0xc9:
    case 0xd4:
    case 0xd5:
    case 0xd6:
    case 0xd7:
    case 0xd8: return Kind::Ext;
    case 0xca:
    case 0xcb: return Kind::Float;
    case 0xcc:
    case 0xcd:
    case 0xce:
    case 0xcf: return Kind::UInt;
    case 0xd0:
    case 0xd1:
    case 0xd2:
    case 0xd3: return Kind::NegInt;  // the signed forms, whatever the sign of their value
    case 0xd9:
    case 0xda:
    case 0xdb: return Kind::Str;
    case 0xdc:
    case 0xdd: return Kind::Array;
    case 0xde:
    case 0xdf: return Kind::Map;
    default: return Kind::Invalid;  // 0xc1 is never used
  }
}

}  // namespace

const std::array<Kind, 256> kKindOf = [] {
  std::array<Kind, 256> table{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int m = 0; m < 256; ++m) table[static_cast<size_t>(m)] = classify(static_cast<uint8_t>(m));
  return table;
}();

// Sets u when negative is false and s when it is true, leaving the other output untouched. Zero
// and above go to u even from a signed form, so d0 05 gives u = 5.
bool Reader::read_integer(bool& negative, uint64_t& u, int64_t& s) {
  if (pos_ == end_) return false;
  const uint8_t m = *pos_;
  const uint8_t* at = nullptr;
  if (m <= 0x7f) {
    ++pos_;
    negative = false;
    u = m;
    return true;
  }
  if (m >= 0xe0) {
    ++pos_;
    negative = true;
    // The marker is itself the value in two's complement: 0xff is -1 and 0xe0 is -32.
    s = static_cast<int8_t>(m);
    return true;
  }
  int bytes;
  bool is_signed;
  switch (m) {
    case 0xcc: bytes = 1; is_signed = false; break;
    case 0xcd: bytes = 2; is_signed = false; break;
    case 0xce: bytes = 4; is_signed = false; break;
    case 0xcf: bytes = 8; is_signed = false; break;
    case 0xd0: bytes = 1; is_signed = true; break;
    case 0xd1: bytes = 2; is_signed = true; break;
    case 0xd2: bytes = 4; is_signed = true; break;
    case 0xd3: bytes = 8; is_signed = true; break;
    default: return false;
  }
  if (!take(1 + static_cast<size_t>(bytes), at)) return false;
  const uint64_t raw = load_be(at + 1, bytes);
  if (!is_signed) {
    negative = false;
    u = raw;
    return true;
  }
  // Sign-extend from the form's width.
  const int shift = 64 - 8 * bytes;
  // Moves the value's sign bit to bit 63, then shifts back arithmetically to copy it down. For d0
  // fe, raw is 0xfe and shift is 56, giving -2; for eight bytes the shift is 0.
  const int64_t v = static_cast<int64_t>(raw << shift) >> shift;
  if (v < 0) {
    negative = true;
    s = v;
  } else {
    negative = false;
    u = static_cast<uint64_t>(v);
  }
  return true;
}

// Decides by the marker and not the value, so d0 05 is refused though it holds 5. For the markers
// let through, negative comes back false and needs no check.
bool Reader::read_unsigned_form(uint64_t& out) {
  if (pos_ == end_) return false;
  const uint8_t m = *pos_;
  if (m <= 0x7f || (m >= 0xcc && m <= 0xcf)) {
    bool negative = false;
    int64_t unused = 0;
    return read_integer(negative, out, unused);
  }
  return false;
}

bool Reader::read_f64(double& out) {
  if (pos_ == end_) return false;
  const uint8_t m = *pos_;
  const uint8_t* at = nullptr;
  if (m == 0xcb) {
    if (!take(9, at)) return false;
    out = std::bit_cast<double>(load_be(at + 1, 8));
    return true;
  }
  if (m == 0xca) {
    if (!take(5, at)) return false;
    // The four bytes are reinterpreted as a float first and widened after; the value changes
    // format, not its bits alone.
    out = static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(load_be(at + 1, 4))));
    return true;
  }
  bool negative = false;
  uint64_t u = 0;
  int64_t s = 0;
  if (!read_integer(negative, u, s)) return false;
  out = negative ? static_cast<double>(s) : static_cast<double>(u);
  return true;
}

// Takes str and bin markers alike. The view points into the payload, so it is good only while
// those bytes live.
bool Reader::read_text_bytes(std::string_view& out) {
  if (pos_ == end_) return false;
  const uint8_t m = *pos_;
  const uint8_t* at = nullptr;
  size_t header;
  size_t length;
  if (m >= 0xa0 && m <= 0xbf) {
    header = 1;
    length = m & 0x1f;
  } else {
    int bytes;
    switch (m) {
      case 0xd9:
      case 0xc4: bytes = 1; break;
      case 0xda:
      case 0xc5: bytes = 2; break;
      case 0xdb:
      case 0xc6: bytes = 4; break;
      default: return false;
    }
    if (remaining() < 1 + static_cast<size_t>(bytes)) return false;
    header = 1 + static_cast<size_t>(bytes);
    length = static_cast<size_t>(load_be(pos_ + 1, bytes));
  }
  // Compares by subtraction so that a huge claimed length cannot overflow a sum. The header is
  // known to fit by now, so the difference cannot wrap.
  if (remaining() - header < length) return false;
  if (!take(header + length, at)) return false;
  out = std::string_view(reinterpret_cast<const char*>(at + header), length);
  return true;
}

bool Reader::read_raw_text(std::string_view& out) { return read_text_bytes(out); }

// On failure out keeps its old text, but the bytes may already be consumed.
bool Reader::read_text(std::string& out) {
  std::string_view view;
  if (!read_text_bytes(view) || !is_valid_utf8(view)) return false;
  out.assign(view);
  return true;
}

bool Reader::read_bin(std::span<const uint8_t>& out) {
  uint8_t m = 0;
  // Turns away str markers, which read_text_bytes would accept.
  if (!peek(m) || kind_of(m) != Kind::Bin) return false;
  std::string_view view;
  if (!read_text_bytes(view)) return false;
  out = {reinterpret_cast<const uint8_t*>(view.data()), view.size()};
  return true;
}

// The count is checked before enter() spends a level: a claim of 100 items with 10 bytes left
// fails. An empty array spends a level too, so it needs its leave() as well.
bool Reader::read_array_header(uint32_t& count) {
  if (pos_ == end_) return false;
  const uint8_t m = *pos_;
  const uint8_t* at = nullptr;
  if (m >= 0x90 && m <= 0x9f) {
    ++pos_;
    count = m & 0x0f;
  } else if (m == 0xdc) {
    if (!take(3, at)) return false;
    count = static_cast<uint32_t>(load_be(at + 1, 2));
  } else if (m == 0xdd) {
    if (!take(5, at)) return false;
    count = static_cast<uint32_t>(load_be(at + 1, 4));
  } else {
    return false;
  }
  // Every element takes at least one byte.
  return count <= remaining() && enter();
}

// Counts entries, not values. Halving the bytes left avoids doubling count, which could overflow
// 32 bits; 7 bytes left allow at most 3 entries.
bool Reader::read_map_header(uint32_t& count) {
  if (pos_ == end_) return false;
  const uint8_t m = *pos_;
  const uint8_t* at = nullptr;
  if (m >= 0x80 && m <= 0x8f) {
    ++pos_;
    count = m & 0x0f;
  } else if (m == 0xde) {
    if (!take(3, at)) return false;
    count = static_cast<uint32_t>(load_be(at + 1, 2));
  } else if (m == 0xdf) {
    if (!take(5, at)) return false;
    count = static_cast<uint32_t>(load_be(at + 1, 4));
  } else {
    return false;
  }
  // Every entry takes at least two bytes.
  return count <= remaining() / 2 && enter();
}

// Recurses into containers, the depth bounded by the nesting levels left, since each header read
// spends one.
bool Reader::skip() {
  if (pos_ == end_) return false;
  const uint8_t m = *pos_;
  const uint8_t* at = nullptr;
  switch (kind_of(m)) {
    case Kind::Nil:
    case Kind::Bool: ++pos_; return true;
    case Kind::UInt:
    case Kind::NegInt: {
      bool negative = false;
      uint64_t u = 0;
      int64_t s = 0;
      return read_integer(negative, u, s);
    }
    case Kind::Float: return take(m == 0xca ? 5 : 9, at);
    case Kind::Str:
    case Kind::Bin: {
      std::string_view unused;
      return read_text_bytes(unused);
    }
    case Kind::Array: {
      uint32_t n = 0;
      if (!read_array_header(n)) return false;
      for (uint32_t i = 0; i < n; ++i)
        if (!skip()) return false;
      leave();
      return true;
    }
    case Kind::Map: {
      uint32_t n = 0;
      if (!read_map_header(n)) return false;
      for (uint32_t i = 0; i < n; ++i)
        if (!skip() || !skip()) return false;
      leave();
      return true;
    }
    case Kind::Ext: {
      size_t header;
      size_t length;
      // The header here covers the marker, any length bytes and the type byte; length counts the
      // data alone. For c7 03 the header is 3 and the length 3, six bytes in all.
      switch (m) {
        case 0xd4: header = 2; length = 1; break;
        case 0xd5: header = 2; length = 2; break;
        case 0xd6: header = 2; length = 4; break;
        case 0xd7: header = 2; length = 8; break;
        case 0xd8: header = 2; length = 16; break;
        default: {
          const int bytes = m == 0xc7 ? 1 : m == 0xc8 ? 2 : 4;
          if (remaining() < 2 + static_cast<size_t>(bytes)) return false;
          header = 2 + static_cast<size_t>(bytes);
          length = static_cast<size_t>(load_be(pos_ + 1, bytes));
        }
      }
      // The fixed-size forms have not had their header checked yet. With d4 as the last byte, one
      // byte remains against a header of 2, and the subtraction would wrap without the first test.
      if (remaining() < header || remaining() - header < length) return false;
      return take(header + length, at);
    }
    case Kind::Invalid: return false;
  }
  return false;
}

// Writes the low `bytes` bytes, highest first, and drops those above; sint relies on this to
// narrow a sign-extended value.
void Writer::put_be(uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 300 goes past the one-byte limit and is written as cd 01 2c.
void Writer::uint(uint64_t v) {
  if (v <= 0x7f) {
    out_.push_back(static_cast<uint8_t>(v));
  } else if (v <= 0xff) {
    out_.push_back(0xcc);
    put_be(v, 1);
  } else if (v <= 0xffff) {
    out_.push_back(0xcd);
    put_be(v, 2);
  } else if (v <= 0xffffffffu) {
    out_.push_back(0xce);
    put_be(v, 4);
  } else {
    out_.push_back(0xcf);
    put_be(v, 8);
  }
}

// Values from zero up take the unsigned forms, so they read back through read_unsigned_form too.
// Below that, the narrowest signed form is chosen: -100 becomes d0 9c.
void Writer::sint(int64_t v) {
  if (v >= 0) {
    uint(static_cast<uint64_t>(v));
  } else if (v >= -32) {
    // The low byte of -32 to -1 is 0xe0 to 0xff, which is both marker and value.
    out_.push_back(static_cast<uint8_t>(v));
  } else if (v >= -128) {
    out_.push_back(0xd0);
    put_be(static_cast<uint64_t>(v), 1);
  } else if (v >= -32768) {
    out_.push_back(0xd1);
    put_be(static_cast<uint64_t>(v), 2);
  } else if (v >= std::numeric_limits<int32_t>::min()) {
    out_.push_back(0xd2);
    put_be(static_cast<uint64_t>(v), 4);
  } else {
    out_.push_back(0xd3);
    put_be(static_cast<uint64_t>(v), 8);
  }
}

// Keeps the exact bits, so negative zero survives; a whole number is not shortened to an integer.
void Writer::f64(double v) {
  out_.push_back(0xcb);
  put_be(std::bit_cast<uint64_t>(v), 8);
}

// The length is in bytes, not characters. Up to 31 fits in the marker's five low bits.
void Writer::str(std::string_view v) {
  const size_t n = v.size();
  if (n <= 31) {
    out_.push_back(static_cast<uint8_t>(0xa0 | n));
  } else if (n <= 0xff) {
    out_.push_back(0xd9);
    put_be(n, 1);
  } else if (n <= 0xffff) {
    out_.push_back(0xda);
    put_be(n, 2);
  } else {
    out_.push_back(0xdb);
    put_be(n, 4);
  }
  out_.insert(out_.end(), v.begin(), v.end());
}

// Bin has no form with the length inside the marker, so an empty one still takes two bytes, c4 00.
void Writer::bin(std::span<const uint8_t> v) {
  const size_t n = v.size();
  if (n <= 0xff) {
    out_.push_back(0xc4);
    put_be(n, 1);
  } else if (n <= 0xffff) {
    out_.push_back(0xc5);
    put_be(n, 2);
  } else {
    out_.push_back(0xc6);
    put_be(n, 4);
  }
  out_.insert(out_.end(), v.begin(), v.end());
}

// Writes the count only; the caller must append exactly n values after it.
void Writer::array_header(uint32_t n) {
  if (n <= 15) {
    out_.push_back(static_cast<uint8_t>(0x90 | n));
  } else if (n <= 0xffff) {
    out_.push_back(0xdc);
    put_be(n, 2);
  } else {
    out_.push_back(0xdd);
    put_be(n, 4);
  }
}

// n counts pairs, so 2n values must follow, each key before its value.
void Writer::map_header(uint32_t n) {
  if (n <= 15) {
    out_.push_back(static_cast<uint8_t>(0x80 | n));
  } else if (n <= 0xffff) {
    out_.push_back(0xde);
    put_be(n, 2);
  } else {
    out_.push_back(0xdf);
    put_be(n, 4);
  }
}

}  // namespace qm::wire
