// Device: memory size, reachability, vibration record and the guarded link opener.
// Depends on: core (World, WorldSystem, Log), device/Device.
#include "engine/device/Device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"

extern char** environ;

namespace eng {
namespace {

class DeviceHolder : public WorldSystem {
 public:
  Device device;
};

// Any interface that is up, running and not loopback counts as a network.
bool HasNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    const unsigned flags = i->ifa_flags;
    found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Device::~Device() { ReapFinishedOpeners(); }

// Starts the opener without waiting for it (xdg-open hands the link on and exits quickly).
bool Device::SpawnOpener(const std::string& url) {
  ReapFinishedOpeners();
  std::string program = openerProgram;
  std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  openers.push_back(pid);
  return true;
}

void Device::ReapFinishedOpeners() {
  // 0: still running, kept; the pid: reaped; -1: no longer ours to wait for.
  std::erase_if(openers, [](pid_t pid) {
    pid_t result;
    do result = waitpid(pid, nullptr, WNOHANG);
    while (result < 0 && errno == EINTR);
    return result != 0;
  });
}

Device& Device::Of(World& world) {
  DeviceHolder* holder = world.GetSystem<DeviceHolder>();
  if (!holder) holder = world.AddSystem<DeviceHolder>();
  return holder->device;
}

int Device::SystemMemoryMB() const {
  if (memoryMB < 0) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    memoryMB = pages > 0 && pageSize > 0
                   ? static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024))
                   : 0;
  }
  return memoryMB;
}

Reachability Device::InternetReachability() const {
  if (reachabilitySet) return reachability;
  return HasNetworkInterface() ? Reachability::LocalNetwork : Reachability::NotReachable;
}

bool Device::IsOpenableUrl(std::string_view url) {
  std::string_view rest;
  if (StartsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  // A host must follow the scheme.
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == ' ') return false;
  }
  return true;
}

bool Device::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    // The link may come from a remote source: the log sink shows its controls escaped; a long
    // one is cut short.
    Log::Warning("OpenURL: refused \"" + std::string(url.substr(0, 200)) +
                 "\": only absolute http and https links open");
    return false;
  }
  const std::string link(url);
  const bool ok = urlOpener ? urlOpener(link) : SpawnOpener(link);
  if (!ok) Log::Warning("OpenURL: no browser could be started");
  return ok;
}

}  // namespace eng
