#include "engine/prefs/Prefs.h"

#include <fcntl.h>     // open flags
#include <pwd.h>       // home directory when $HOME is unset
#include <sys/file.h>  // flock
#include <sys/stat.h>  // lstat
#include <unistd.h>    // fsync, link, unlink, write, close

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>   // std::rename
#include <cstdlib>  // std::getenv
#include <cstring>  // std::strerror
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/OutsideData.h"
#include "engine/core/Utf8.h"
#include "engine/core/World.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kMaxAsideSuffix = 1000;

std::string ErrnoText(int err) {
  return std::strerror(err);
}

std::string ToValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = utf8::SequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// A rename is only durable once the directory that holds it is synced.
bool SyncDirectory(const fs::path& dir, std::string& error) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the directory: " + ErrnoText(errno);
    return false;
  }
  // Some filesystems cannot sync a directory (EINVAL); they order renames themselves.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  if (!ok) error = "cannot sync the directory: " + ErrnoText(errno);
  ::close(fd);
  return ok;
}

bool Exists(const fs::path& file) {
  struct stat info;
  return ::lstat(file.c_str(), &info) == 0;
}

// Moves a file to "<file>.<tag>-<unix time>[-n]" without ever replacing an existing name.
std::optional<fs::path> MoveAside(const fs::path& file, const std::string& tag, std::string& error) {
  const std::string base = file.string() + "." + tag + "-" + std::to_string(std::time(nullptr));
  for (int n = 0; n < kMaxAsideSuffix; ++n) {
    const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
    // link() fails on an existing name instead of replacing it, so no earlier copy can be lost.
    if (::link(file.c_str(), candidate.c_str()) == 0) {
      // Should the unlink fail, the bytes are still safe under the new name: files are never
      // written in place, only replaced by rename.
      ::unlink(file.c_str());
      return fs::path(candidate);
    }
    if (errno == EEXIST) continue;
    if (errno == ENOENT) {
      error = "it vanished: " + ErrnoText(errno);
      return std::nullopt;
    }
    // Directories and filesystems without hard links: a rename after checking the name is free.
    // Should the check itself fail (no permission), the rename fails too and reports why.
    if (Exists(candidate)) continue;
    if (std::rename(file.c_str(), candidate.c_str()) == 0) return fs::path(candidate);
    error = ErrnoText(errno);
    return std::nullopt;
  }
  error = "too many kept-aside files named " + base + "-n";
  return std::nullopt;
}

// Why a stored entry cannot be used, or empty when it decoded into outValue.
std::string DecodeEntry(const Json& entry, std::variant<int, float, std::string>& outValue) {
  if (!entry.is_object()) return "not an object";
  if (entry.size() != 1) return "needs exactly one of \"int\", \"float\", \"text\"";
  const std::string& type = entry.begin().key();
  const Json& value = entry.begin().value();
  if (type == "int") {
    if (value.is_number_unsigned()) {
      auto v = value.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return "int out of 32-bit range";
      outValue = static_cast<int>(v);
      return {};
    }
    if (value.is_number_integer()) {
      auto v = value.get<int64_t>();
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return "int out of 32-bit range";
      outValue = static_cast<int>(v);
      return {};
    }
    return "int value is not an integer";
  }
  if (type == "float") {
    if (value.is_number()) {
      double v = value.get<double>();
      // Casting a double beyond the float range is undefined, so such values are refused.
      if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())))
        return "float out of 32-bit range";
      outValue = static_cast<float>(v);
      return {};
    }
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      if (text == "inf")
        outValue = std::numeric_limits<float>::infinity();
      else if (text == "-inf")
        outValue = -std::numeric_limits<float>::infinity();
      else if (text == "nan")
        outValue = std::numeric_limits<float>::quiet_NaN();
      else
        return "float value is not a number";
      return {};
    }
    return "float value is not a number";
  }
  if (type == "text") {
    if (!value.is_string()) return "text value is not a string";
    outValue = value.get<std::string>();
    return {};
  }
  return "unknown type \"" + type + "\"";
}

