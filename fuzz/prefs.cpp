// Fuzz harness: the preference file's text (prefs.json). Whatever the bytes, parsing ends with a
// verdict; and what loads (a clean file, or the entries of a damaged one that decode) must save
// and load back to the same values, bit for bit, so a save never changes progress.
#include <bit>
#include <cstdint>
#include <string_view>

#include "engine/prefs/Prefs.h"
#include "fuzz/Harness.h"

namespace {

bool Same(const eng::Prefs::Value& a, const eng::Prefs::Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b)) ||
           (*f != *f && std::get<float>(b) != std::get<float>(b));  // NaNs are stored as one text
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  using Kind = eng::Prefs::FileContents::Kind;
  const auto parsed = eng::Prefs::ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK((parsed.kind == Kind::Damaged) == !parsed.badEntries.empty());
  if (parsed.kind != Kind::Clean && parsed.kind != Kind::Damaged) {
    FUZZ_CHECK(parsed.entries.empty() && !parsed.problem.empty());
    return 0;
  }
  const auto again = eng::Prefs::ParseText(eng::Prefs::EncodeText(parsed.entries));
  FUZZ_CHECK(again.kind == Kind::Clean);
  FUZZ_CHECK(again.entries.size() == parsed.entries.size());
  for (auto a = parsed.entries.begin(), b = again.entries.begin(); a != parsed.entries.end(); ++a, ++b) {
    FUZZ_CHECK(a->first == b->first);
    FUZZ_CHECK(Same(a->second, b->second));
  }
  return 0;
}
