#include "engine/prefs/Prefs.h"

#include <fcntl.h>     // open flags
#include <pwd.h>       // home directory when $HOME is unset
#include <sys/stat.h>  // lstat
#include <unistd.h>    // fsync, link, unlink, read, write, close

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

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kMaxAsideSuffix = 1000;

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// Parse errors quote the bytes they stopped at; a damaged file must not put control bytes in the log.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 (overlong forms, surrogates and
// code points past U+10FFFF are not well-formed; JSON writers reject them).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t codePoint;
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
  if (length == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) return 0;
  if (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return 0;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string ToValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8SequenceLength(text, i);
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

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWholeFile(const fs::path& file, std::string& out, std::string& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR: a path component is a file, so this file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
    error = ErrnoText(errno);
    return ReadStatus::Failed;
  }
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      ::close(fd);
      return ReadStatus::Failed;
    }
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return ReadStatus::Ok;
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
  if (!this->dataDir.empty()) Load();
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
    if (LoadFile(filePath)) {
      loadedFrom = PrefsSource::File;
      return;
    }
    if (LoadFile(backupPath)) {
      loadedFrom = PrefsSource::Backup;
      // The next save puts a main file back even if the game changes nothing.
      dirty = true;
      Log::Info("Prefs: " + filePath.string() + " is missing or damaged; loaded " +
                std::to_string(entries.size()) + " entries from the backup " + backupPath.string());
    }
  } catch (const std::exception& e) {
    // Only allocation can throw here; start empty rather than let it leave the constructor.
    entries.clear();
    loadedFrom = PrefsSource::Defaults;
    Log::Error(std::string("Prefs: loading failed: ") + e.what());
  }
}

bool Prefs::LoadFile(const std::filesystem::path& file) {
  std::string bytes;
  std::string error;
  switch (ReadWholeFile(file, bytes, error)) {
    case ReadStatus::Missing:
      return false;
    case ReadStatus::Failed:
      KeepAside(file, "corrupt", "is unreadable (" + error + ")");
      return false;
    case ReadStatus::Ok:
      break;
  }
  Json document;
  try {
    document = Json::parse(bytes);
  } catch (const Json::exception& e) {
    std::string what = bytes.empty() ? "empty file" : Printable(e.what());
    KeepAside(file, "corrupt", "is corrupt or truncated (" + what + ")");
    return false;
  }
  auto reject = [&](const std::string& problem) {
    KeepAside(file, "corrupt", "has the wrong format (" + problem + ")");
    return false;
  };
  if (!document.is_object()) return reject("top level is not an object");
  auto format = document.find("format");
  if (format == document.end() || !format->is_number_integer()) return reject("no integer \"format\"");
  if (format->is_number_unsigned() ? format->get<uint64_t>() > static_cast<uint64_t>(kFormatVersion)
                                   : format->get<int64_t>() > kFormatVersion) {
    // A newer build wrote this; reading part of it and saving would destroy what it added.
    KeepAside(file, "newer",
              "has format " + format->dump() + ", newer than this build reads (" +
                  std::to_string(kFormatVersion) + "); it is not loaded");
    return false;
  }
  if (format->get<int64_t>() < 1) return reject("unknown format " + format->dump());
  auto stored = document.find("entries");
  if (stored == document.end() || !stored->is_object()) return reject("no \"entries\" object");

  Entries loaded;
  for (const auto& [key, entry] : stored->items()) {
    Value value;
    std::string problem = DecodeEntry(entry, value);
    if (!problem.empty()) {
      Log::Warning("Prefs: " + file.string() + ": skipped entry \"" + Printable(key) + "\": " + problem);
      continue;
    }
    loaded.insert_or_assign(key, std::move(value));
  }
  entries = std::move(loaded);
  Log::Debug("Prefs: loaded " + std::to_string(entries.size()) + " entries from " + file.string());
  return true;
}

bool Prefs::KeepAside(const std::filesystem::path& file, const std::string& tag, const std::string& problem) {
  std::string error;
  if (std::optional<fs::path> aside = MoveAside(file, tag, error)) {
    Log::Warning("Prefs: " + file.string() + " " + problem + "; kept aside as " + aside->string());
    return true;
  }
  Log::Error("Prefs: " + file.string() + " " + problem + "; could not keep it aside (" + error +
             "), so saving is refused until it can be moved");
  pendingAside.push_back({file, tag});
  return false;
}

