// The example programs run with one allocation of the process refused, counted on every thread from
// the start (a preloaded library, RefuseNthAllocation.c, none inside dlopen): list_platforms with each
// of its allocations refused in turn, develop_clip (on 64 x 32 clips of both generations) with each
// of its first allocations refused in turn (its start, its options, the SDK's bring-up and the clip's
// reading) and a sample of those after (the chain's creation and its frame, which
// RoadRefusalSweepTest.cpp refuses in turn inside one process), develop_clip --dru with each
// allocation of a run that reads, decodes and checks a DRU frame refused in turn, and
// make_synthetic_clip (64 x 32 clips of both generations) with each of its allocations refused in
// turn. Each run ends with exit 0 and what a run that nothing refused gives (the listing, the
// picture, the clip's files byte for byte), or with exit 1 and the program's line (make_synthetic_clip
// leaving no clip folder), whole, last on standard error (for develop_clip, the unrefused run's or one
// of examples/README.md's table of shortages); never by a signal. The preload replaces the C
// library's allocation functions, which the sanitizers own: the sweep runs in the release build.
#include "../DruFrameBound.h"
#include "ChildProcess.h"
#include "ShortageLines.h"
#include "SweepSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each allocation is refused in turn up to this one in develop_clip: its start and the SDK's bring-up
// take some 200, the clip's reading the rest of them.
constexpr long kEachUpTo = 2000;
// One in this many of develop_clip's allocations after those.
constexpr long kStrideAfter = 53;
// Children running at once.
constexpr size_t kChildrenAtOnce = 2;
// The CPUs the programs run on at most: the stand-in starts a worker per usable CPU.
constexpr int kCpus = 2;

// A program's run: its arguments, where its standard output and error go, the allocation refused
// (0: none) and the file the count of its allocations goes to.
struct ProgramRun {
    std::vector<std::string> args;
    fs::path output;
    fs::path errors;
    long refused = 0;
    fs::path count;
};

class ProgramRefusalSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
#endif
        cpu_set_t usable;
        ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
        m_cpus = RoadTest::firstCpus(usable, kCpus);
    }

    RoadTest::RunningChild start(const ProgramRun& run) const
    {
        return RoadTest::startChild([&](int) {
            if (!RoadTest::sendOutputsTo(run.output, run.errors) || sched_setaffinity(0, sizeof m_cpus, &m_cpus) != 0)
                return RoadTest::kChildThrew;
            setenv("LD_PRELOAD", QIS_REFUSE_NTH_ALLOCATION, 1);
            setenv("QIS_REFUSED_ALLOCATION", std::to_string(run.refused).c_str(), 1);
            if (!run.count.empty())
                setenv("QIS_ALLOCATION_COUNT_FILE", run.count.c_str(), 1);
            return RoadTest::runProgram(run.args);
        });
    }

    // Runs `program` with none refused: its allocations, after checking that it succeeded.
    long reference(ProgramRun run)
    {
        run.count = m_folder.path() / "count";
        const RoadTest::ChildOutcome outcome = RoadTest::finishChild(start(run));
        EXPECT_EQ(outcome.status, 0) << RoadTest::readFile(run.errors);
        return std::atol(RoadTest::readFile(run.count).c_str());
    }

    // Refuses each of `refusals` in a run made by `runOf`, judged by `judge` (empty when right).
    void sweep(const std::string& name, const std::vector<long>& refusals, const std::function<ProgramRun(long)>& runOf,
               const std::function<std::string(const ProgramRun&, int status)>& judge)
    {
        std::vector<std::string> wrong;
        std::deque<std::pair<ProgramRun, RoadTest::RunningChild>> running;
        const auto finish = [&] {
            const RoadTest::ChildOutcome outcome = RoadTest::finishChild(running.front().second);
            const ProgramRun& run = running.front().first;
            const std::string problem = judge(run, outcome.status);
            if (!problem.empty())
                wrong.push_back("allocation " + std::to_string(run.refused) + " refused: " + problem);
            running.pop_front();
        };
        for (const long refused : refusals) {
            const ProgramRun run = runOf(refused);
            running.emplace_back(run, start(run));
            if (running.size() == kChildrenAtOnce)
                finish();
        }
        while (!running.empty())
            finish();
        std::ostringstream listed;
        for (const std::string& problem : wrong)
            listed << "\n  " << problem;
        EXPECT_TRUE(wrong.empty()) << name << ": " << wrong.size() << " of " << refusals.size()
                                   << " refusals went wrong:" << listed.str();
    }

    TestSupport::TemporaryFolder m_folder{"examples-program-refusal-"};
    cpu_set_t m_cpus{};
};

