#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qv {

// What a program run by runProgram did.
struct ProgramRun {
    bool started = false;   // false: it could not be started (not found, not executable)
    bool finished = false;  // false: killed at the time limit
    int exitStatus = -1;    // when finished and it exited; -1 when a signal ended it
    std::string output;     // all it wrote to standard output
};

// Runs ARGUMENTS (the program looked for in PATH, no shell) with this process's environment,
// standard input and error on /dev/null, and collects its standard output. Kills it when it
// takes longer than LIMIT. Never leaves the process behind.
ProgramRun runProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds limit);

}  // namespace qv
