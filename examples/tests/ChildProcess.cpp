/*
 * Runs work in a forked child that reports back over a pipe. startChild forks and gives the body
 * the pipe's write end. finishChild drains the read end to end of file before reaping the child,
 * so a child filling the pipe never blocks against a waiting parent. sendOutputsTo and runProgram
 * are for use inside the child.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace RoadTest {

RunningChild startChild(const std::function<int(int report)>& body)
{
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("no fork");
    if (child == 0) {
        close(ends[0]);
        // A body that throws leaves this status.
        int status = kChildThrew;
        try {
            status = body(ends[1]);
        } catch (...) {
        }
        // _exit skips the atexit handlers and buffered streams the child shares with the parent.
        _exit(status);
    }
    // Without this close, read in finishChild would never see end of file.
    close(ends[1]);
    return {child, ends[0]};
}

ChildOutcome finishChild(const RunningChild& child)
{
    ChildOutcome outcome;
    char buffer[4096];
    // End of file comes once the child's write end closes; EINTR retries, and other errors stop
    // reading.
    for (ssize_t got; (got = read(child.report, buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            outcome.report.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    close(child.report);
    // Retries a wait that a signal interrupted.
    while (waitpid(child.pid, &outcome.status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

ChildOutcome runChild(const std::function<int(int report)>& body)
{
    return finishChild(startChild(body));
}

bool sendOutputsTo(const std::filesystem::path& output, const std::filesystem::path& errors)
{
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return out >= 0 && err >= 0 && dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0;
}

int runProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv returns only on failure.
    execv(argv[0], argv.data());
    return kChildThrew;
}

void tell(int report, const std::string& text)
{
    // Loops over partial writes; a failed write drops the rest.
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(report, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return;
        done += static_cast<size_t>(wrote);
    }
}

std::string describe(const ChildOutcome& outcome)
{
    std::ostringstream text;
    if (WIFSIGNALED(outcome.status))
        text << "ended by signal " << WTERMSIG(outcome.status) << " (" << strsignal(WTERMSIG(outcome.status)) << ")";
    else
        text << "exit status " << WEXITSTATUS(outcome.status);
    if (!outcome.report.empty())
        text << ": " << outcome.report;
    return text.str();
}

} // namespace RoadTest
