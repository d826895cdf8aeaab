// Fuzz harness: settings.json. Whatever the text, every number read lies in its key's range, so
// no stand-in waits for ever, never times out, or narrows a double it cannot hold.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/services/Settings.h"
#include "fuzz/Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const eng::services::ServiceSettings s = eng::services::ParseServiceSettings(
      std::string_view(reinterpret_cast<const char*>(data), size), "settings.json");
  for (float latency : {s.mediationLoadLatency, s.orbitLoadLatency}) FUZZ_CHECK(latency >= 0 && latency <= 60);
  for (float fill : {s.mediationFill, s.orbitFill}) FUZZ_CHECK(fill >= 0 && fill <= 1);
  for (float timeout : {s.remoteConfigConnectTimeout, s.remoteConfigReadTimeout})
    FUZZ_CHECK(timeout > 0 && timeout <= 60);
  FUZZ_CHECK(std::isfinite(s.videoSeconds) && s.videoSeconds <= 600);
  FUZZ_CHECK(s.mediationRevenue >= 0 && s.mediationRevenue <= 1000);
  FUZZ_CHECK(s.orbitPaidValue >= 0);
  return 0;
}