Json EncodeValue(const std::variant<int, float, std::string>& value) {
  if (const int* i = std::get_if<int>(&value)) return {{"int", *i}};
  if (const float* f = std::get_if<float>(&value)) {
    if (std::isnan(*f)) return {{"float", "nan"}};
    if (std::isinf(*f)) return {{"float", *f > 0 ? "inf" : "-inf"}};
    // float -> double is exact and the writer prints doubles in shortest round-trip form.
    return {{"float", static_cast<double>(*f)}};
  }
  return {{"text", std::get<std::string>(value)}};
}

// Bit equality, so that writing -0 over 0 or any NaN counts as a change.
bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

namespace {

class PrefsHolder : public WorldSystem {
 public:
  explicit PrefsHolder(std::filesystem::path dataDir) : prefs(std::move(dataDir)) {}
  Prefs prefs;
};

}  // namespace

Prefs& Prefs::Install(World& world, std::filesystem::path dataDir) {
  if (auto* holder = world.GetSystem<PrefsHolder>()) return holder->prefs;
  return world.AddSystem<PrefsHolder>(std::move(dataDir))->prefs;
}

Prefs& Prefs::Of(World& world) {
  if (auto* holder = world.GetSystem<PrefsHolder>()) return holder->prefs;
  return Install(world, {});
}

Prefs::Prefs(std::filesystem::path dataDir)
    : dataDir(std::move(dataDir)),
      filePath(this->dataDir / "prefs.json"),
      backupPath(this->dataDir / "prefs.json.bak"),
      tempPath(this->dataDir / "prefs.json.tmp") {
  if (this->dataDir.empty()) return;
  // Before reading: a store that finds the directory taken must not move another game's files.
  Lock();
  Load();
}

Prefs::DirectoryLock::~DirectoryLock() {
  if (fd >= 0) ::close(fd);
}

void Prefs::Lock() {
  if (lockTried) return;
  // The directory itself is locked, so no lock file appears among the saves.
  int fd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // not there yet: the first save creates it and locks it then
  lockTried = true;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lock.fd = fd;
    return;
  }
  const int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) {
    readOnly = true;
    Log::Debug("Prefs: " + dataDir.string() + " is held by another store; reading only");
  } else {
    // Some network filesystems cannot lock; saving stays atomic there, only unguarded.
    Log::Debug("Prefs: cannot lock " + dataDir.string() + " (" + ErrnoText(err) + "); saving without a lock");
  }
}

std::filesystem::path Prefs::DefaultDataDir() {
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string dir = env("SKORVA_DATA_DIR"); !dir.empty()) return dir;
  // Relative XDG paths are invalid by that convention and must be ignored.
  if (fs::path xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.is_absolute()) return xdg / "skorva";
  std::string home = env("HOME");
  if (home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) home = user->pw_dir;
  }
  if (home.empty()) {
    Log::Warning("Prefs: no home directory ($HOME unset); using ./skorva-data");
    return fs::path("skorva-data");
  }
  return fs::path(home) / ".local" / "share" / "skorva";
}

void Prefs::Load() {
  entries.clear();
  loadedFrom = PrefsSource::Defaults;
  try {
    Entries salvaged;
    PrefsSource salvagedFrom = PrefsSource::Defaults;
    switch (LoadFile(filePath, entries)) {
      case FileState::Clean:
        loadedFrom = PrefsSource::File;
        return;
      case FileState::Damaged:
        salvaged = std::move(entries);
        salvagedFrom = PrefsSource::File;
        break;
      case FileState::Missing:
      case FileState::Unusable:
        break;
    }
    entries.clear();
    Entries backup;
    switch (LoadFile(backupPath, backup)) {
      case FileState::Clean:
        entries = std::move(backup);
        loadedFrom = PrefsSource::Backup;
        // The next save puts a main file back even if the game changes nothing.
        dirty = true;
        Log::Info("Prefs: " + filePath.string() + " is missing or damaged; loaded " +
                  std::to_string(entries.size()) + " entries from the backup " + backupPath.string());
        return;
      case FileState::Damaged:
        if (salvagedFrom == PrefsSource::Defaults) {
          salvaged = std::move(backup);
          salvagedFrom = PrefsSource::Backup;
        }
        break;
      case FileState::Missing:
      case FileState::Unusable:
        break;
    }
    if (salvagedFrom != PrefsSource::Defaults) {
      // No undamaged save is left: what still decodes beats starting over, and the damaged
      // file itself is kept aside whole.
      entries = std::move(salvaged);
      loadedFrom = salvagedFrom;
      dirty = true;
      Log::Warning("Prefs: no undamaged save in " + dataDir.string() + "; kept the " +
                   std::to_string(entries.size()) + " entries that still decode from " +
                   (salvagedFrom == PrefsSource::File ? filePath : backupPath).string());
    }
  } catch (const std::exception& e) {
    // Only allocation can throw here; start empty rather than let it leave the constructor.
    entries.clear();
    loadedFrom = PrefsSource::Defaults;
    Log::Error(std::string("Prefs: loading failed: ") + e.what());
  }
}

