// Tests for the preference store: typed values across restarts, the data directory lookup, damaged
// and newer files kept aside, and durability of Save() against a writer killed at random moments.
#include <gtest/gtest.h>
#include <signal.h>    // kill
#include <stdlib.h>    // mkdtemp, setenv
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, pipe, _exit

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

// Readable failure messages; gtest finds this by argument-dependent lookup.
namespace eng {
// Anything other than File and Backup prints as "Defaults", so a further enumerator needs its own
// branch here or failure messages will mislabel it.
void PrintTo(PrefsSource source, std::ostream* out) {
  *out << (source == PrefsSource::File ? "File" : source == PrefsSource::Backup ? "Backup" : "Defaults");
}
}  // namespace eng

namespace {

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::LogLevel;
using eng::Prefs;
using eng::PrefsSource;

// Binary mode keeps the bytes exactly as stored, which the byte-for-byte comparisons below depend
// on. A file that cannot be opened gives an empty string, the same result as an empty file.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so a store opened
// afterwards sees all the bytes.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Lets floats be compared by bit pattern: with == a NaN never equals itself, and -0.0f equals
// 0.0f, so a lost sign would go unnoticed.
uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

// True when one line at warning level or above contains every fragment.
bool LoggedProblem(const LogCapture& capture, std::initializer_list<std::string> fragments) {
  // The fragments must share a line: a file name in one message and the reason in another do not
  // count as a match.
  for (const auto& line : capture.Lines()) {
    // Relies on LogLevel being declared in order of rising severity.
    if (line.level < LogLevel::Warning) continue;
    if (std::all_of(fragments.begin(), fragments.end(),
                    [&](const std::string& f) { return line.text.find(f) != std::string::npos; }))
      return true;
  }
  return false;
}

// Gives each test its own empty directory, so no saves, backups or locks carry over from one test
// to the next.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
    // afterwards the string holds the name of the directory it created.
    std::string pattern = (fs::temp_directory_path() / "skorva-prefs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing and failing a test that
    // otherwise passed.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  fs::path MainFile() const { return dir / "prefs.json"; }
  fs::path BackupFile() const { return dir / "prefs.json.bak"; }

  // Everything in the directory that is not one of the store's own working files.
  std::vector<fs::path> KeptAside() const {
    // Works by exclusion: any name but the three below counts, so a new working file of the store
    // has to join that list or the tests that expect an exact count will fail.
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(dir)) {
      std::string name = item.path().filename().string();
      if (name != "prefs.json" && name != "prefs.json.bak" && name != "prefs.json.tmp")
        found.push_back(item.path());
    }
    // Directory iteration has no fixed order. Sorting lets tests index the result and compare two
    // listings taken at different times.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir;
};

TEST_F(PrefsTest, TypedValuesSurviveARestart) {
  // Covers both ends of the int range, plus 0 and -1, which a store could easily confuse with
  // "absent" or an error marker.
  const std::vector<std::pair<std::string, int>> ints = {{"PlayerCoins", 1000},
                                                         {"Zero", 0},
                                                         {"Negative", -1},
                                                         {"Max", std::numeric_limits<int>::max()},
                                                         {"Min", std::numeric_limits<int>::min()}};
  // Picks values that a text format tends to lose: 0.1f and 1/3 need enough digits to round-trip,
  // and JSON numbers have no spelling for infinity or NaN.
  const std::vector<std::pair<std::string, float>> floats = {
      {"PlayerSpeed", 2.0f},
      {"Tenth", 0.1f},
      {"Third", 1.0f / 3.0f},
      {"NegativeZero", -0.0f},
      {"Tiny", std::numeric_limits<float>::denorm_min()},
      {"Largest", std::numeric_limits<float>::max()},
      {"Lowest", std::numeric_limits<float>::lowest()},
      {"Infinity", std::numeric_limits<float>::infinity()},
      {"MinusInfinity", -std::numeric_limits<float>::infinity()},
      {"NotANumber", std::numeric_limits<float>::quiet_NaN()}};
  // The strings with an embedded NUL are built with an explicit length (7 and 3), because
  // construction from a bare literal would stop at the first NUL.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"X_CooldownEnd", "2024-05-01T12:00:00Z"},
      {"Empty", ""},
      {"Escapes", "quote \" backslash \\ newline \n tab \t"},
      {"Unicode", "Skål ✓ 日本"},
      {std::string("Nul\0Key", 7), std::string("a\0b", 3)},
      {"Long", std::string(100000, 'z')}};

