// UTF-8 text as players type it: trimming and cutting to a byte limit.
#include "base/text.hpp"

namespace qm {
namespace {

// One code point read from UTF-8 and the offset of its far end (its first byte when reading
// backwards, the byte after it when reading forwards). A byte that is not part of a well-formed
// sequence reads as U+FFFD, which is no white space, so trimming stops at it.
struct CodePoint {
  char32_t value;
  size_t boundary;
};

constexpr char32_t kReplacement = 0xFFFD;

size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF8) return 0;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 0;  // a continuation byte cannot lead
}

CodePoint next_code_point(std::string_view text, size_t begin) {
  const auto lead = static_cast<unsigned char>(text[begin]);
  const size_t length = sequence_length(lead);
  if (length == 1) return {lead, begin + 1};
  if (length == 0 || begin + length > text.size()) return {kReplacement, begin + 1};
  char32_t value = lead & (0x7F >> length);
  for (size_t i = begin + 1; i < begin + length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return {kReplacement, begin + 1};
    value = (value << 6) | (byte & 0x3F);
  }
  // An overlong form ("\xC0\xA0" for a space), a surrogate or a value past U+10FFFF is no character.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
    return {kReplacement, begin + 1};
  }
  return {value, begin + length};
}

CodePoint previous_code_point(std::string_view text, size_t end) {
  size_t begin = end - 1;
  while (begin > 0 && end - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
  const CodePoint forward = next_code_point(text, begin);
  if (forward.boundary != end) return {kReplacement, end - 1};
  return {forward.value, begin};
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const CodePoint c = next_code_point(text, begin);
    if (!is_white_space(c.value)) break;
    begin = c.boundary;
  }
  size_t end = text.size();
  while (end > begin) {
    const CodePoint c = previous_code_point(text, end);
    if (!is_white_space(c.value)) break;
    end = c.boundary;
  }
  return text.substr(begin, end - begin);
}

void cut_to_bytes(std::string& text, size_t limit) {
  if (text.size() <= limit) return;
  size_t keep = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t next = next_code_point(text, at).boundary;
    if (next > limit) break;
    keep = at = next;
  }
  text.resize(keep);
}

void cut_to_characters(std::string& text, size_t limit) {
  size_t at = 0;
  for (size_t kept = 0; at < text.size() && kept < limit; ++kept) at = next_code_point(text, at).boundary;
  text.resize(at);
}

size_t character_count(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) at = next_code_point(text, at).boundary;
  return count;
}

}  // namespace qm
