/*
 * Decodes one sequence from its lead byte, its continuation bytes and a final range check; the
 * validity test walks the text by the returned lengths and gives up at the first 0.
 */
#include "engine/core/Utf8.h"

namespace eng::utf8 {

size_t SequenceLength(std::string_view text, size_t i, uint32_t* outCodePoint) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    if (outCodePoint) *outCodePoint = lead;
    return 1;
  }
  size_t length;
  uint32_t codePoint;
  // 0xC0 and 0xC1 could only start overlong forms, so beginning at 0xC2 spares two-byte sequences
  // a range check.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // E0 80 80 has valid bit patterns but decodes to 0, below 0x800, so it is refused.
  if (length == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) return 0;
  if (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return 0;
  if (outCodePoint) *outCodePoint = codePoint;
  return length;
}

bool IsValid(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace eng::utf8
