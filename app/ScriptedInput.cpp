// ScriptedInput: reading and checking the script file. See ScriptedInput.h.
#include "app/ScriptedInput.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

#include "engine/core/OutsideData.h"

namespace app {
namespace {

// Splits one line into fields: spaces separate, double quotes group, `#` outside quotes
// ends the line. False on an unterminated quote.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
  // ParseScript passes the same vector for each line, so the previous line's fields must go first.
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // The field is what lies between the quotes and may be empty: a pair of quotes with nothing
      // inside still yields a field. There is no escape character, so a name cannot contain a
      // double quote.
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        error = "unterminated quoted name";
        return false;
      }
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // A bare field also ends at a quote or `#`, without a space before it: `quit#end` yields
      // just `quit`, and `a"b c"` yields the two fields `a` and `b c`.
      size_t end = line.find_first_of(" \t\r\"#", i);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// The whole text must be one finite number: "1.5s", "+1" and an empty field fail, and so do "inf"
// and "nan", which from_chars by itself would accept.
bool ParseFloat(const std::string& text, float& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// The comma expressions assign `down` and then yield true, so the result says whether the word was
// recognised, not whether it means pressed. Another word, or other letter case, leaves `down` as
// it was.
bool ParseUpDown(const std::string& text, bool& down) {
  if (text == "down") return down = true, true;
  if (text == "up") return down = false, true;
  return false;
}

// `arguments` counts the fields after the time and the verb. ParseEvent demands exactly that
// number before it indexes them.
struct VerbInfo {
  const char* name;
  ScriptVerb verb;
  size_t arguments;
  const char* usage;
};

// Each count must match what the verb's case in ParseEvent reads: warp declares 4 and reads f[2]
// to f[5]. Too small a count here would let that case index past the end of the fields.
constexpr VerbInfo kVerbs[] = {
    {"axis", ScriptVerb::Axis, 2, "axis \"<name>\" <value>"},
    {"button", ScriptVerb::Button, 2, "button \"<name>\" down|up"},
    {"key", ScriptVerb::Key, 2, "key <key> down|up"},
    {"click", ScriptVerb::Click, 1, "click <object path>"},
    {"tap", ScriptVerb::Tap, 2, "tap <x> <y>"},
    {"warp", ScriptVerb::Warp, 4, "warp <object path> <x> <y> <z>"},
    {"snapshot", ScriptVerb::Snapshot, 1, "snapshot <file>"},
    {"screenshot", ScriptVerb::Screenshot, 1, "screenshot <file>"},
    {"quit", ScriptVerb::Quit, 0, "quit"},
};

// Checks one line's fields after the time; false with `error` saying what is wrong.
bool ParseEvent(const std::vector<std::string>& f, ScriptEvent& e, std::string& error) {
  // Relies on f[0] (the time) and f[1] (the verb) being present; ParseScript checks that before it
  // calls.
  const VerbInfo* info = nullptr;
  for (const VerbInfo& v : kVerbs)
    if (f[1] == v.name) info = &v;
  if (!info) {
    error = "unknown verb \"" + f[1] + "\"";
    return false;
  }
  e.verb = info->verb;
  const std::string usage = std::string(" (expected: <seconds> ") + info->usage + ")";
  // The time and verb are in `f` too, hence the 2: `5 tap 100` has three fields, so one argument
  // where tap takes two, and the line is refused.
  if (f.size() - 2 != info->arguments) {
    error = std::string(info->name) + " takes " + std::to_string(info->arguments) + " argument" +
            (info->arguments == 1 ? "" : "s") + ", not " + std::to_string(f.size() - 2) + usage;
    return false;
  }
  // Adds the verb's usage to the message and returns false, so a case can report and leave in one
  // statement.
  auto bad = [&](const std::string& what) {
    error = what + usage;
    return false;
  };
  switch (e.verb) {
    case ScriptVerb::Axis:
      e.name = f[2];
      if (!ParseFloat(f[3], e.value)) return bad("\"" + f[3] + "\" is not a number");
      break;
    case ScriptVerb::Button:
      e.name = f[2];
      if (!ParseUpDown(f[3], e.down)) return bad("\"" + f[3] + "\" is neither down nor up");
      break;
    case ScriptVerb::Key:
      if (!eng::ParseKey(f[2], e.key)) return bad("unknown key \"" + f[2] + "\"");
      if (!ParseUpDown(f[3], e.down)) return bad("\"" + f[3] + "\" is neither down nor up");
      // Keeps the name KeyName gives for the parsed key, not the spelling used in the script.
      e.name = std::string(eng::KeyName(e.key));
      break;
    case ScriptVerb::Click:
    case ScriptVerb::Snapshot:
    case ScriptVerb::Screenshot:
      e.name = f[2];
      // A quoted empty field passes the count test, so emptiness is checked here, before the first
      // character is looked at.
      if (e.name.empty()) return bad("the name is empty");
      if (e.verb == ScriptVerb::Click && e.name[0] != '/')
        return bad("\"" + e.name + "\" is not an object path");
      break;
    case ScriptVerb::Tap:
      if (!ParseFloat(f[2], e.point.x) || !ParseFloat(f[3], e.point.y))
        return bad("the position is not two numbers");
      break;
    case ScriptVerb::Warp:
      e.name = f[2];
      if (e.name.empty() || e.name[0] != '/') return bad("\"" + e.name + "\" is not an object path");
      if (!ParseFloat(f[3], e.position.x) || !ParseFloat(f[4], e.position.y) ||
          !ParseFloat(f[5], e.position.z))
        return bad("the position is not three numbers");
      break;
    case ScriptVerb::Quit:
      break;
  }
  return true;
}

}  // namespace

bool ParseScript(const std::string& text, const std::string& source, std::vector<ScriptEvent>& out,
                 std::string& error) {
  out.clear();
  // Editors on some systems open UTF-8 files with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark's bytes would become part of the first field, and a time there would
  // not parse.
  std::istringstream in(text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0
                            ? text.substr(kByteOrderMark.size())
                            : text);
  std::string line;
  std::vector<std::string> fields;
  // Blank and comment lines are counted too, so the number in an error is the line's number in the
  // file. With CRLF endings getline leaves the `\r` on the line, and Tokenize skips it as a
  // separator.
  for (int number = 1; std::getline(in, line); ++number) {
    std::string why;
    // Drops the events gathered so far, so a caller never sees part of a script.
    auto fail = [&](const std::string& what) {
      error = source + " line " + std::to_string(number) + ": " + what;
      out.clear();
      return false;
    };
    if (!Tokenize(line, fields, why)) return fail(why);
    if (fields.empty()) continue;
    ScriptEvent e;
    e.line = number;
    float seconds = 0;
    if (!ParseFloat(fields[0], seconds) || seconds < 0)
      return fail("\"" + fields[0] + "\" is not a time in seconds (a line is <seconds> <verb> [arguments])");
    // The time is parsed as a float and then widened, so 0.1 is stored as about 0.1000000015.
    // Times are not compared between lines: events keep the file's order, sorted or not.
    e.time = seconds;
    if (fields.size() < 2) return fail("a time without a verb");
    if (!ParseEvent(fields, e, why)) return fail(why);
    out.push_back(std::move(e));
  }
  return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error) {
  std::string text, problem;
  // When the file cannot be read `out` keeps its old contents; only ParseScript empties it.
  switch (eng::ReadRegularFile(path, kMaxScriptBytes, text, problem)) {
    case eng::ReadStatus::Missing:
      error = "cannot read the input script " + path + " (no such file)";
      return false;
    case eng::ReadStatus::Failed:
      error = "cannot read the input script " + path + " (" + problem + ")";
      return false;
    case eng::ReadStatus::Ok:
      break;
  }
  return ParseScript(text, path, out, error);
}

}  // namespace app
