// develop_clip on a small synthetic clip under a range of limits of its process: of its address
// space, and of the threads its user may run (as an unprivileged user, since the limit does not
// bind root). A run that cannot have the memory or a thread it needs fails with exit status 1; no
// run ends by a signal, and every run that succeeds writes the picture that an unlimited run
// writes. Each limit rises from where nothing can run until several runs in a row succeed, so the
// sweep covers every point of failure on a machine with any number of CPUs. make_synthetic_clip
// and list_platforms under address-space limits end with their work done or with 1 and a line of
// their own. Each line that develop_clip ends with under a limit is one of examples/README.md's table.
#include "ShortageLines.h"
#include "SweepSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The unprivileged user the thread sweep runs as.
constexpr uid_t kNobody = 65534;
// A child's exit status when it could not set up its run (drop to kNobody, set the limit, reach the
// program and its files as kNobody).
constexpr int kNotArranged = 125;
// The line before the README's table of the lines met under limits.
constexpr const char* kTableMarker = "The line is the last on standard error";
// Successes in a row that end a sweep.
constexpr int kSuccessesToEnd = 3;
// The CPUs the programs run on at most: the stand-in starts a worker per usable CPU, so the limits
// at which a run fails would otherwise move with the machine.
constexpr int kCpus = 2;

struct Limit {
    int resource = -1; // none
    rlim_t value = 0;
    bool unprivileged = false;
};

