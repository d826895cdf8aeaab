// Prefs: the engine's durable key-value preference store.
// Game code keeps small typed values here (int, float, text under case-sensitive text keys): coins,
// upgrades, unlocks, settings, cool-down times. Values live in memory and every write is visible at
// once; Save() writes them all to one JSON file, <dataDir>/prefs.json, in a way that a crash or power
// loss at any moment leaves either the previous save or the new one on disk, never a mix. A damaged
// or newer-format file is moved aside under a new name (never overwritten) and the store falls back
// to the backup of the previous save, else starts empty.
// A World's store is reached with Prefs::Of(world).
// Depends on: engine/core/Log (diagnostics), core/World (the per-World store), nlohmann-json (file
// format), POSIX file calls (fsync, rename, link). Not thread-safe: one store per data directory,
// used from the main thread.
//
// File format (format 1), one entry per key, tagged with its type:
//   {"format": 1, "entries": {"PlayerCoins": {"int": 1000}, "PlayerSpeed": {"float": 2.0},
//                             "X_CooldownEnd": {"text": "..."}}}
// Floats are written with enough digits to read back bit-exact; infinities and NaN, which JSON
// numbers cannot hold, are written as the texts "inf", "-inf" and "nan".
//
// Files in the data directory:
//   prefs.json                 the last save
//   prefs.json.bak             the save before it (read when prefs.json is missing or damaged)
//   prefs.json.tmp             a save in progress; ignored when reading
//   prefs.json.corrupt-<unix time>[-n], prefs.json.bak.corrupt-...
//                              unreadable, corrupt or truncated files, kept for the player/support
//   prefs.json.newer-<unix time>[-n]
//                              a file written by a newer build, kept so that build can have it back
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

class World;

// Where the values in memory came from when the store was constructed.
enum class PrefsSource { File, Backup, Defaults };

class Prefs {
 public:
  static constexpr int kFormatVersion = 1;

  // Loads right away: <dataDir>/prefs.json, else prefs.json.bak, else starts empty, so the store is
  // ready to read once constructed. Problems are logged and never make construction fail. Nothing
  // is written until Save(); the directory is created then if missing. An empty dataDir makes
  // a store in memory only (tests, tools): nothing is read and Save() writes nothing.
  explicit Prefs(std::filesystem::path dataDir);
  // Does not save: when to write is the owner's decision (the app saves on quit and focus loss).
  ~Prefs() = default;
  // One store per file: a copy would let two stores overwrite each other's saves.
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;
  Prefs(Prefs&&) = default;
  Prefs& operator=(Prefs&&) = default;

  // $SKORVA_DATA_DIR, else $XDG_DATA_HOME/skorva (when absolute), else $HOME/.local/share/skorva.
  // Empty variables count as unset. Does not create the directory.
  static std::filesystem::path DefaultDataDir();

  // The World's store; a World assembled by hand gets one in memory only on first use.
  static Prefs& Of(World& world);
  // Gives the World its store over `dataDir` (eng::CreateWorld does); a World keeps the first one.
  static Prefs& Install(World& world, std::filesystem::path dataDir);

  // A key that is absent or holds another type gives the default.
  int GetInt(std::string_view key, int defaultValue) const;
  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  // True when the key holds a value of any type.
  bool HasKey(std::string_view key) const;

  // A write replaces any earlier value of the key, whatever its type. Keys and texts must be UTF-8
  // (the file is JSON); invalid bytes are replaced by U+FFFD, with a warning, so memory and file agree.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // Makes every write so far durable. Returns true when they are on disk (at once when nothing
  // changed since the last successful save). On failure logs an error naming the file and the cause,
  // returns false and keeps every value in memory; the next Save() tries again.
  bool Save();

  const std::filesystem::path& FilePath() const { return filePath; }
  PrefsSource LoadedFrom() const { return loadedFrom; }

 private:
  using Value = std::variant<int, float, std::string>;
  using Entries = std::map<std::string, Value, std::less<>>;
  // A damaged file that could not be moved aside at load; Save() must move it before writing.
  struct PendingAside {
    std::filesystem::path file;
    std::string tag;
  };

  void Load();
  // True when the file was read into entries; false when missing or rejected (then kept aside).
  bool LoadFile(const std::filesystem::path& file);
  bool KeepAside(const std::filesystem::path& file, const std::string& tag, const std::string& problem);
  bool MovePendingAside();
  bool WriteAndRotate();
  const Value* Find(std::string_view key) const;
  void Put(std::string_view key, Value value);

  std::filesystem::path dataDir;
  std::filesystem::path filePath;
  std::filesystem::path backupPath;
  std::filesystem::path tempPath;
  Entries entries;
  std::vector<PendingAside> pendingAside;
  PrefsSource loadedFrom = PrefsSource::Defaults;
  // Set by writes that change a value; cleared by a successful save.
  bool dirty = false;
};

}  // namespace eng