  {
    // The inner block destroys this store before the next one opens, so the later checks can only
    // be met from what reached the disk.
    Prefs prefs(dir);
    EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::Defaults);
    EXPECT_TRUE(prefs.Save()) << "saving an empty store succeeds";
    for (const auto& [key, value] : ints) prefs.SetInt(key, value);
    for (const auto& [key, value] : floats) prefs.SetFloat(key, value);
    for (const auto& [key, value] : texts) prefs.SetString(key, value);
    // Case matters, and a later write of another type replaces the value.
    prefs.SetInt("playercoins", 7);
    // After the second write the key must hold only the float: the reopened store returns 4.5 for
    // it as a float and the default as a string.
    prefs.SetString("Retyped", "first a text");
    prefs.SetFloat("Retyped", 4.5f);
    EXPECT_EQ(prefs.GetInt("PlayerCoins", 0), 1000) << "writes are visible before any save";
    ASSERT_TRUE(prefs.Save());
    EXPECT_TRUE(prefs.Save()) << "a save with nothing changed still succeeds";
  }

  Prefs reopened(dir);
  EXPECT_EQ(reopened.LoadedFrom(), PrefsSource::File);
  // The defaults passed here, 42 and "default", occur nowhere in the tables above, so a key that
  // was lost cannot pass by accident.
  for (const auto& [key, value] : ints) EXPECT_EQ(reopened.GetInt(key, 42), value) << key;
  // Compares bits, so -0.0f must keep its sign and the NaN must come back with the same pattern.
  for (const auto& [key, value] : floats) EXPECT_EQ(Bits(reopened.GetFloat(key, 42.0f)), Bits(value)) << key;
  for (const auto& [key, value] : texts) EXPECT_EQ(reopened.GetString(key, "default"), value) << key;
  EXPECT_EQ(reopened.GetInt("playercoins", 0), 7);
  EXPECT_FALSE(reopened.HasKey("PLAYERCOINS"));
  EXPECT_EQ(reopened.GetFloat("Retyped", 0.0f), 4.5f);
  EXPECT_EQ(reopened.GetString("Retyped", "default"), "default");
}

TEST_F(PrefsTest, AbsentKeysAndOtherTypesGiveTheDefault) {
  {
    Prefs prefs(dir);
    prefs.SetInt("Coins", 5);
    prefs.SetFloat("Speed", 1.5f);
    prefs.SetString("Name", "Ada");
    ASSERT_TRUE(prefs.Save());
  }
  // Same answers from a store that holds unsaved writes and from one that only read the file.
  auto check = [](const Prefs& prefs) {
    EXPECT_FALSE(prefs.HasKey("Missing"));
    EXPECT_EQ(prefs.GetInt("Missing", -3), -3);
    EXPECT_EQ(prefs.GetFloat("Missing", 0.25f), 0.25f);
    EXPECT_EQ(prefs.GetString("Missing", "none"), "none");
    EXPECT_TRUE(prefs.HasKey("Coins"));
    EXPECT_TRUE(prefs.HasKey("Speed"));
    EXPECT_TRUE(prefs.HasKey("Name"));
    // Types are not converted on reading: "Coins" holds the int 5, yet a float read returns -1.0f
    // and not 5.0f.
    EXPECT_EQ(prefs.GetFloat("Coins", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetString("Coins", "d"), "d");
    EXPECT_EQ(prefs.GetInt("Speed", -1), -1);
    EXPECT_EQ(prefs.GetString("Speed", "d"), "d");
    EXPECT_EQ(prefs.GetInt("Name", -1), -1);
    EXPECT_EQ(prefs.GetFloat("Name", -1.0f), -1.0f);
  };
  // Stays alive through both checks below, with "Unsaved" pending only in its memory.
  Prefs writer(dir);
  writer.SetInt("Unsaved", 1);
  {
    SCOPED_TRACE("writer");
    check(writer);
  }
  {
    SCOPED_TRACE("reader");
    // The temporary opens the directory while the writer still holds it, so it answers from the
    // saved file alone.
    check(Prefs(dir));
  }
  EXPECT_TRUE(writer.HasKey("Unsaved"));
}

TEST_F(PrefsTest, InvalidUtf8IsReplacedSoTheFileStaysValid) {
  {
    LogCapture capture;
    Prefs prefs(dir);
    prefs.SetString("Name", "bad \xff byte");
    prefs.SetInt("Key\xc0", 3);  // an overlong lead byte
    // The three bytes are U+FFFD, the replacement character. The value is already cleaned when it
    // is set, since this read comes before any save.
    EXPECT_EQ(prefs.GetString("Name", ""), "bad \xEF\xBF\xBD byte");
    // One warning for the bad value and one for the bad key.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2u);
    ASSERT_TRUE(prefs.Save());
  }
  Prefs reopened(dir);
  EXPECT_EQ(reopened.LoadedFrom(), PrefsSource::File);
  EXPECT_EQ(reopened.GetString("Name", ""), "bad \xEF\xBF\xBD byte");
  // The lookup passes the raw bad byte, although the file can only contain the replaced key.
  EXPECT_EQ(reopened.GetInt("Key\xc0", 0), 3) << "reads use the same replacement as writes";
}

TEST_F(PrefsTest, FailedSaveKeepsValuesAndTheNextSaveRetries) {
  const fs::path dataDir = dir / "data";
  // A regular file in the directory's place makes every save fail, even for root, which a test
  // based on permissions could not guarantee.
  WriteBytes(dataDir, "a file where the data directory should be");
  Prefs prefs(dataDir);
  prefs.SetInt("Coins", 77);
  {
    // A save that keeps failing (one per coin tick) reports once, not once per try.
    LogCapture capture;
    // Changes the value before each try, so no call can succeed merely because nothing is pending.
    for (int tick = 0; tick < 5; ++tick) {
      prefs.SetInt("Coins", 77 + tick);
      EXPECT_FALSE(prefs.Save());
      EXPECT_TRUE(prefs.LastSaveFailed());
    }
    EXPECT_TRUE(LoggedProblem(capture, {"prefs.json", dataDir.string()}));
    // Five failed saves, one error line: a repeat of the failure stays silent until a save has
    // succeeded.
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0u);
  }
  // The last tick set 77 + 4 = 81, and failed saves must leave the value in memory alone.
  EXPECT_EQ(prefs.GetInt("Coins", 0), 81);

  // Clears the obstacle, after which the store has to create the directory itself. No value is set
  // before the next save, so only changes still pending from before can reach the disk.
  fs::remove(dataDir);
  {
    LogCapture capture;
    EXPECT_TRUE(prefs.Save()) << "the failed save must not have cleared the pending changes";
    EXPECT_FALSE(prefs.LastSaveFailed());
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "saving to " + (dataDir / "prefs.json").string() + " works again"));
    capture.Clear();
    prefs.SetInt("Coins", 82);
    EXPECT_TRUE(prefs.Save());
    EXPECT_FALSE(capture.Contains("works again")) << "said once, when it recovered";
  }
  EXPECT_EQ(Prefs(dataDir).GetInt("Coins", 0), 82);
}