// The last line of a program's standard error, without its end.
std::string lastLine(const std::string& errors)
{
    const std::string text = !errors.empty() && errors.back() == '\n' ? errors.substr(0, errors.size() - 1) : errors;
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

struct Outcome {
    int status = 0; // the wait status
    std::string errors;
    bool signalled() const { return WIFSIGNALED(status); }
    int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    std::string describe() const
    {
        std::string ended =
            signalled() ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(code());
        return ended + ":\n" + errors;
    }
};

class ResourceLimitSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // Its leak check also needs a thread at exit. The stand-in's own tests refuse threads and
        // memory under the sanitizers.
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: the sweeps run in the release build";
#endif
        cpu_set_t usable;
        CPU_ZERO(&usable);
        ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
        m_cpus = RoadTest::firstCpus(usable, kCpus);
        m_folder.emplace("qis-limit-sweep-");
        m_work = m_folder->path();
        m_clip = m_work / "clip";
        m_output = m_work / "out";
        fs::create_directory(m_output);
        const Outcome made = run({QIS_MAKE_SYNTHETIC_CLIP, m_clip.string(), "gen3", "64", "32"}, Limit{});
        ASSERT_EQ(made.code(), 0) << made.describe();
        const Outcome reference = develop(Limit{});
        ASSERT_EQ(reference.code(), 0) << reference.describe();
        m_reference = RoadTest::readFile(m_output / "developed.png");
        ASSERT_FALSE(m_reference.empty());
    }

    void TearDown() override
    {
        m_folder.reset();
    }

    // Runs `args` in a child under `limit`, its standard error kept (through a pipe, which no file size
    // limit binds) and its standard output dropped, or written to `output` when one is given.
    Outcome run(const std::vector<std::string>& args, const Limit& limit, const fs::path& output = {})
    {
        int errors[2];
        if (::pipe2(errors, O_CLOEXEC) != 0)
            return Outcome{kNotArranged << 8, "no pipe"};
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const std::string clip = m_clip.string();
        const std::string outputFolder = m_output.string();
        const std::string standardOutput = output.empty() ? "/dev/null" : output.string();
        const pid_t pid = fork();
        if (pid == 0) {
            // Only async-signal-safe calls from here on: the parent may have other threads.
            const int out = ::open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(errors[1], STDERR_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0)
                _exit(kNotArranged);
            if (sched_setaffinity(0, sizeof m_cpus, &m_cpus) != 0)
                _exit(kNotArranged);
            if (limit.unprivileged) {
                if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    _exit(kNotArranged);
                if (access(argv[0], X_OK) != 0 || access(clip.c_str(), R_OK | X_OK) != 0 ||
                    access(outputFolder.c_str(), W_OK | X_OK) != 0) {
                    _exit(kNotArranged);
                }
            }
            if (limit.resource >= 0) {
                const rlimit value{limit.value, limit.value};
                if (setrlimit(limit.resource, &value) != 0)
                    _exit(kNotArranged);
            }
            execv(argv[0], argv.data());
            _exit(kNotArranged);
        }
        ::close(errors[1]);
        Outcome outcome;
        // Read to its end before the wait, so that the child never waits for room in the pipe.
        char chunk[4096];
        for (ssize_t got; (got = ::read(errors[0], chunk, sizeof chunk)) != 0;) {
            if (got > 0)
                outcome.errors.append(chunk, static_cast<size_t>(got));
            else if (errno != EINTR)
                break;
        }
        ::close(errors[0]);
        if (pid < 0 || waitpid(pid, &outcome.status, 0) != pid)
            outcome.status = kNotArranged << 8;
        return outcome;
    }

    Outcome develop(const Limit& limit)
    {
        std::error_code ignored;
        fs::remove(m_output / "developed.png", ignored);
        return run({QIS_DEVELOP_CLIP, m_clip.string(), (m_output / "developed.png").string()}, limit);
    }

    // Raises the limit from `first` by `step`, at least to `least`, until kSuccessesToEnd runs in a
    // row succeed (or past `last`); every run fails with exit status 1 and a last line of the README's
    // table, or writes the reference picture.
    void sweep(Limit limit, rlim_t first, rlim_t step, rlim_t least, rlim_t last)
    {
        const std::vector<std::regex> table = RoadTest::readmeShortageLines(QIS_EXAMPLES_README, kTableMarker);
        ASSERT_FALSE(table.empty()) << "no table of shortage lines in " << QIS_EXAMPLES_README;
        std::set<std::string> met;
        std::set<std::string> unlisted;
        int successes = 0;
        int runs = 0;
        int failures = 0;
        for (limit.value = first; limit.value <= last && (successes < kSuccessesToEnd || limit.value <= least);
             limit.value += step) {
            const Outcome outcome = develop(limit);
            ++runs;
            SCOPED_TRACE("limit " + std::to_string(limit.value));
            EXPECT_FALSE(outcome.signalled()) << outcome.describe();
            if (outcome.code() == 0) {
                ++successes;
                EXPECT_TRUE(RoadTest::readFile(m_output / "developed.png") == m_reference) << "another picture";
            } else {
                successes = 0;
                ++failures;
                EXPECT_EQ(outcome.code(), 1) << outcome.describe();
                EXPECT_FALSE(fs::exists(m_output / "developed.png"));
                const std::string line = lastLine(outcome.errors);
                met.insert(line);
                if (!RoadTest::isOneOf(table, line))
                    unlisted.insert(line);
            }
        }
        std::printf("%d runs up to a limit of %llu: %d failed, the others wrote the picture; the lines met:\n", runs,
                    static_cast<unsigned long long>(limit.value - step), failures);
        for (const std::string& line : met)
            std::printf("  %s\n", line.c_str());
        std::string listed;
        for (const std::string& line : unlisted)
            listed += "\n  " + line;
        EXPECT_TRUE(unlisted.empty()) << "lines that the README's table of shortages lacks:" << listed;
        EXPECT_GE(successes, kSuccessesToEnd) << "no limit up to " << last << " let the clip develop";
    }

    cpu_set_t m_cpus;
    std::optional<TestSupport::TemporaryFolder> m_folder;
    fs::path m_work;
    fs::path m_clip;
    fs::path m_output;
    std::string m_reference;
};

TEST_F(ResourceLimitSweep, AddressSpace)
{
    // From where the program cannot even load up to where it develops the clip.
    constexpr rlim_t kMiB = 1024 * 1024;
    sweep(Limit{RLIMIT_AS, 0, false}, 40 * kMiB, 8 * kMiB, 0, 4096 * kMiB);
}