// What is wrong with a run's end: a signal, another status than 0 or 1, a line cut short (one with
// the program's prefix `program` after its start), or an exit 1 whose last line on standard error is
// not the program's own (`ownLine` says which lines are); empty when nothing is.
std::string wrongEnd(const std::string& errors, int status, const std::string& program,
                     const std::function<bool(const std::string&)>& ownLine)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + ":\n" + errors;
    const int code = WEXITSTATUS(status);
    if (code != 0 && code != 1)
        return "exit " + std::to_string(code) + ":\n" + errors;
    for (size_t at = errors.find(program); at != std::string::npos; at = errors.find(program, at + 1))
        if (at != 0 && errors[at - 1] != '\n')
            return "a line is cut short by another:\n" + errors;
    if (code == 1) {
        if (errors.empty() || errors.back() != '\n')
            return "exit 1 without a whole line:\n" + errors;
        const size_t start = errors.rfind('\n', errors.size() - 2);
        const std::string last = errors.substr(start == std::string::npos ? 0 : start + 1);
        if (!ownLine(last))
            return "exit 1, and the last line is not the program's:\n" + errors;
    }
    return {};
}

// Every refusal from 1 to `last`, one in `stride` after `each`.
std::vector<long> refusals(long last, long each, long stride)
{
    std::vector<long> chosen;
    for (long refused = 1; refused <= last; refused += refused < each ? 1 : stride)
        chosen.push_back(refused);
    return chosen;
}

TEST_F(ProgramRefusalSweep, ListPlatformsListsAsUnrefusedOrEndsWithALine)
{
    const fs::path folder = m_folder.path();
    const auto runOf = [&](long refused) {
        const std::string stem = "list-" + std::to_string(refused);
        return ProgramRun{{QIS_LIST_PLATFORMS}, folder / (stem + ".out"), folder / (stem + ".err"), refused, {}};
    };
    const ProgramRun first = runOf(0);
    const long allocations = reference(first);
    ASSERT_GT(allocations, 0) << "the preload counted nothing";
    const std::string listing = RoadTest::readFile(first.output);
    ASSERT_NE(listing.find("Registered transform factories: 11\n"), std::string::npos) << listing;
    std::cout << "list_platforms: each of " << allocations << " allocations refused in turn\n";
    // The module that met the shortage while it registered is refused whole: no module is loaded, and
    // the line names the shortage (the module's own line before the loader's "Platform incompatible.").
    const auto ownLine = [](const std::string& line) {
        constexpr std::string_view kRefused = "list_platforms: no plug-in module was loaded (INVALID_STATE: No "
                                              "platforms could be loaded. See log for details. First failure: "
                                              "Couldn't load '";
        return line == "list_platforms: not enough memory\n" ||
               line ==
                   "list_platforms: SDK bring-up failed: UNKNOWN_ERROR: std::exception 'std::bad_alloc' occurred\n" ||
               (line.starts_with(kRefused) &&
                (line.ends_with("' dynamic plugin: Not enough memory to register the CUDA platform (Platform "
                                "incompatible.))\n") ||
                 line.ends_with("' dynamic plugin: std::exception 'std::bad_alloc' occurred)\n")));
    };
    sweep("list_platforms", refusals(allocations, allocations, 1), runOf, [&](const ProgramRun& run, int status) {
        const std::string errors = RoadTest::readFile(run.errors);
        std::string problem = wrongEnd(errors, status, "list_platforms: ", ownLine);
        if (problem.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
            RoadTest::readFile(run.output) != listing)
            problem = "exit 0 with another listing:\n" + RoadTest::readFile(run.output) + errors;
        std::error_code ignored;
        fs::remove(run.output, ignored);
        fs::remove(run.errors, ignored);
        return problem;
    });
}