TEST_F(PrefsTest, EachSaveKeepsThePreviousOneAsBackup) {
  {
    Prefs prefs(dir);
    // Two saves are needed to get a backup: the first puts 100 in the main file, the second moves
    // that to the backup and writes 200 as the new main file.
    prefs.SetInt("Coins", 100);
    ASSERT_TRUE(prefs.Save());
    prefs.SetInt("Coins", 200);
    ASSERT_TRUE(prefs.Save());
  }
  // The state a crash between the backup rename and the final rename leaves behind.
  fs::remove(MainFile());
  LogCapture capture;
  Prefs prefs(dir);
  EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::Backup);
  EXPECT_EQ(prefs.GetInt("Coins", 0), 100);
  // A missing main file next to a good backup is an expected state, not damage, so loading it logs
  // no problem and keeps nothing aside.
  EXPECT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 0u);
  EXPECT_TRUE(KeptAside().empty());

  // Save() cannot skip its work just because no value changed: after a load from the backup there
  // is no main file yet.
  ASSERT_TRUE(prefs.Save()) << "restores the main file even with no change";
  EXPECT_EQ(Prefs(dir).LoadedFrom(), PrefsSource::File);
  EXPECT_EQ(Prefs(dir).GetInt("Coins", 0), 100);
}

// One entry that does not decode makes the whole file damaged: it is kept aside as it was, the
// backup (the save before) is loaded, and no later save rotates that backup away.
TEST_F(PrefsTest, AnEntryThatDoesNotDecodeDamagesTheFileAndTheBackupIsKept) {
  // One undecodable entry: the key it is inserted under, which the log must name, and its raw JSON
  // value.
  struct Case {
    const char* key;
    const char* entry;
  };
  // Wrong JSON types, values beyond the type's range (3000000000 is above the int maximum
  // 2147483647, 1e300 above the largest float), and entries with an unknown type, two types or
  // none.
  const Case cases[] = {
      {"IntAsText", R"({"int": "7"})"},
      {"IntWithFraction", R"({"int": 1.5})"},
      {"IntTooBig", R"({"int": 3000000000})"},
      {"IntTooSmall", R"({"int": -3000000000})"},
      {"FloatAsText", R"({"float": "fast"})"},
      {"FloatAsBool", R"({"float": true})"},
      {"FloatOutOfRange", R"({"float": 1e300})"},
      {"TextAsNumber", R"({"text": 5})"},
      {"UnknownType", R"({"bool": true})"},
      {"NotAnObject", "7"},
      {"TwoTypes", R"({"int": 1, "text": "a"})"},
      {"NoType", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // All cases share the fixture's directory, so each starts by removing what the previous one
    // left. Otherwise the count of one kept-aside file below would grow with every case.
    for (const fs::path& file : KeptAside()) fs::remove_all(file);
    fs::remove(MainFile());
    fs::remove(BackupFile());
    {
      Prefs prefs(dir);
      prefs.SetInt("Coins", 100);
      ASSERT_TRUE(prefs.Save());
      prefs.SetInt("Coins", 200);
      ASSERT_TRUE(prefs.Save());
    }
    // Holds Coins = 100, the save before the last. The exact bytes are kept to show later that the
    // backup was not rewritten.
    const std::string goodBackup = ReadBytes(BackupFile());
    std::string damaged = ReadBytes(MainFile());
    // The searched text is 12 characters long, so adding 12 lands just after the opening brace.
    // The new entry ends in a comma because "Coins" follows it. This depends on the exact spacing
    // the store writes; a change to its formatting must be matched here.
    damaged.insert(damaged.find("\"entries\": {") + 12, "\n    \"" + std::string(c.key) + "\": " + c.entry + ",");
    WriteBytes(MainFile(), damaged);

    LogCapture capture;
    Prefs prefs(dir);
    EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::Backup);
    EXPECT_EQ(prefs.GetInt("Coins", 0), 100);
    const std::vector<fs::path> aside = KeptAside();
    // Fatal on a mismatch, because the lines below index aside[0].
    ASSERT_EQ(aside.size(), 1u);
    // rfind with position 0 can only match at the start, so a result of 0 means the name begins
    // with this prefix.
    EXPECT_EQ(aside[0].filename().string().rfind("prefs.json.corrupt-", 0), 0u);
    EXPECT_EQ(ReadBytes(aside[0]), damaged);
    EXPECT_TRUE(LoggedProblem(capture, {std::string("\"") + c.key + "\"", "does not decode"}));

    prefs.SetInt("Coins", 150);
    ASSERT_TRUE(prefs.Save());
    // Rotating here would replace the only good older save, so the backup must still match byte
    // for byte.
    EXPECT_EQ(ReadBytes(BackupFile()), goodBackup) << "the first save after a damaged load rotates nothing";
    prefs.SetInt("Coins", 160);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(Prefs(dir).GetInt("Coins", 0), 160);
    EXPECT_EQ(ReadBytes(aside[0]), damaged);
  }
}