// The lowest address-space limits, in steps of 1 MiB up to those of the sweep above: from the first at
// which develop_clip runs its own code (below it the loader refuses to start it, or the C++ runtime
// ends it), each run ends with 1 and a line of the README's table, the module or a library it is
// linked with that could not be mapped among them, or develops the clip.
TEST_F(ResourceLimitSweep, LowestAddressSpaceLimits)
{
    constexpr rlim_t kMiB = 1024 * 1024;
    const std::vector<std::regex> table = RoadTest::readmeShortageLines(QIS_EXAMPLES_README, kTableMarker);
    ASSERT_FALSE(table.empty()) << "no table of shortage lines in " << QIS_EXAMPLES_README;
    std::set<std::string> met;
    bool ranItsCode = false;
    for (rlim_t limit = 4 * kMiB; limit <= 40 * kMiB; limit += kMiB) {
        const Outcome outcome = develop(Limit{RLIMIT_AS, limit, false});
        ranItsCode = ranItsCode || outcome.code() == 1;
        if (!ranItsCode || outcome.code() == 0)
            continue;
        SCOPED_TRACE("limit " + std::to_string(limit));
        ASSERT_FALSE(outcome.signalled()) << outcome.describe();
        EXPECT_EQ(outcome.code(), 1) << outcome.describe();
        const std::string line = lastLine(outcome.errors);
        met.insert(line);
        EXPECT_TRUE(RoadTest::isOneOf(table, line)) << "a line that the README's table of shortages lacks: " << line;
    }
    std::printf("the lines met below 40 MiB:\n");
    for (const std::string& line : met)
        std::printf("  %s\n", line.c_str());
    EXPECT_TRUE(ranItsCode) << "develop_clip ran its own code under no limit up to 40 MiB";
}

// make_synthetic_clip under limits of its address space, from where it runs its first line up to
// where it writes the clip: a run that cannot have the memory ends with 1 and a line naming the clip,
// its folder and why, never by a signal or with the text of an exception.
TEST_F(ResourceLimitSweep, ClipMakerAddressSpace)
{
    constexpr rlim_t kMiB = 1024 * 1024;
    const std::string folder = (m_work / "made").string();
    const auto lastLine = [](const std::string& text) {
        const size_t start = text.find_last_of('\n', text.size() - 2);
        return start == std::string::npos ? text : text.substr(start + 1);
    };
    for (const std::string generation : {"gen3", "gen2"}) {
        const std::string cannot =
            "make_synthetic_clip: cannot write a " + generation + " clip of 208 x 136 samples to " + folder + ": ";
        int successes = 0;
        for (rlim_t limit = 16 * kMiB; successes < kSuccessesToEnd && limit <= 1024 * kMiB; limit += 2 * kMiB) {
            const Outcome outcome = run({QIS_MAKE_SYNTHETIC_CLIP, folder, generation}, Limit{RLIMIT_AS, limit, false});
            SCOPED_TRACE(generation + ", limit " + std::to_string(limit));
            ASSERT_FALSE(outcome.signalled()) << outcome.describe();
            if (outcome.code() == 0) {
                ++successes;
                continue;
            }
            successes = 0;
            EXPECT_EQ(outcome.code(), 1) << outcome.describe();
            const std::string line = lastLine(outcome.errors);
            EXPECT_TRUE(line == cannot + "the image core could not be made\n" || line == cannot + "not enough memory\n")
                << outcome.describe();
        }
        EXPECT_GE(successes, kSuccessesToEnd) << "no limit up to 1 GiB let the " << generation << " clip be written";
    }
    // The largest clip, whose mosaic alone takes 400 MiB.
    const Outcome largest =
        run({QIS_MAKE_SYNTHETIC_CLIP, folder, "gen3", "16384", "16384"}, Limit{RLIMIT_AS, 256 * kMiB, false});
    EXPECT_EQ(largest.code(), 1) << largest.describe();
    EXPECT_EQ(largest.errors, "make_synthetic_clip: cannot write a gen3 clip of 16432 x 16424 samples to " + folder +
                                  ": not enough memory\n");
}

// list_platforms under limits of its address space, in steps of 32 KiB up to where it lists the
// module: from the first limit at which it runs its own code (below it the loader refuses to start it,
// or the C++ runtime, which started without memory, cannot even throw), a run that cannot load the
// module or bring the SDK up ends with 1 and a line of its own, never by a signal (a library that
// ended its host inside its load).
TEST_F(ResourceLimitSweep, ListerAddressSpace)
{
    constexpr rlim_t kKiB = 1024;
    // Its line among the SDK's log lines, which go on while the SDK comes down.
    const auto saysWhy = [](const std::string& errors) {
        for (const char* line : {"list_platforms: no plug-in module was loaded (",
                                 "list_platforms: SDK bring-up failed: ", "list_platforms: not enough memory"})
            if (errors.starts_with(line) || errors.find(std::string("\n") + line) != std::string::npos)
                return true;
        return false;
    };
    bool ranItsCode = false;
    int successes = 0;
    int failures = 0;
    for (rlim_t limit = 4096 * kKiB; successes < kSuccessesToEnd && limit <= 256 * 1024 * kKiB; limit += 32 * kKiB) {
        const Outcome outcome = run({QIS_LIST_PLATFORMS}, Limit{RLIMIT_AS, limit, false});
        if (outcome.code() == 0) {
            ++successes;
            continue;
        }
        successes = 0;
        ranItsCode = ranItsCode || outcome.code() == 1;
        if (!ranItsCode)
            continue;
        ++failures;
        SCOPED_TRACE("limit " + std::to_string(limit));
        ASSERT_FALSE(outcome.signalled()) << outcome.describe();
        EXPECT_EQ(outcome.code(), 1) << outcome.describe();
        EXPECT_TRUE(saysWhy(outcome.errors)) << outcome.describe();
    }
    std::printf("%d runs of list_platforms ended with 1 before it listed the module\n", failures);
    EXPECT_TRUE(ranItsCode) << "no limit made list_platforms fail";
    EXPECT_GE(successes, kSuccessesToEnd) << "no limit up to 256 MiB let the module be listed";
}

