// A test's work in a child process of its own, which reports a few lines back through a pipe and
// ends with an exit status; the sweeps run one child for each allocation they refuse.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace RoadTest {

// The exit status of a child whose work threw.
constexpr int kChildThrew = 11;

// A child's wait status (or the signal that ended it) and what it reported.
struct ChildOutcome {
    int status = 0;
    std::string report;
};

// A child process under way and the end of the pipe it reports on.
struct RunningChild {
    pid_t pid;
    int report;
};

// Starts `body` in a child process: its return value is the child's exit status, what it writes to
// the descriptor it is given (see tell) its report (a few lines: the pipe holds them until they are
// read).
RunningChild startChild(const std::function<int(int report)>& body);
// Reads the child's report and waits for it to end.
ChildOutcome finishChild(const RunningChild& child);
ChildOutcome runChild(const std::function<int(int report)>& body);

// In a child: sends its standard output and standard error to the files `output` and `errors` (made,
// or emptied); false when it cannot.
bool sendOutputsTo(const std::filesystem::path& output, const std::filesystem::path& errors);
// In a child: runs the program args[0] with the arguments `args` in its place; returns kChildThrew
// only when the program cannot be started.
int runProgram(const std::vector<std::string>& args);

// Writes text to a child's report.
void tell(int report, const std::string& text);

// "exit status N" or "ended by signal N (name)", then the report.
std::string describe(const ChildOutcome& outcome);

} // namespace RoadTest