// With no undamaged save left, what still decodes is kept rather than starting over.
TEST_F(PrefsTest, ADamagedFileWithoutABackupKeepsTheEntriesThatDecode) {
  // Three entries decode and "Broken" does not, as it holds text where an int belongs. With no
  // backup file present, there is nothing older to fall back to.
  WriteBytes(MainFile(), R"({"format": 1, "entries": {
    "Coins": {"int": 4200}, "Speed": {"float": 3.5}, "Name": {"text": "Ada"}, "Broken": {"int": "x"}}})");
  LogCapture capture;
  Prefs prefs(dir);
  // Reports File even though the file was damaged, because the values did come from it.
  EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::File);
  EXPECT_EQ(prefs.GetInt("Coins", 0), 4200);
  EXPECT_EQ(prefs.GetFloat("Speed", 0), 3.5f);
  EXPECT_EQ(prefs.GetString("Name", ""), "Ada");
  EXPECT_FALSE(prefs.HasKey("Broken"));
  EXPECT_EQ(KeptAside().size(), 1u);
  EXPECT_TRUE(LoggedProblem(capture, {"no undamaged save", "kept the 3 entries"}));
  ASSERT_TRUE(prefs.Save()) << "the store saves a main file again at once";
  EXPECT_EQ(Prefs(dir).GetInt("Coins", 0), 4200);
}