TEST_F(ProgramRefusalSweep, DevelopClipWritesThePictureOrEndsWithALine)
{
    const fs::path folder = m_folder.path();
    for (const std::string generation : {"gen2", "gen3"}) {
        SCOPED_TRACE(generation);
        const fs::path clip = folder / generation;
        const RoadTest::ChildOutcome made = RoadTest::runChild([&](int) {
            execl(QIS_MAKE_SYNTHETIC_CLIP, QIS_MAKE_SYNTHETIC_CLIP, clip.c_str(), generation.c_str(), "64", "32",
                  static_cast<char*>(nullptr));
            return RoadTest::kChildThrew;
        });
        ASSERT_EQ(made.status, 0) << RoadTest::describe(made);
        const auto runOf = [&](long refused) {
            const std::string stem = generation + "-" + std::to_string(refused);
            return ProgramRun{{QIS_DEVELOP_CLIP, clip.string(), (folder / (stem + ".png")).string()},
                              folder / (stem + ".out"),
                              folder / (stem + ".err"),
                              refused,
                              {}};
        };
        const ProgramRun first = runOf(0);
        const long allocations = reference(first);
        ASSERT_GT(allocations, 0) << "the preload counted nothing";
        const std::string picture = RoadTest::readFile(first.args[2]);
        ASSERT_FALSE(picture.empty());
        const std::vector<long> chosen = refusals(allocations, kEachUpTo, kStrideAfter);
        std::cout << "develop_clip, " << generation << ": " << chosen.size() << " of " << allocations
                  << " allocations refused, each of the first " << kEachUpTo << '\n';
        // The README's table of shortages says what the line is.
        const std::vector<std::regex> table =
            RoadTest::readmeShortageLines(QIS_EXAMPLES_README, "The line is the last on standard error");
        ASSERT_FALSE(table.empty()) << "no table of shortage lines in " << QIS_EXAMPLES_README;
        const auto ownLine = [&](const std::string& line) {
            return RoadTest::isOneOf(table, line.substr(0, line.size() - 1));
        };
        sweep("develop_clip " + generation, chosen, runOf, [&](const ProgramRun& run, int status) {
            const std::string errors = RoadTest::readFile(run.errors);
            std::string problem = wrongEnd(errors, status, "develop_clip: ", ownLine);
            if (problem.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                RoadTest::readFile(run.args[2]) != picture)
                problem = "exit 0 with another picture:\n" + errors;
            std::error_code ignored;
            for (const fs::path& file : {fs::path(run.args[2]), run.output, run.errors})
                fs::remove(file, ignored);
            return problem;
        });
    }
}

// A DRU frame's header (planes of `planeWidth` x `planeHeight` samples of `bits` bits), without rows.
std::string druHeader(uint32_t planeWidth, uint32_t planeHeight, uint8_t bits)
{
    std::string header("DRU0\1\0\0\0\0\0\4\0\1", 13);
    const auto u32 = [&header](uint32_t value) {
        for (const int shift : {24, 16, 8, 0})
            header += static_cast<char>((value >> shift) & 0xff);
    };
    for (int plane = 0; plane < 4; ++plane) {
        header += 'R';
        u32(planeWidth);
        u32(planeHeight);
        header += static_cast<char>(bits);
    }
    return header;
}

