// The byte-level MessagePack reader and writer: smallest forms, ranges, UTF-8, and hostile headers.
#include <gtest/gtest.h>

#include <limits>

#include "mp.hpp"
#include "shared/wire.hpp"

namespace qm {
namespace {

using test::hex;
using test::to_hex;

// Runs `write` on a Writer over an empty buffer and gives the bytes as hex text, two digits a byte
// with a space between. So n bytes take 3n - 1 characters, which is what the substr lengths
// further down count on.
std::string written(auto&& write) {
  std::vector<uint8_t> out;
  wire::Writer w(out);
  write(w);
  return to_hex(out);
}

TEST(WireWriter, SignedIntegersTakeTheSmallestForm) {
  // The pairs sit on both sides of each change of form. A value that is not negative takes the
  // unsigned forms even through sint: 128 is cc 80, not the signed d1 00 80. Negative values fit
  // one byte down to -32 (e0), and -33 needs the marker d0. From -129 on, two's complement takes
  // two bytes, ff 7f.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "00"},          {127, "7f"},          {128, "cc 80"},          {255, "cc ff"},
      {256, "cd 01 00"},  {65535, "cd ff ff"},  {65536, "ce 00 01 00 00"}, {-1, "ff"},
      {-32, "e0"},        {-33, "d0 df"},       {-128, "d0 80"},         {-129, "d1 ff 7f"},
      {-32768, "d1 80 00"}, {-32769, "d2 ff ff 7f ff"},
      {std::numeric_limits<int32_t>::min(), "d2 80 00 00 00"},
  };
  for (const auto& [value, bytes] : cases) {
    EXPECT_EQ(written([&](wire::Writer& w) { w.sint(value); }), bytes) << value;
  }
}

TEST(WireWriter, UnsignedIntegersTakeTheSmallestForm) {
  // 4294967295 is 2^32 - 1, the last value that four bytes hold; one more needs the eight-byte
  // form.
  EXPECT_EQ(written([](wire::Writer& w) { w.uint(4294967295u); }), "ce ff ff ff ff");
  EXPECT_EQ(written([](wire::Writer& w) { w.uint(4294967296u); }), "cf 00 00 00 01 00 00 00 00");
}

TEST(WireWriter, TextAndContainerHeadersChangeFormAtTheirLimits) {
  // Only the header is compared, since the text itself follows it. A length up to 31 sits in the
  // marker, 0xa0 + 31 = 0xbf; 32 moves to a length byte of its own (0x20), and 256 to two.
  EXPECT_EQ(written([](wire::Writer& w) { w.str(std::string(31, 'a')); }).substr(0, 2), "bf");
  EXPECT_EQ(written([](wire::Writer& w) { w.str(std::string(32, 'a')); }).substr(0, 5), "d9 20");
  EXPECT_EQ(written([](wire::Writer& w) { w.str(std::string(256, 'a')); }).substr(0, 8), "da 01 00");
  EXPECT_EQ(written([](wire::Writer& w) { w.str(std::string(65536, 'a')); }).substr(0, 14), "db 00 01 00 00");
  // Arrays and maps have no form with a one-byte count, so 16 goes straight from the marker to a
  // two-byte count. The header call writes no elements, so the whole output can be compared.
  EXPECT_EQ(written([](wire::Writer& w) { w.array_header(15); }), "9f");
  EXPECT_EQ(written([](wire::Writer& w) { w.array_header(16); }), "dc 00 10");
  EXPECT_EQ(written([](wire::Writer& w) { w.array_header(65536); }), "dd 00 01 00 00");
  EXPECT_EQ(written([](wire::Writer& w) { w.map_header(15); }), "8f");
  EXPECT_EQ(written([](wire::Writer& w) { w.map_header(16); }), "de 00 10");
  EXPECT_EQ(written([](wire::Writer& w) { w.map_header(65536); }), "df 00 01 00 00");
}

TEST(WireWriter, DoublesAreNeverShortened) {
  // Both values would survive a shorter form unchanged, 0.5 as a float32 and 0.0 even as an
  // integer, so they show that the writer does not look for one.
  EXPECT_EQ(written([](wire::Writer& w) { w.f64(0.5); }), "cb 3f e0 00 00 00 00 00 00");
  EXPECT_EQ(written([](wire::Writer& w) { w.f64(0.0); }), "cb 00 00 00 00 00 00 00 00");
}

TEST(WireReader, IntegersAreReadFromAnyFormWithinTheTargetRange) {
  // Each flag tells whether read_int succeeds for that target type. What counts is the value and
  // not the marker it came in: 5 in a signed form fits an unsigned target, and -1 fits only the
  // signed one.
  struct Case {
    const char* bytes;
    bool fits_i32;
    bool fits_u32;
    bool fits_u64;
  };
  const Case cases[] = {
      {"cd ff ff", true, true, true},                          // 65535 in uint 16
      {"d0 05", true, true, true},                             // 5 in a signed form
      {"ff", true, false, false},                              // -1
      {"ce 80 00 00 00", false, true, true},                   // 2^31
      {"d2 80 00 00 00", true, false, false},                  // INT32_MIN
      {"d3 ff ff ff ff 7f ff ff ff", false, false, false},     // below INT32_MIN
      {"cf 00 00 00 01 00 00 00 00", false, false, true},      // 2^32
      {"cf ff ff ff ff ff ff ff ff", false, false, true},      // UINT64_MAX
      {"cb 40 08 00 00 00 00 00 00", false, false, false},     // 3.0 is not an integer
      {"c3", false, false, false},                             // true is not an integer
      {"cd ff", false, false, false},                          // truncated
  };
  for (const auto& c : cases) {
    const auto bytes = hex(c.bytes);
    int32_t i = 0;
    uint32_t u = 0;
    uint64_t u64 = 0;
    // A reader for each target type, so that every read starts at the first byte, whatever the one
    // before it consumed.
    wire::Reader r1(bytes), r2(bytes), r3(bytes);
    EXPECT_EQ(r1.read_int(i), c.fits_i32) << c.bytes;
    EXPECT_EQ(r2.read_int(u), c.fits_u32) << c.bytes;
    EXPECT_EQ(r3.read_int(u64), c.fits_u64) << c.bytes;
  }
  // The table checks only success, so the largest value is also compared; it has no signed 64-bit
  // equivalent and would show a detour through int64_t.
  const auto max = hex("cf ff ff ff ff ff ff ff ff");
  uint64_t v = 0;
  wire::Reader r(max);
  ASSERT_TRUE(r.read_int(v));
  EXPECT_EQ(v, std::numeric_limits<uint64_t>::max());
}

TEST(WireReader, DoublesAcceptFloat32AndIntegers) {
  // Every expected value is exact in a double, so plain equality holds. The bytes d1 80 00 need
  // their sign extended: read as unsigned they would give 32768.
  const std::pair<const char*, double> cases[] = {
      {"ca 3f c0 00 00", 1.5}, {"cb 3f e0 00 00 00 00 00 00", 0.5}, {"03", 3.0}, {"ff", -1.0}, {"d1 80 00", -32768.0}};
  for (const auto& [bytes, expected] : cases) {
    const auto b = hex(bytes);
    wire::Reader r(b);
    double d = 0;
    ASSERT_TRUE(r.read_f64(d)) << bytes;
    EXPECT_EQ(d, expected) << bytes;
  }
}

TEST(WireReader, TextMustBeValidUtf8) {
  // In the last case seven ASCII bytes and the bad one make eight, so a check that takes eight
  // bytes at a time must still look at the last of them.
  const std::pair<std::string, bool> cases[] = {
      {"plain ascii text, long enough for the word loop", true},
      {"\xc3\xa9", true},            // é
      {"\xe2\x82\xac", true},        // €
      {"\xf0\x9f\x99\x82", true},    // an emoji, four bytes
      {"\xc3", false},               // truncated sequence
      {"\x80", false},               // lone continuation byte
      {"\xc0\xaf", false},           // overlong '/'
      {"\xe0\x80\xaf", false},       // overlong, three bytes
      {"\xed\xa0\x80", false},       // UTF-16 surrogate
      {"\xf4\x90\x80\x80", false},   // beyond U+10FFFF
      {"abcdefg\xff", false},        // invalid byte after an ASCII run
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(wire::is_valid_utf8(text), valid) << test::to_hex({text.begin(), text.end()});
  }
}

TEST(WireReader, HeadersClaimingMoreThanTheBytesLeftFailAtOnce) {
  // An element takes at least one byte and a map entry at least two, a key and a value. So the map
  // of 3 needs 6 bytes and cannot fit in 5, although its count alone is below the bytes left.
  const char* cases[] = {
      "dd ff ff ff ff",        // array of 4 billion elements
      "df ff ff ff ff",        // map of 4 billion entries
      "dc 00 03 01 02",        // array of 3 with 2 bytes left
      "83 01 02 03 04 05",     // map of 3 with 5 bytes left
      "db ff ff ff ff 61",     // str of 4 GB
      "c6 00 00 00 05 61",     // bin of 5 with 1 byte left
      "c9 ff ff ff ff 01",     // ext of 4 GB
  };
  for (const char* bytes : cases) {
    const auto b = hex(bytes);
    wire::Reader r(b);
    EXPECT_FALSE(r.skip()) << bytes;
  }
}

TEST(WireReader, SkipWalksEveryKindOfValue) {
  // The raw pieces are spliced in as they stand: d6 is an extension with a type byte and four
  // bytes of data, c7 02 05 one with a length of 2 and type 5, and ca a float32.
  const auto bytes = test::Mp::array({nullptr, true, -5, 70000, 2.5, "text", test::Mp::bin("\x01\x02"),
                                      test::Mp::map({{"k", test::Mp::array({1, 2})}}), test::Mp::raw("d6 01 00 00 00 00"),
                                      test::Mp::raw("c7 02 05 aa bb"), test::Mp::raw("ca 3f c0 00 00")})
                         .bytes();
  wire::Reader r(bytes);
  EXPECT_TRUE(r.skip());
  // One skip has to take the outer array with everything nested in it. Ending exactly at the last
  // byte shows that no element's length was counted short.
  EXPECT_TRUE(r.at_end());
  // MessagePack assigns no type to c1, so there is no length by which it could be skipped.
  const auto reserved_marker = hex("c1");
  wire::Reader never_used(reserved_marker);
  EXPECT_FALSE(never_used.skip());
}

TEST(WireReader, NestingIsLimited) {
  // Builds `levels` arrays of one element (0x91), each inside the one before, around the integer
  // 0. The bytes are complete at any depth, so a failed skip comes from the limit and not from
  // missing data.
  auto nested = [](int levels) {
    std::vector<uint8_t> b(static_cast<size_t>(levels), 0x91);
    b.push_back(0x00);
    return b;
  };
  // The innermost integer counts as a level too: kMaxNesting - 1 arrays and the integer just reach
  // the limit, and one more array passes it.
  const auto ok = nested(wire::kMaxNesting - 1);
  const auto too_deep = nested(wire::kMaxNesting);
  wire::Reader r_ok(ok, wire::kMaxNesting), r_deep(too_deep, wire::kMaxNesting);
  EXPECT_TRUE(r_ok.skip());
  EXPECT_FALSE(r_deep.skip());
}

}  // namespace
}  // namespace qm