// A read of a key that holds another type, or a float outside the reader's range, gives the
// default with one warning per key that names it, however often it is read.
TEST_F(PrefsTest, OtherTypesAndValuesOutOfRangeGiveTheDefaultWithOneWarningPerKey) {
  {
    Prefs prefs(dir);
    prefs.SetFloat("Inf", std::numeric_limits<float>::infinity());
    prefs.SetFloat("MinusInf", -std::numeric_limits<float>::infinity());
    prefs.SetFloat("NaN", std::numeric_limits<float>::quiet_NaN());
    // Finite, and below the largest float of about 3.4e38, so it is refused by the reader's range
    // alone and not for being infinite.
    prefs.SetFloat("Huge", 3e38f);
    prefs.SetFloat("Negative", -1.0f);
    prefs.SetFloat("Fine", 5.0f);
    prefs.SetInt("AnInt", 3);
    prefs.SetInt("IntMax", std::numeric_limits<int>::max());
    prefs.SetInt("IntNegative", -1);
    ASSERT_TRUE(prefs.Save());
  }
  LogCapture capture;
  Prefs prefs(dir);
  // Floats and ints alike: each read of a refused key gives the default, the first one warns.
  for (const char* key : {"Inf", "MinusInf", "NaN", "Huge", "Negative", "IntMax", "IntNegative"}) {
    SCOPED_TRACE(key);
    capture.Clear();
    // The key's prefix picks the getter: "IntMax" and "IntNegative" are read as ints, while "Inf"
    // does not match and is read as a float.
    const bool isInt = std::string_view(key).starts_with("Int");
    // Reads twice, so the count of one below shows that the second refusal is silent.
    for (int read = 0; read < 2; ++read)
      EXPECT_TRUE(isInt ? prefs.GetInt(key, 7, 0, 100) == 7 : prefs.GetFloat(key, 2.0f, 0.0f, 100.0f) == 2.0f);
    ASSERT_EQ(capture.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, std::string("Prefs: \"") + key + "\" holds a value outside 0..100"));
  }
  capture.Clear();
  // An int within range gives its value without a warning, so the first complaint about "AnInt" is
  // still to come further down.
  EXPECT_EQ(prefs.GetInt("AnInt", 7, 0, 100), 3);
  // The stored 5.0f would fit 0..100 as a whole number, but a float is never handed out as an int,
  // so the default 7 comes back.
  EXPECT_EQ(prefs.GetInt("Fine", 7, 0, 100), 7);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1u) << "a float where an int belongs, whichever read finds it";
  capture.Clear();
  EXPECT_EQ(prefs.GetFloat("Fine", 2.0f, 0.0f, 100.0f), 5.0f);
  EXPECT_EQ(prefs.GetFloat("Missing", 2.0f, 0.0f, 100.0f), 2.0f);
  EXPECT_EQ(prefs.GetFloat("AnInt", 2.0f, 0.0f, 100.0f), 2.0f);
  EXPECT_EQ(prefs.GetFloat("AnInt", 2.0f), 2.0f);
  EXPECT_EQ(prefs.GetString("AnInt", "d"), "d");
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1u) << "one warning for the mistyped key, none for the others";
  // The three mistyped reads of "AnInt" share one warning, worded by the first of them, the float
  // read. The later string read adds no line of its own.
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Prefs: \"AnInt\" holds an int, not a float; using the default"));
}

// The store locks its directory: a second store there (another game) reads the saves but never
// writes or moves anything, and says so once when it would have saved.
TEST_F(PrefsTest, ASecondStoreOnTheDirectoryReadsButNeverWrites) {
  // An optional allows the store to be destroyed in the middle of the test, which is how the
  // lock's release is checked further down.
  std::optional<Prefs> holder(std::in_place, dir);
  Prefs& first = *holder;
  first.SetInt("Coins", 10);
  ASSERT_TRUE(first.Save());
  const std::string saved = ReadBytes(MainFile());
  {
    LogCapture capture;
    Prefs second(dir);
    EXPECT_TRUE(second.ReadOnly());
    EXPECT_EQ(second.GetInt("Coins", 0), 10);
    second.SetInt("Coins", 99);
    // Saves twice to show that the refusal is returned each time but logged only once, and as a
    // warning rather than an error.
    EXPECT_FALSE(second.Save());
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(ReadBytes(MainFile()), saved);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "another game is using " + dir.string()));
    EXPECT_EQ(capture.Count(LogLevel::Error), 0u);
  }
  // The second store is gone by now. Its destruction must not release the lock or hinder the first
  // store's saves.
  EXPECT_FALSE(first.ReadOnly());
  first.SetInt("Coins", 11);
  EXPECT_TRUE(first.Save());
  holder.reset();  // the lock goes with its store
  Prefs next(dir);
  EXPECT_FALSE(next.ReadOnly());
  EXPECT_EQ(next.GetInt("Coins", 0), 11);
}

// A damaged or foreign main file, with or without a good backup next to it.
struct DamageCase {
  // Also becomes part of the generated test name, so it must be unique and use only letters,
  // digits or underscores.
  const char* name;
  // Takes the bytes of a good main file and returns what to put in its place. A plain function
  // pointer is enough because the lambdas below capture nothing.
  std::string (*damage)(const std::string& goodFile);
  const char* asideTag;  // expected start of the kept-aside file's suffix
};