TEST_F(ProgramRefusalSweep, DevelopClipNamesAShortageWhileItReadsAndChecksADruFrame)
{
    const fs::path folder = m_folder.path();
    const fs::path clip = folder / "gen2";
    const RoadTest::ChildOutcome made = RoadTest::runChild([&](int) {
        execl(QIS_MAKE_SYNTHETIC_CLIP, QIS_MAKE_SYNTHETIC_CLIP, clip.c_str(), "gen2", "64", "32",
              static_cast<char*>(nullptr));
        return RoadTest::kChildThrew;
    });
    ASSERT_EQ(made.status, 0) << RoadTest::describe(made);
    // A 40 x 12 frame's header, which the road's first stage takes, then filler to one byte more than
    // the largest such frame: the run reads the file whole, decodes the header, checks the frame and
    // refuses the file's length, so that every allocation of the frame's check is one of its own.
    const fs::path dru = folder / "frame.dru";
    {
        std::string frame = druHeader(20, 6, 12);
        frame.resize(Examples::largestDruFrameBytes(40, 12) + 1, 'Z');
        std::ofstream(dru, std::ios::binary) << frame;
    }
    const auto runOf = [&](long refused) {
        const std::string stem = "dru-" + std::to_string(refused);
        return ProgramRun{{QIS_DEVELOP_CLIP, "--dru", dru.string(), clip.string(), (folder / (stem + ".png")).string()},
                          folder / (stem + ".out"),
                          folder / (stem + ".err"),
                          refused,
                          {}};
    };
    ProgramRun first = runOf(0);
    first.count = folder / "count";
    const RoadTest::ChildOutcome unrefused = RoadTest::finishChild(start(first));
    ASSERT_TRUE(WIFEXITED(unrefused.status) && WEXITSTATUS(unrefused.status) == 1) << RoadTest::readFile(first.errors);
    const long allocations = std::atol(RoadTest::readFile(first.count).c_str());
    ASSERT_GT(allocations, 0) << "the preload counted nothing";
    const std::string refusal = RoadTest::readFile(first.errors);
    ASSERT_NE(refusal.find("holds more than the 2069 bytes of the largest 40 x 12 DRU frame\n"), std::string::npos)
        << refusal;
    const std::string unrefusedLine = refusal.substr(refusal.rfind('\n', refusal.size() - 2) + 1);
    std::cout << "develop_clip --dru: each of " << allocations << " allocations refused in turn\n";
    const std::vector<std::regex> table =
        RoadTest::readmeShortageLines(QIS_EXAMPLES_README, "The line is the last on standard error");
    ASSERT_FALSE(table.empty()) << "no table of shortage lines in " << QIS_EXAMPLES_README;
    // The unrefused run's refusal of the file, or a line of the table: never a shortage taken for a
    // frame that the road cannot develop.
    const auto ownLine = [&](const std::string& line) {
        return line == unrefusedLine || RoadTest::isOneOf(table, line.substr(0, line.size() - 1));
    };
    std::vector<long> each(static_cast<size_t>(allocations));
    std::iota(each.begin(), each.end(), 1);
    sweep("develop_clip --dru", each, runOf, [&](const ProgramRun& run, int status) {
        const std::string errors = RoadTest::readFile(run.errors);
        std::string problem = wrongEnd(errors, status, "develop_clip: ", ownLine);
        if (problem.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 1))
            problem = "exit 0 for a file longer than its frame:\n" + errors;
        std::error_code ignored;
        for (const fs::path& file : {fs::path(run.args[4]), run.output, run.errors})
            fs::remove(file, ignored);
        return problem;
    });
}

TEST_F(ProgramRefusalSweep, MakeSyntheticClipWritesTheClipOrEndsWithALine)
{
    const fs::path folder = m_folder.path();
    const char* const files[] = {"descriptor.xml", "frame.xml", "userPixelMask.xml", "frame.raw"};
    for (const std::string generation : {"gen3", "gen2"}) {
        SCOPED_TRACE(generation);
        const auto runOf = [&](long refused) {
            const std::string stem = generation + "-" + std::to_string(refused);
            return ProgramRun{{QIS_MAKE_SYNTHETIC_CLIP, (folder / stem).string(), generation, "64", "32"},
                              folder / (stem + ".out"),
                              folder / (stem + ".err"),
                              refused,
                              {}};
        };
        const ProgramRun first = runOf(0);
        const long allocations = reference(first);
        ASSERT_GT(allocations, 0) << "the preload counted nothing";
        std::vector<std::string> clip;
        for (const char* file : files) {
            clip.push_back(RoadTest::readFile(fs::path(first.args[1]) / file));
            ASSERT_FALSE(clip.back().empty()) << file;
        }
        std::cout << "make_synthetic_clip, " << generation << ": each of " << allocations
                  << " allocations refused in turn\n";
        const auto ownLine = [](const std::string& line) { return line.starts_with("make_synthetic_clip: "); };
        sweep("make_synthetic_clip " + generation, refusals(allocations, allocations, 1), runOf,
              [&](const ProgramRun& run, int status) {
                  const std::string errors = RoadTest::readFile(run.errors);
                  std::string problem = wrongEnd(errors, status, "make_synthetic_clip: ", ownLine);
                  for (size_t file = 0;
                       problem.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0 && file < std::size(files);
                       ++file) {
                      if (RoadTest::readFile(fs::path(run.args[1]) / files[file]) != clip[file])
                          problem = std::string("exit 0 with another ") + files[file] + ":\n" + errors;
                  }
                  // The clip's folder did not exist: a run that fails leaves none of it.
                  if (problem.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 1 && fs::exists(run.args[1]))
                      problem = "exit 1, and the clip folder it was making is left:\n" + errors;
                  std::error_code ignored;
                  fs::remove_all(run.args[1], ignored);
                  fs::remove(run.output, ignored);
                  fs::remove(run.errors, ignored);
                  return problem;
              });
    }
}

} // namespace
