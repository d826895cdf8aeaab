// Utf8: well-formedness of UTF-8 text, for the places that take text from outside (the log,
// the preference store). Depends on: the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng::utf8 {

// The length of the well-formed sequence starting at text[i] and its code point, or 0 (overlong
// forms, surrogates and code points past U+10FFFF are not well-formed; JSON writers reject them).
size_t SequenceLength(std::string_view text, size_t i, uint32_t* codePoint = nullptr);
bool IsValid(std::string_view text);

}  // namespace eng::utf8