const DamageCase kDamageCases[] = {
    {"Garbage", [](const std::string&) { return std::string("not json \x01\x02\xff at all"); }, "corrupt"},
    {"Truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }, "corrupt"},
    {"Empty", [](const std::string&) { return std::string(); }, "corrupt"},
    {"TrailingBytes", [](const std::string& good) { return good + "}"; }, "corrupt"},
    {"TopLevelArray", [](const std::string&) { return std::string("[1, 2, 3]"); }, "corrupt"},
    {"NoFormat", [](const std::string&) { return std::string(R"({"entries": {}})"); }, "corrupt"},
    {"FormatAsText", [](const std::string&) { return std::string(R"({"format": "1", "entries": {}})"); },
     "corrupt"},
    {"FormatZero", [](const std::string&) { return std::string(R"({"format": 0, "entries": {}})"); },
     "corrupt"},
    {"EntriesNotObject", [](const std::string&) { return std::string(R"({"format": 1, "entries": []})"); },
     "corrupt"},
    {"NewerFormat",
     [](const std::string&) {
       // Well-formed but from a later format. Its 999 must never show up: the test expects 100
       // from the backup, or no key at all. The file is tagged "newer" instead of "corrupt".
       return std::string(R"({"format": 2, "entries": {"Coins": {"int": 999}}, "extra": {}})");
     },
     "newer"},
};

// Shows the case's name in failure messages instead of a raw byte dump of the struct.
void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

// The bool says whether the backup file stays in place next to the damaged main file.
class PrefsDamageTest : public PrefsTest,
                        public ::testing::WithParamInterface<std::tuple<DamageCase, bool>> {};

TEST_P(PrefsDamageTest, DamagedFileIsKeptAsideAndTheStoreFallsBack) {
  const auto& [damageCase, withBackup] = GetParam();
  {
    Prefs prefs(dir);
    prefs.SetInt("Coins", 100);
    prefs.SetString("Name", "first");
    ASSERT_TRUE(prefs.Save());
    prefs.SetInt("Coins", 200);
    ASSERT_TRUE(prefs.Save());
  }
  // Derived from the file just saved, so cases such as "Truncated" follow the store's real output.
  // At this point the main file holds 200 and the backup 100.
  const std::string damaged = damageCase.damage(ReadBytes(MainFile()));
  WriteBytes(MainFile(), damaged);
  if (!withBackup) fs::remove(BackupFile());

  LogCapture capture;
  Prefs prefs(dir);
  std::vector<fs::path> aside = KeptAside();
  ASSERT_EQ(aside.size(), 1u);
  const std::string asideName = aside[0].filename().string();
  EXPECT_EQ(asideName.rfind(std::string("prefs.json.") + damageCase.asideTag + "-", 0), 0u) << asideName;
  EXPECT_EQ(ReadBytes(aside[0]), damaged);
  // One message has to name both the damaged file and the name it was kept under, so a user can
  // find it.
  EXPECT_TRUE(LoggedProblem(capture, {MainFile().string(), asideName}));
  if (withBackup) {
    EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::Backup);
    EXPECT_EQ(prefs.GetInt("Coins", 0), 100);
    EXPECT_EQ(prefs.GetString("Name", ""), "first");
  } else {
    EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::Defaults);
    EXPECT_FALSE(prefs.HasKey("Coins"));
  }

  prefs.SetInt("Coins", 300);
  ASSERT_TRUE(prefs.Save());
  // The second save has no changes. Both must leave the kept-aside listing and its bytes as they
  // were.
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(KeptAside(), aside);
  EXPECT_EQ(ReadBytes(aside[0]), damaged) << "saving must not touch the kept-aside file";
  capture.Clear();
  Prefs reopened(dir);
  EXPECT_EQ(reopened.LoadedFrom(), PrefsSource::File);
  EXPECT_EQ(reopened.GetInt("Coins", 0), 300);
  // A load after recovery must be quiet: the damage was reported once and left nothing behind that
  // a later start would report again.
  EXPECT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 0u);
}

// Combines every case with both backup states: 10 cases give 20 tests, with names such as
// GarbageWithBackup and GarbageNoBackup.
INSTANTIATE_TEST_SUITE_P(Cases, PrefsDamageTest,
                         ::testing::Combine(::testing::ValuesIn(kDamageCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WithBackup" : "NoBackup");
                         });

TEST_F(PrefsTest, DamagedMainAndBackupAreBothKeptAside) {
  WriteBytes(MainFile(), "{\"format\": 1, \"entr");
  // The explicit length is needed, since a literal that starts with NUL would otherwise produce an
  // empty string.
  WriteBytes(BackupFile(), std::string("\0\0\0", 3));
  LogCapture capture;
  Prefs prefs(dir);
  EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::Defaults);
  std::vector<fs::path> aside = KeptAside();
  ASSERT_EQ(aside.size(), 2u);
  // The sorted listing puts the backup's copy first, because "prefs.json.b" comes before
  // "prefs.json.c".
  EXPECT_EQ(aside[0].filename().string().rfind("prefs.json.bak.corrupt-", 0), 0u);
  EXPECT_EQ(aside[1].filename().string().rfind("prefs.json.corrupt-", 0), 0u);
  EXPECT_TRUE(LoggedProblem(capture, {MainFile().string(), "corrupt"}));
  EXPECT_TRUE(LoggedProblem(capture, {BackupFile().string(), "corrupt"}));
}

TEST_F(PrefsTest, UnreadableMainIsKeptAside) {
  // A directory in the file's place cannot be read, even by root.
  fs::create_directory(MainFile());
  // With a file inside, the directory cannot be dropped by a plain remove, and its content shows
  // later that it was kept whole.
  WriteBytes(MainFile() / "inside", "x");
  LogCapture capture;
  Prefs prefs(dir);
  EXPECT_EQ(prefs.LoadedFrom(), PrefsSource::Defaults);
  std::vector<fs::path> aside = KeptAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(LoggedProblem(capture, {MainFile().string(), "unreadable", aside[0].filename().string()}));
  prefs.SetInt("Coins", 1);
  // The save can only succeed if the directory was moved away from the main file's path.
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(ReadBytes(aside[0] / "inside"), "x");
}

