// Fuzz harness: the remote configuration's answer, as the worker meets it. Even first bytes: the
// bytes are what the server sent (status line, headers, framing, body), fed in pieces of the
// sizes the next bytes give; a complete 200 answer's body goes on like the real one. Odd: the
// bytes are a body (or the cache file) handed straight to the configuration. Then the values
// the game reads are read, and the configuration is copied and moved, as the completion does.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/services/HttpFetch.h"
#include "engine/services/Services.h"
#include "fuzz/Harness.h"

namespace {

void UseAnswer(std::string_view body) {
  eng::services::AppConfig config;
  if (!config.SetFromJson(body)) return;
  for (const char* key : {"adInitialization", "orbitRewarded", "bannerad"}) config.GetBool(key, true);
  config.GetFloat("ingameadtime", 45.0f);
  for (const char* key : {"privacyLink", "moreGamesLink", "rateUsLink", "someKey"}) config.GetString(key, "");
  eng::services::AppConfig copy = config;
  eng::services::AppConfig moved = std::move(copy);
  FUZZ_CHECK(moved.HasKey("privacyLink") == config.HasKey("privacyLink"));
  FUZZ_CHECK(!copy.HasKey("privacyLink"));  // a moved-from config reads as empty
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size == 0) return 0;
  const char* bytes = reinterpret_cast<const char*>(data) + 1;
  size_t left = size - 1;
  if (data[0] % 2 == 1) {
    UseAnswer(std::string_view(bytes, left));
    return 0;
  }
  eng::services::HttpLimits limits;
  limits.maxHeaderBytes = 4096;  // small, so the fuzzer reaches the limits
  limits.maxBodyBytes = 8192;
  eng::services::HttpResponseParser parser(limits);
  using State = eng::services::HttpResponseParser::State;
  size_t piece = 1 + data[0] / 2;
  while (left > 0 && parser.state() == State::NeedMore) {
    const size_t n = std::min(piece, left);
    parser.Feed(bytes, n);
    bytes += n;
    left -= n;
    piece = piece * 2 + 1;
  }
  if (parser.state() == State::NeedMore) parser.Finish();
  FUZZ_CHECK(parser.state() != State::NeedMore);
  if (parser.state() == State::Failed) {
    FUZZ_CHECK(!parser.error().empty());
    return 0;
  }
  const auto& answer = parser.result();
  FUZZ_CHECK(answer.status >= 200 && answer.status <= 999);
  FUZZ_CHECK(answer.body.size() <= limits.maxBodyBytes);
  if (answer.status == 200) UseAnswer(answer.body);
  return 0;
}