// Each program under file size limits (ulimit -f) from none to the size of its largest output: a run
// whose output passes the limit ends with 1 and a line of the README's table naming the file, never
// by SIGXFSZ, and leaves no part of its output (develop_clip no picture, make_synthetic_clip no clip
// folder); one whose limit holds its output does its work.
TEST_F(ResourceLimitSweep, FileSize)
{
    const std::vector<std::regex> table = RoadTest::readmeShortageLines(QIS_EXAMPLES_README, kTableMarker);
    ASSERT_FALSE(table.empty()) << "no table of shortage lines in " << QIS_EXAMPLES_README;
    const fs::path picture = m_output / "developed.png";
    const fs::path made = m_work / "made";
    const fs::path listing = m_output / "listing.txt";
    const struct {
        std::vector<std::string> args;
        fs::path output;   // standard output, when it goes to a file
        fs::path largest;  // its largest output, once written
        fs::path leftOver; // what a failed run must not leave
    } programs[] = {
        {{QIS_DEVELOP_CLIP, m_clip.string(), picture.string()}, {}, picture, picture},
        {{QIS_MAKE_SYNTHETIC_CLIP, made.string(), "gen3", "64", "32"}, {}, made / "descriptor.xml", made},
        {{QIS_LIST_PLATFORMS}, listing, listing, {}},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.args[0]);
        std::error_code ignored;
        fs::remove_all(program.leftOver, ignored);
        const Outcome unlimited = run(program.args, Limit{}, program.output);
        ASSERT_EQ(unlimited.code(), 0) << unlimited.describe();
        const auto size = static_cast<rlim_t>(fs::file_size(program.largest));
        for (const rlim_t limit : {rlim_t{0}, rlim_t{1}, size / 2, size - 1, size}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(size) + " bytes");
            if (!program.leftOver.empty())
                fs::remove_all(program.leftOver, ignored);
            const Outcome outcome = run(program.args, Limit{RLIMIT_FSIZE, limit, false}, program.output);
            ASSERT_FALSE(outcome.signalled()) << outcome.describe();
            if (limit == size) {
                EXPECT_EQ(outcome.code(), 0) << outcome.describe();
                continue;
            }
            EXPECT_EQ(outcome.code(), 1) << outcome.describe();
            EXPECT_TRUE(RoadTest::isOneOf(table, lastLine(outcome.errors)))
                << "a line that the README's table lacks: " << lastLine(outcome.errors);
            if (!program.leftOver.empty()) {
                EXPECT_FALSE(fs::exists(program.leftOver));
            }
        }
    }
}

TEST_F(ResourceLimitSweep, Threads)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the thread limit binds only an unprivileged user, and only root can run the program as one";
    // The folders and files of the run become kNobody's, so that it can read the clip and write
    // the picture.
    for (const auto& entry : fs::recursive_directory_iterator(m_work))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    const Outcome unlimited = develop(Limit{-1, 0, true});
    if (unlimited.code() == kNotArranged)
        GTEST_SKIP() << "user " << kNobody << " cannot reach " << QIS_DEVELOP_CLIP << " or " << m_work;
    ASSERT_EQ(unlimited.code(), 0) << unlimited.describe();
    // Processes and threads of the user, the program's main thread among them: at least up to a
    // worker of the stand-in per CPU and a few more threads (streams, queues, the picture's
    // writer), so that each can be the one refused.
    sweep(Limit{RLIMIT_NPROC, 0, true}, 1, 1, static_cast<rlim_t>(CPU_COUNT(&m_cpus)) + 8, 1024);
}

} // namespace
