// OutsideData: reading what comes from outside the program (files in the data and assets
// directories, answers from the network) within stated limits, so that no input can hang the
// game, exhaust its memory or overflow its stack.
//   - Files: only regular files are read, at most a given size. A FIFO, a device such as
//     /dev/zero, a socket or a directory in a file's place is refused without blocking.
//   - JSON: nesting depth and the number of values are checked while parsing; the parse stops at
//     the first value past a limit. A tree within the depth limit is safe to copy, dump and walk
//     recursively (nlohmann-json does all three by recursion).
// Depends on: nlohmann-json, POSIX file calls (open, fstat, read).
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class ReadStatus { Ok, Missing, Failed };

// Reads a whole regular file of at most `maxBytes` into `out`. Missing: no such file (nothing
// logged by convention). Failed: `error` says why, to put in brackets after the file's name ("a
// directory, not a file", "not a regular file (a FIFO, device or socket)", "larger than 16 MiB",
// or the system's reason).
ReadStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out, std::string& error);

// "16 MiB", "512 KiB", "100 bytes": how limits read in messages.
std::string DescribeBytes(size_t bytes);

struct JsonLimits {
  size_t maxDepth = 64;         // arrays and objects inside one another
  size_t maxValues = 1000000;   // every value, containers included
};

// The parsed value, or nothing with `error` set: "not valid JSON (line 3, column 12)", "nested
// deeper than 64 levels", "holds more than 1000000 values". Errors say where, never quote the text
// (settings and answers may hold account keys).
std::optional<nlohmann::json> ParseJson(std::string_view text, const JsonLimits& limits, std::string& error);

}  // namespace eng