Prefs::FileContents Prefs::ParseText(std::string_view bytes) {
  FileContents result;
  auto fail = [&](FileContents::Kind kind, std::string problem) {
    result.kind = kind;
    result.problem = std::move(problem);
    result.entries.clear();
    return result;
  };
  if (bytes.empty()) return fail(FileContents::Kind::Corrupt, "empty file");
  std::string error;
  std::optional<Json> parsed = ParseJson(bytes, JsonLimits{}, error);
  if (!parsed) return fail(FileContents::Kind::Corrupt, error);
  const Json& document = *parsed;
  if (!document.is_object()) return fail(FileContents::Kind::WrongFormat, "top level is not an object");
  auto format = document.find("format");
  if (format == document.end() || !format->is_number_integer())
    return fail(FileContents::Kind::WrongFormat, "no integer \"format\"");
  if (format->is_number_unsigned() ? format->get<uint64_t>() > static_cast<uint64_t>(kFormatVersion)
                                   : format->get<int64_t>() > kFormatVersion)
    return fail(FileContents::Kind::Newer, "has format " + format->dump() + ", newer than this build reads (" +
                                               std::to_string(kFormatVersion) + ")");
  if (format->get<int64_t>() < 1) return fail(FileContents::Kind::WrongFormat, "unknown format " + format->dump());
  auto stored = document.find("entries");
  if (stored == document.end() || !stored->is_object())
    return fail(FileContents::Kind::WrongFormat, "no \"entries\" object");
  for (const auto& [key, entry] : stored->items()) {
    Value value;
    std::string problem = DecodeEntry(entry, value);
    if (problem.empty())
      result.entries.insert_or_assign(key, std::move(value));
    else
      result.badEntries.emplace_back(key, std::move(problem));
  }
  if (!result.badEntries.empty()) {
    const size_t bad = result.badEntries.size();
    result.kind = FileContents::Kind::Damaged;
    result.problem = std::to_string(bad) + (bad == 1 ? " entry does" : " entries do") + " not decode; the first is \"" +
                     result.badEntries.front().first + "\": " + result.badEntries.front().second;
  }
  return result;
}

std::string Prefs::EncodeText(const Entries& entries) {
  // One entry per line, the format first: easy to read and to diff by hand.
  std::string text = "{\n  \"format\": " + std::to_string(kFormatVersion) + ",\n  \"entries\": {";
  const char* separator = "\n";
  for (const auto& [key, value] : entries) {
    text += separator;
    text += "    " + Json(key).dump() + ": " + EncodeValue(value).dump();
    separator = ",\n";
  }
  text += entries.empty() ? "}\n}\n" : "\n  }\n}\n";
  return text;
}

