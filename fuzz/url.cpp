// Fuzz harness: the remote configuration link (remoteConfigUrl). Whatever the text, the check
// returns at once (no recursion on its length), an accepted link has a host and a request
// target fit to send, and the part shown in the log never carries user information, a path,
// a query, a fragment or a control character.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/HttpFetch.h"
#include "fuzz/Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::services::HttpUrl url;
  std::string reason;
  if (eng::services::ParseHttpUrl(text, url, reason)) {
    FUZZ_CHECK(url.scheme == "http" || url.scheme == "https");
    FUZZ_CHECK(!url.host.empty() && url.host.size() <= eng::services::kMaxHostBytes);
    FUZZ_CHECK(url.port >= 1 && url.port <= 65535);
    FUZZ_CHECK(!url.target.empty() && url.target[0] == '/');
    for (unsigned char c : url.target) FUZZ_CHECK(c > 0x20 && c < 0x7f && c != '#');
    FUZZ_CHECK(url.origin.find('@') == std::string::npos);
  } else {
    FUZZ_CHECK(!reason.empty());
  }
  const std::string origin = eng::services::OriginForLog(text);
  const size_t hostStart = origin.find("://");
  FUZZ_CHECK(origin.empty() == (text.find("://") == std::string_view::npos));
  FUZZ_CHECK(origin.size() <= 16 + 3 + eng::services::kMaxHostBytes + 8);
  for (unsigned char c : origin) FUZZ_CHECK(c > 0x20 && c != 0x7f);
  if (hostStart != std::string::npos)
    FUZZ_CHECK(origin.find_first_of("@/?#", hostStart + 3) == std::string::npos);
  return 0;
}