TEST_F(PrefsTest, KeepingAsideNeverReplacesAnEarlierCopy) {
  // Several damaged files within the same second need distinct names.
  std::vector<std::string> damaged = {"first {", "second {", "third {"};
  LogCapture capture;
  for (const auto& bytes : damaged) {
    WriteBytes(MainFile(), bytes);
    Prefs prefs(dir);
  }
  // Each damaged file is reported once, by the store that found it.
  EXPECT_EQ(capture.Count(LogLevel::Warning), damaged.size());
  std::vector<std::string> kept;
  for (const auto& file : KeptAside()) kept.push_back(ReadBytes(file));
  // The kept names need not sort in the order the files were written, so both sides are sorted and
  // compared by content alone.
  std::sort(kept.begin(), kept.end());
  std::sort(damaged.begin(), damaged.end());
  EXPECT_EQ(kept, damaged);
}

TEST(PrefsDataDirTest, FollowsTheEnvironment) {
  struct Case {
    // An empty optional means the variable is unset, while "" means set but empty. The cases
    // expect both to be passed over.
    std::optional<std::string> skorva, xdg, home;
    fs::path expected;
  };
  // Expected precedence: the store's own variable as it stands, then XDG_DATA_HOME plus "skorva",
  // then the default below HOME. A relative XDG path is ignored like a missing one.
  const Case cases[] = {
      {.skorva = "/data/skorva-own", .xdg = "/xdg", .home = "/home/u", .expected = "/data/skorva-own"},
      {.skorva = std::nullopt, .xdg = "/xdg", .home = "/home/u", .expected = "/xdg/skorva"},
      {.skorva = "", .xdg = "/xdg", .home = "/home/u", .expected = "/xdg/skorva"},
      {.skorva = std::nullopt,
       .xdg = std::nullopt,
       .home = "/home/u",
       .expected = "/home/u/.local/share/skorva"},
      {.skorva = std::nullopt, .xdg = "", .home = "/home/u", .expected = "/home/u/.local/share/skorva"},
      {.skorva = std::nullopt,
       .xdg = "relative/xdg",
       .home = "/home/u",
       .expected = "/home/u/.local/share/skorva"},
  };
  // The order must match the braces passed to apply(), which pairs names and values by index.
  const char* names[] = {"SKORVA_DATA_DIR", "XDG_DATA_HOME", "HOME"};
  // Copies the values, because pointers from getenv may not survive the setenv calls below.
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i)
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  auto apply = [&](const std::optional<std::string>(&values)[3]) {
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        ::setenv(names[i], values[i]->c_str(), 1);
      else
        ::unsetenv(names[i]);
    }
  };
  // Checks with EXPECT, not ASSERT, so a failing case still reaches the restore after the loop.
  // The environment belongs to the whole process, and later tests would see what was left in it.
  for (const auto& c : cases) {
    apply({c.skorva, c.xdg, c.home});
    EXPECT_EQ(Prefs::DefaultDataDir(), c.expected) << "SKORVA_DATA_DIR=" << c.skorva.value_or("<unset>")
                                                   << " XDG_DATA_HOME=" << c.xdg.value_or("<unset>");
  }
  apply(saved);
}

// The writer child: reports the counter it found on disk, then saves in a tight loop, reporting each
// completed save. It never returns into the test framework.
[[noreturn]] void RunWriter(const fs::path& dir, int reportFd) {
  // Keeps messages below error level from the many child processes out of the test output.
  eng::Log::SetLevel(LogLevel::Error);
  Prefs prefs(dir);
  int counter = prefs.GetInt("Counter", 0);
  // Tells the parent that the store is open and which state it read. A write this small to a pipe
  // is atomic, so the parent never receives half an int. _exit skips the exit handlers inherited
  // from the parent; code 3 means reporting failed, code 2 a failed save.
  if (::write(reportFd, &counter, sizeof counter) != sizeof counter) ::_exit(3);
  for (;;) {
    ++counter;
    prefs.SetInt("Counter", counter);
    // The other values all follow from the counter, so a mix of two saves is detectable. For
    // counter 5: Half is 2.5, Mirror is -6 and Tag is "xxxxx5".
    prefs.SetFloat("Half", static_cast<float>(counter) * 0.5f);
    prefs.SetInt("Mirror", ~counter);
    // A varying length makes a torn or truncated file show up as a parse error.
    prefs.SetString("Tag", std::string(static_cast<size_t>(counter % 97), 'x') + std::to_string(counter));
    // The report must come after Save() returned true: a number in the pipe then stands for a
    // completed save. A kill between the two steps leaves one save that was never reported.
    if (!prefs.Save()) ::_exit(2);
    if (::write(reportFd, &counter, sizeof counter) != sizeof counter) ::_exit(3);
  }
}