Prefs::FileState Prefs::LoadFile(const std::filesystem::path& file, Entries& out) {
  out.clear();
  std::string bytes;
  std::string error;
  switch (ReadRegularFile(file, kMaxFileBytes, bytes, error)) {
    case ReadStatus::Missing:
      return FileState::Missing;
    case ReadStatus::Failed:
      KeepAside(file, "corrupt", "is unreadable (" + error + ")");
      return FileState::Unusable;
    case ReadStatus::Ok:
      break;
  }
  FileContents contents = ParseText(bytes);
  switch (contents.kind) {
    case FileContents::Kind::Clean:
      out = std::move(contents.entries);
      Log::Debug("Prefs: loaded " + std::to_string(out.size()) + " entries from " + file.string());
      return FileState::Clean;
    case FileContents::Kind::Damaged:
      for (const auto& [key, problem] : contents.badEntries)
        Log::Warning("Prefs: " + file.string() + ": entry \"" + key + "\" does not decode: " + problem);
      // Saving what decoded over it would rotate the good backup away: the file goes aside whole.
      KeepAside(file, "corrupt", "is damaged (" + contents.problem + ")");
      out = std::move(contents.entries);
      return FileState::Damaged;
    case FileContents::Kind::Corrupt:
      KeepAside(file, "corrupt", "is corrupt or truncated (" + contents.problem + ")");
      return FileState::Unusable;
    case FileContents::Kind::WrongFormat:
      KeepAside(file, "corrupt", "has the wrong format (" + contents.problem + ")");
      return FileState::Unusable;
    case FileContents::Kind::Newer:
      // A newer build wrote this; reading part of it and saving would destroy what it added.
      KeepAside(file, "newer", contents.problem + "; it is not loaded");
      return FileState::Unusable;
  }
  return FileState::Unusable;
}

void Prefs::KeepAside(const std::filesystem::path& file, const std::string& tag, const std::string& problem) {
  if (readOnly) {
    // The game that holds the directory deals with its files.
    Log::Warning("Prefs: " + file.string() + " " + problem + "; left in place for the game that holds " +
                 dataDir.string());
    return;
  }
  std::string error;
  if (std::optional<fs::path> aside = MoveAside(file, tag, error)) {
    Log::Warning("Prefs: " + file.string() + " " + problem + "; kept aside as " + aside->string());
    return;
  }
  Log::Error("Prefs: " + file.string() + " " + problem + "; could not keep it aside (" + error +
             "), so saving is refused until it can be moved");
  pendingAside.push_back({file, tag});
}

std::string Prefs::MovePendingAside() {
  while (!pendingAside.empty()) {
    const PendingAside& pending = pendingAside.back();
    if (Exists(pending.file)) {
      std::string error;
      std::optional<fs::path> aside = MoveAside(pending.file, pending.tag, error);
      if (!aside)
        return "the damaged " + pending.file.string() + " is still in the way and cannot be moved (" + error + ")";
      Log::Warning("Prefs: " + pending.file.string() + ", left in place at load, is now kept aside as " +
                   aside->string());
    }
    pendingAside.pop_back();
  }
  return {};
}

bool Prefs::Save() {
  if (dataDir.empty()) return true;  // a store in memory only
  if (readOnly) {
    if (!readOnlySaid && dirty)
      Log::Warning("Prefs: another game is using " + dataDir.string() + "; this run's progress is not saved");
    readOnlySaid |= dirty;
    return !dirty;  // nothing waiting is nothing lost
  }
  std::string problem;
  try {
    problem = MovePendingAside();
    if (problem.empty() && dirty) problem = WriteAndRotate();
  } catch (const std::exception& e) {
    problem = e.what();
  }
  if (readOnly) return Save();  // the directory was taken before this store could lock it
  if (problem.empty()) {
    dirty = false;
    if (failing) Log::Info("Prefs: saving to " + filePath.string() + " works again");
    failing = false;
    return true;
  }
  // A save that keeps failing (a full disk) must not flood the log: once as an error, then quietly.
  const std::string line = "Prefs: save to " + filePath.string() + " failed: " + problem;
  if (failing)
    Log::Debug(line);
  else
    Log::Error(line);
  failing = true;
  return false;
}

