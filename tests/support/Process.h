// Runs a program with an argument vector (no shell) and collects its exit status and output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test {

struct ProcessResult {
  int exitCode = -1;      // valid when !signaled
  bool signaled = false;  // killed by a signal (a crash)
  std::string out;
  std::string err;
};

// `env` entries are set (or, with an empty value, removed) in the child's environment.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {}, int timeoutSeconds = 60);

}  // namespace test
