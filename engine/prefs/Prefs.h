// Prefs: the engine's durable key-value preference store.
// Game code keeps small typed values here (int, float, text under case-sensitive text keys): coins,
// upgrades, unlocks, settings, cool-down times. Values live in memory and every write is visible at
// once; Save() writes them all to one JSON file, <dataDir>/prefs.json, in a way that a crash or power
// loss at any moment leaves either the previous save or the new one on disk, never a mix. A damaged
// or newer-format file is moved aside under a new name (never overwritten) and the store falls back
// to the backup of the previous save, else to what the damaged file still holds, else starts empty.
// One store per data directory: the store locks the directory, and a second store (another game)
// on it reads the saves but never writes or moves anything there.
// A World's store is reached with Prefs::Of(world).
// Depends on: engine/core (Log, Utf8, OutsideData; World for the per-World store), nlohmann-json
// (file format), POSIX file calls (fsync, rename, link, flock). Not thread-safe: used from the
// main thread.
//
// File format (format 1), one entry per key, tagged with its type:
//   {"format": 1, "entries": {"PlayerCoins": {"int": 1000}, "PlayerSpeed": {"float": 2.0},
//                             "X_CooldownEnd": {"text": "..."}}}
// Floats are written with enough digits to read back bit-exact; infinities and NaN, which JSON
// numbers cannot hold, are written as the texts "inf", "-inf" and "nan". A file is damaged when it
// is not such a document or when any entry does not decode (an "int" holding text, a number beyond
// its type's range, an unknown type): the damaged file as a whole is kept aside.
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
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

class World;

// Where the values in memory came from when the store was constructed. A damaged file with no
// usable backup still gives the entries that decode (File or Backup, whichever held them).
enum class PrefsSource { File, Backup, Defaults };

class Prefs {
 public:
  static constexpr int kFormatVersion = 1;
  // A preference file larger than this is damaged (the game's own files stay far below it).
  static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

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

  // A key that is absent gives the default; one that holds another type gives the default with
  // one warning per key and run.
  int GetInt(std::string_view key, int defaultValue) const;
  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  // A stored float that is not finite or lies outside low..high is refused the same way: the
  // default, with one warning naming the key (never the value).
  float GetFloat(std::string_view key, float defaultValue, float low, float high) const;
  int GetInt(std::string_view key, int defaultValue, int low, int high) const;
  // For a reader that finds a stored value it cannot use (text that does not read as what the
  // key holds): the same one warning per key, naming the key and the problem, never the value.
  void Refuse(std::string_view key, const std::string& problem) const { WarnOnce(key, problem); }
  // True when the key holds a value of any type.
  bool HasKey(std::string_view key) const;

  // A write replaces any earlier value of the key, whatever its type. Keys and texts must be UTF-8
  // (the file is JSON); invalid bytes are replaced by U+FFFD, with a warning, so memory and file agree.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // Makes every write so far durable. Returns true when they are on disk (at once when nothing
  // changed since the last successful save). On failure returns false and keeps every value in
  // memory; the next Save() tries again. The first failure logs an error naming the file and the
  // cause, later ones only at debug level, and the first success after them says saving works again.
  // A store without the directory's lock (ReadOnly) never writes: Save() returns false when writes
  // wait, saying so once.
  bool Save();

  const std::filesystem::path& FilePath() const { return filePath; }
  PrefsSource LoadedFrom() const { return loadedFrom; }
  // True from a failed Save() until one succeeds.
  bool LastSaveFailed() const { return failing; }
  // True when another store (another game) holds the data directory.
  bool ReadOnly() const { return readOnly; }

 using Value = std::variant<int, float, std::string>;
  using Entries = std::map<std::string, Value, std::less<>>;

  // What a preference file's text holds; loading goes by it, and tests and the fuzzer call it on
  // its own. Damaged: `entries` has those that decode, `badEntries` the others with the reason.
  struct FileContents {
    enum class Kind { Clean, Damaged, Corrupt, WrongFormat, Newer };
    Kind kind = Kind::Clean;
    Entries entries;
    std::string problem;
    std::vector<std::pair<std::string, std::string>> badEntries;
  };
  static FileContents ParseText(std::string_view bytes);
  // The text Save() writes for these entries.
  static std::string EncodeText(const Entries& entries);

 private:
  // The data directory's descriptor, flock()ed while the store lives; closing releases the lock.
  struct DirectoryLock {
    int fd = -1;
    DirectoryLock() = default;
    DirectoryLock(DirectoryLock&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    DirectoryLock& operator=(DirectoryLock&& other) noexcept {
      std::swap(fd, other.fd);
      return *this;
    }
    ~DirectoryLock();
  };
  // A damaged file that could not be moved aside at load; Save() must move it before writing.
  struct PendingAside {
    std::filesystem::path file;
    std::string tag;
  };

  enum class FileState { Missing, Clean, Damaged, Unusable };

  void Load();
  // Clean: the whole file is in `out`. Damaged: the entries that decode are in `out` and the file
  // was kept aside (or queued to be). Missing and Unusable leave `out` empty.
  FileState LoadFile(const std::filesystem::path& file, Entries& out);
  // At load: logs the outcome; a file that cannot be moved is queued for the next Save().
  void KeepAside(const std::filesystem::path& file, const std::string& tag, const std::string& problem);
  // Empty, or why a save cannot go ahead.
  std::string MovePendingAside();
  std::string WriteAndRotate();
  // Takes the directory's lock when it exists and nobody holds it; else the store is read-only.
  void Lock();
  void WarnOnce(std::string_view key, const std::string& problem) const;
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
  bool failing = false;
  bool readOnly = false;
  bool readOnlySaid = false;
  bool lockTried = false;
  DirectoryLock lock;
  mutable std::set<std::string, std::less<>> warnedKeys;
};

}  // namespace eng