std::string Prefs::WriteAndRotate() {
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) return "cannot create " + dataDir.string() + ": " + ec.message();
  Lock();
  if (readOnly) return {};

  const std::string text = EncodeText(entries);

  // The new content must be complete and on disk before any name points at it.
  int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot open " + tempPath.string() + ": " + ErrnoText(errno);
  bool written = WriteAll(fd, text);
  int writeErrno = errno;
  bool synced = written && ::fsync(fd) == 0;
  int syncErrno = errno;
  bool closed = ::close(fd) == 0;
  if (!written || !synced || !closed) {
    int err = !written ? writeErrno : !synced ? syncErrno : errno;
    ::unlink(tempPath.c_str());
    return "cannot write " + tempPath.string() + ": " + ErrnoText(err);
  }
  // The last good save becomes the backup. Between the two renames there is no main file, and a
  // load then reads the backup, which is exactly the last completed save.
  if (std::rename(filePath.c_str(), backupPath.c_str()) != 0 && errno != ENOENT)
    return "cannot move the previous save to " + backupPath.string() + ": " + ErrnoText(errno);
  if (std::rename(tempPath.c_str(), filePath.c_str()) != 0)
    return "cannot rename " + tempPath.string() + ": " + ErrnoText(errno);
  std::string error;
  if (!SyncDirectory(dataDir, error)) return error;
  return {};
}

void Prefs::WarnOnce(std::string_view key, const std::string& problem) const {
  if (!warnedKeys.emplace(key).second) return;
  Log::Warning("Prefs: \"" + std::string(key) + "\" " + problem + "; using the default");
}

const Prefs::Value* Prefs::Find(std::string_view key) const {
  auto it = utf8::IsValid(key) ? entries.find(key) : entries.find(ToValidUtf8(key));
  return it == entries.end() ? nullptr : &it->second;
}

void Prefs::Put(std::string_view key, Value value) {
  std::string storedKey(key);
  if (!utf8::IsValid(key)) {
    storedKey = ToValidUtf8(key);
    Log::Warning("Prefs: key \"" + storedKey + "\" is not valid UTF-8; invalid bytes replaced");
  }
  if (std::string* text = std::get_if<std::string>(&value); text && !utf8::IsValid(*text)) {
    *text = ToValidUtf8(*text);
    Log::Warning("Prefs: text for \"" + storedKey + "\" is not valid UTF-8; invalid bytes replaced");
  }
  auto it = entries.find(storedKey);
  if (it == entries.end()) {
    entries.emplace(std::move(storedKey), std::move(value));
  } else {
    if (SameValue(it->second, value)) return;
    it->second = std::move(value);
  }
  dirty = true;
}

namespace {

const char* TypeName(size_t index) {
  return index == 0 ? "an int" : index == 1 ? "a float" : "a text";
}

}  // namespace

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  const Value* value = Find(key);
  if (!value) return defaultValue;
  if (const int* i = std::get_if<int>(value)) return *i;
  WarnOnce(key, std::string("holds ") + TypeName(value->index()) + ", not an int");
  return defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
  const Value* value = Find(key);
  if (!value) return defaultValue;
  if (const float* f = std::get_if<float>(value)) return *f;
  WarnOnce(key, std::string("holds ") + TypeName(value->index()) + ", not a float");
  return defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue, float low, float high) const {
  const Value* value = Find(key);
  const float* f = value ? std::get_if<float>(value) : nullptr;
  if (!f) return GetFloat(key, defaultValue);
  if (std::isfinite(*f) && *f >= low && *f <= high) return *f;
  std::ostringstream range;
  range << "holds a value outside " << low << ".." << high;
  WarnOnce(key, range.str());
  return defaultValue;
}

int Prefs::GetInt(std::string_view key, int defaultValue, int low, int high) const {
  const Value* value = Find(key);
  const int* i = value ? std::get_if<int>(value) : nullptr;
  if (!i) return GetInt(key, defaultValue);
  if (*i >= low && *i <= high) return *i;
  WarnOnce(key, "holds a value outside " + std::to_string(low) + ".." + std::to_string(high));
  return defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
  const Value* value = Find(key);
  if (!value) return std::string(defaultValue);
  if (const std::string* text = std::get_if<std::string>(value)) return *text;
  WarnOnce(key, std::string("holds ") + TypeName(value->index()) + ", not a text");
  return std::string(defaultValue);
}

bool Prefs::HasKey(std::string_view key) const {
  return Find(key) != nullptr;
}

void Prefs::SetInt(std::string_view key, int value) {
  Put(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
  Put(key, value);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
  Put(key, std::string(value));
}

}  // namespace eng