bool Prefs::MovePendingAside() {
  while (!pendingAside.empty()) {
    PendingAside pending = std::move(pendingAside.back());
    pendingAside.pop_back();
    // On failure KeepAside queues the file again, so the next save retries it.
    if (Exists(pending.file) && !KeepAside(pending.file, pending.tag, "was left in place at load"))
      return false;
  }
  return true;
}

bool Prefs::Save() {
  if (dataDir.empty()) return true;  // a store in memory only
  try {
    if (!MovePendingAside()) {
      Log::Error("Prefs: save to " + filePath.string() + " refused: a damaged file is still in the way");
      return false;
    }
    if (!dirty) return true;
    if (!WriteAndRotate()) return false;
    dirty = false;
    return true;
  } catch (const std::exception& e) {
    Log::Error("Prefs: save to " + filePath.string() + " failed: " + e.what());
    return false;
  }
}

bool Prefs::WriteAndRotate() {
  auto fail = [&](const std::string& what) {
    Log::Error("Prefs: save to " + filePath.string() + " failed: " + what);
    return false;
  };
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) return fail("cannot create " + dataDir.string() + ": " + ec.message());

  // One entry per line, the format first: easy to read and to diff by hand.
  std::string text = "{\n  \"format\": " + std::to_string(kFormatVersion) + ",\n  \"entries\": {";
  const char* separator = "\n";
  for (const auto& [key, value] : entries) {
    text += separator;
    text += "    " + Json(key).dump() + ": " + EncodeValue(value).dump();
    separator = ",\n";
  }
  text += entries.empty() ? "}\n}\n" : "\n  }\n}\n";

  // The new content must be complete and on disk before any name points at it.
  int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot open " + tempPath.string() + ": " + ErrnoText(errno));
  bool written = WriteAll(fd, text);
  int writeErrno = errno;
  bool synced = written && ::fsync(fd) == 0;
  int syncErrno = errno;
  bool closed = ::close(fd) == 0;
  if (!written || !synced || !closed) {
    int err = !written ? writeErrno : !synced ? syncErrno : errno;
    ::unlink(tempPath.c_str());
    return fail("cannot write " + tempPath.string() + ": " + ErrnoText(err));
  }
  // The last good save becomes the backup. Between the two renames there is no main file, and a
  // load then reads the backup, which is exactly the last completed save.
  if (std::rename(filePath.c_str(), backupPath.c_str()) != 0 && errno != ENOENT)
    return fail("cannot move the previous save to " + backupPath.string() + ": " + ErrnoText(errno));
  if (std::rename(tempPath.c_str(), filePath.c_str()) != 0)
    return fail("cannot rename " + tempPath.string() + ": " + ErrnoText(errno));
  std::string error;
  if (!SyncDirectory(dataDir, error)) return fail(error);
  return true;
}

const Prefs::Value* Prefs::Find(std::string_view key) const {
  auto it = IsValidUtf8(key) ? entries.find(key) : entries.find(ToValidUtf8(key));
  return it == entries.end() ? nullptr : &it->second;
}

void Prefs::Put(std::string_view key, Value value) {
  std::string storedKey(key);
  if (!IsValidUtf8(key)) {
    storedKey = ToValidUtf8(key);
    Log::Warning("Prefs: key \"" + Printable(storedKey) + "\" is not valid UTF-8; invalid bytes replaced");
  }
  if (std::string* text = std::get_if<std::string>(&value); text && !IsValidUtf8(*text)) {
    *text = ToValidUtf8(*text);
    Log::Warning("Prefs: text for \"" + Printable(storedKey) +
                 "\" is not valid UTF-8; invalid bytes replaced");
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

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  const Value* value = Find(key);
  const int* i = value ? std::get_if<int>(value) : nullptr;
  return i ? *i : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
  const Value* value = Find(key);
  const float* f = value ? std::get_if<float>(value) : nullptr;
  return f ? *f : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
  const Value* value = Find(key);
  const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string(defaultValue);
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
