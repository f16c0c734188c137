// Trimming typed text of Unicode white space and cutting it to a byte limit, on any bytes at all.
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../support/utf8.hpp"

namespace qm {
namespace {

using test::utf8;

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCharacterAndNothingElse) {
  // Unicode's White_Space property, all of it.
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                            0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                            0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white) {
    const std::string text = utf8(c) + utf8(c) + "a" + utf8(c) + "b" + utf8(c);
    EXPECT_EQ(trim_white_space(text), "a" + utf8(c) + "b") << std::hex << static_cast<uint32_t>(c);
  }
  // Look like spaces, or sit next to them, but are not white space.
  const char32_t kept[] = {0x08, 0x1F, 0x21, 0x7F, 0x84, 0x86, 0x9F, 0x180E, 0x200B, 0x2060, 0x2800, 0xFEFF};
  for (char32_t c : kept) {
    const std::string text = " " + utf8(c) + " ";
    EXPECT_EQ(trim_white_space(text), utf8(c)) << std::hex << static_cast<uint32_t>(c);
  }
}

// Bytes that are no well-formed UTF-8 stop the trimming, even where they would decode to white space.
TEST(TrimWhiteSpace, StopsAtBytesThatAreNoCharacter) {
  struct Case {
    std::string_view text, trimmed;
  };
  const Case cases[] = {
      {" \x85 ", "\x85"},                          // U+0085 is C2 85; the bare byte is not it
      {" \xA0", "\xA0"},                           // nor is a bare A0 U+00A0
      {"\xC2 ", "\xC2"},                           // a lead byte cut off by the end of the text
      {" \xE3\x80", "\xE3\x80"},                   // U+3000 missing its last byte
      {"\xE3\x80\x80\x80", "\x80"},                // U+3000 then a stray continuation byte
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},  // overlong space
      {"\xE0\x80\xA0x", "\xE0\x80\xA0x"},          // overlong space, three bytes
      {"x\xF0\x80\x80\xA0", "x\xF0\x80\x80\xA0"},  // overlong space, four bytes
      {" \xED\xA0\x80 ", "\xED\xA0\x80"},          // a surrogate
      {"\xF4\x90\x80\x80 ", "\xF4\x90\x80\x80"},   // past U+10FFFF
      {"\xF8\x88\x80\x80\x80 ", "\xF8\x88\x80\x80\x80"},
      {"\x80\x80\x80\x80\x80 ", "\x80\x80\x80\x80\x80"},
      {"\xE2\x80\xA8", ""},                        // U+2028 alone
      {"\xF0\x9F\x8C\xB2\t", "\xF0\x9F\x8C\xB2"},  // a four-byte character is kept whole
  };
  for (const Case& c : cases) {
    const std::string_view trimmed = trim_white_space(c.text);
    EXPECT_EQ(trimmed, c.trimmed) << testing::PrintToString(std::string(c.text));
    // A slice of the input, not a copy.
    EXPECT_GE(trimmed.data(), c.text.data());
    EXPECT_LE(trimmed.data() + trimmed.size(), c.text.data() + c.text.size());
  }
}

TEST(CutToBytes, KeepsWholeCharactersWithinTheLimit) {
  struct Case {
    std::string text;
    size_t limit;
    std::string cut;
  };
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"", 0, ""},
      {"a\xC3\xA9", 2, "a"},  // é would end at byte 3
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xF0\x9F\x8C\xB2\xF0\x9F\x8C\xB2", 7, "\xF0\x9F\x8C\xB2"},
      {"\xE3\x80\x80", 2, ""},
      // A byte that is no character is cut like a character of its own.
      {"a\x80\x80z", 2, "a\x80"},
      {"a\xC3", 2, "a\xC3"},
      {"a\xC0\xA0z", 3, "a\xC0\xA0"},
  };
  for (Case c : cases) {
    cut_to_bytes(c.text, c.limit);
    EXPECT_EQ(c.text, c.cut) << c.limit;
  }
}

TEST(CutToCharacters, CountsCharactersNotBytesAndNeverSplitsOne) {
  struct Case {
    std::string text;
    size_t limit;
    std::string cut;
    size_t count;  // characters in the whole text
  };
  const Case cases[] = {
      {"abcdefghij", 8, "abcdefgh", 10},
      {"abc", 8, "abc", 3},
      {"", 8, "", 0},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9", 3},
      {"\xF0\x9F\x8C\xB2z", 1, "\xF0\x9F\x8C\xB2", 2},
      {"a\x80\x80z", 2, "a\x80", 4},  // a stray byte counts as one
      {"abc", 0, "", 3},
  };
  for (Case c : cases) {
    EXPECT_EQ(character_count(c.text), c.count) << c.text;
    cut_to_characters(c.text, c.limit);
    EXPECT_EQ(c.text, c.cut) << c.limit;
  }
}

}  // namespace
}  // namespace qm