TEST_F(PrefsTest, SaveLoopSurvivesSigkillAtRandomPoints) {
  constexpr int kKills = 250;
  // A new seed each run varies the kill points, and the trace prints it with any failure so the
  // delays can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Counted from the writer's first message, so slow process start (sanitizers, a busy machine) does
  // not eat the window; spans the first save and a few after it.
  // On a loaded machine saves take longer: widen the window while too few rounds see a save.
  int maxDelayMicros = 4000;

  int durable = 0;  // the counter some earlier round found on disk
  // Counts rounds in which the writer reported at least one completed save, which both steers the
  // delay and guards the test's worth at the end.
  int roundsWithSave = 0;
  int roundsFromBackup = 0;
  for (int round = 0; round < kKills; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes its copy of the read end, so once the parent is gone its next write raises
    // SIGPIPE and ends it instead of leaving it to loop forever.
    if (child == 0) {
      ::close(fds[0]);
      RunWriter(dir, fds[1]);
    }
    ::close(fds[1]);
    // The read blocks until the writer has opened its store. If the writer dies first, it returns
    // 0 bytes and the assertion fails.
    int started = -1;
    ASSERT_EQ(::read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started))
        << "round " << round << ": the writer died before starting";
    ASSERT_EQ(started, durable) << "round " << round << ": the writer read another state than the check";
    // After 20 rounds, doubles the window whenever fewer than a third of the rounds saw a save: at
    // round 30 with 9 such rounds, 27 < 30 doubles it. Starting from 4000, four doublings reach
    // the limit of 64000.
    if (round >= 20 && roundsWithSave * 3 < round && maxDelayMicros < 64000) maxDelayMicros *= 2;
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayMicros)(random)));
    // Also succeeds for a child that has already exited but was not yet waited for, so a writer
    // that stopped by itself is caught by the status check below, not here.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting comes before the store is opened: only once the child is gone are its writes over
    // and its lock on the directory released.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    int lastReported = -1;
    // Drains the pipe and keeps the last number, which is the highest. The loop ends because the
    // child is dead and the parent closed its own write end; with that still open, the read would
    // block forever.
    int value = 0;
    while (::read(fds[0], &value, sizeof value) == sizeof value) lastReported = value;
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "round " << round << ": the writer stopped by itself, status " << status;

    LogCapture capture;
    // Lives only until the end of the round, so the directory is unlocked again before the next
    // writer is forked.
    Prefs prefs(dir);
    const int counter = prefs.GetInt("Counter", 0);
    // The newest save known to be complete. With durable 12 and reports 13 and 14 it is 14, so the
    // disk may hold 14 or 15. Without a report, lastReported is -1 and durable decides.
    const int floor = std::max(durable, lastReported);
    // At most the one save that finished after its last report may be there in addition.
    ASSERT_GE(counter, floor) << "round " << round << ": a completed save was lost";
    ASSERT_LE(counter, floor + 1) << "round " << round;
    // A kill at any point must leave a state the store loads without complaint, so a single
    // warning already fails the round.
    ASSERT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 0u)
        << "round " << round << ": " << (capture.Lines().empty() ? "" : capture.Lines().back().text);
    // Zero means no save has completed in any round so far, so the other keys do not exist yet.
    if (counter > 0) {
      // Every key comes from the same save.
      ASSERT_EQ(prefs.GetFloat("Half", -1.0f), static_cast<float>(counter) * 0.5f) << "round " << round;
      ASSERT_EQ(prefs.GetInt("Mirror", 0), ~counter) << "round " << round;
      ASSERT_EQ(prefs.GetString("Tag", ""),
                std::string(static_cast<size_t>(counter % 97), 'x') + std::to_string(counter));
    }
    if (lastReported >= 0) ++roundsWithSave;
    if (prefs.LoadedFrom() == PrefsSource::Backup) ++roundsFromBackup;
    // Takes the value found on disk rather than the floor, because a save that was finished but
    // never reported counts from now on and the next writer starts from it.
    durable = counter;
  }
  // No kill in any round may have left a file that the store judged damaged and kept aside.
  EXPECT_TRUE(KeptAside().empty());
  // Guards against a test that only ever kills the child before its first save.
  EXPECT_GT(roundsWithSave, kKills / 4);
  // These numbers go into the test report only. How often the backup was needed depends on timing,
  // so it is recorded and not asserted.
  RecordProperty("FinalCounter", durable);
  RecordProperty("RoundsWithSave", roundsWithSave);
  RecordProperty("RoundsFromBackup", roundsFromBackup);
}

}  // namespace
