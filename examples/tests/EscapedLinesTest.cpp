// The three example programs quote the paths they are given in their lines, and the SDK's loader
// quotes the module files it tries in the warnings the programs print: a path that holds a line break,
// an escape character or a C1 control is written escaped ("\n", "\x1b", "\xc2\x9b") in each such
// line, on standard output as on standard error, so that it neither splits the line nor passes control
// codes to a terminal.
#include "ChildProcess.h"
#include "SweepSupport.h"
#include "TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Whether `text` holds a line that starts with `start` (a whole line when `start` ends with its
// line break).
bool holdsLineStarting(const std::string& text, const std::string& start)
{
    return ("\n" + text).find("\n" + start) != std::string::npos;
}

// A line a run must print: on standard output (else standard error), starting with `start`.
struct ExpectedLine {
    bool output;
    std::string start;
};

// A run of a program whose arguments quote the path `raw`, and the lines that must quote it as
// `escaped`. A run that `locks` holds a shared lock on the folder of its first argument until the
// program says it waits for it.
struct ProgramRun {
    std::string what;
    std::vector<std::string> args;
    int status;
    std::vector<ExpectedLine> lines;
    bool locks;
};

// The runs, in order (those after make_synthetic_clip's use the clip it wrote to the path); `other`
// is a folder for the paths that are not quoted.
std::vector<ProgramRun> runsQuoting(const std::string& raw, const std::string& escaped, const fs::path& other)
{
    const std::string clip = (other / "clip").string();
    const std::string picture = (other / "out.png").string();
    const std::string warning = "warning: [QUOR Image SDK]Couldn't load '" + escaped + "/";
    return {
        {"a refused command line",
         {QIS_DEVELOP_CLIP, clip, picture, raw},
         2,
         {{false, "develop_clip: one argument too many: '" + escaped + "'\n"}},
         false},
        {"a plug-in folder that is missing",
         {QIS_DEVELOP_CLIP, "--plugins", raw, clip, picture},
         1,
         {{false, warning},
          {false, "develop_clip: cannot load the CUDA module from the plug-in folder " + escaped +
                      ": No such file or directory\n"}},
         false},
        {"a clip written",
         {QIS_MAKE_SYNTHETIC_CLIP, raw, "gen3", "64", "32"},
         0,
         {{true, "wrote a gen3 clip of 112 x 72 samples to " + escaped + "\n"}},
         false},
        {"a picture written",
         {QIS_DEVELOP_CLIP, raw, raw + ".png"},
         0,
         {{false, "wrote " + escaped + ".png\n"}},
         false},
        {"a plug-in folder without modules",
         {QIS_LIST_PLATFORMS, raw},
         1,
         {{true, "Plug-in folder: " + escaped + "\n"}, {false, warning}},
         false},
        {"a clip folder locked",
         {QIS_MAKE_SYNTHETIC_CLIP, raw, "gen3", "64", "32"},
         0,
         {{false, "make_synthetic_clip: waiting for " + escaped + ", which another run holds locked\n"}},
         true},
    };
}

class EscapedLinesTest : public ::testing::Test {
protected:
    // Runs `run` with its standard output and error in files: what each received.
    std::pair<std::string, std::string> outputOf(const ProgramRun& run, int& status)
    {
        const fs::path output = m_folder.path() / "output";
        const fs::path errors = m_folder.path() / "errors";
        int lock = -1;
        if (run.locks) {
            lock = ::open(run.args[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            EXPECT_EQ(::flock(lock, LOCK_SH), 0);
        }
        const RoadTest::RunningChild child = RoadTest::startChild([&](int) {
            return RoadTest::sendOutputsTo(output, errors) ? RoadTest::runProgram(run.args) : RoadTest::kChildThrew;
        });
        if (lock >= 0) {
            // The program says it waits once the lock has held it for a second.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (RoadTest::readFile(errors).find("waiting for") == std::string::npos &&
                   std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::close(lock);
        }
        status = RoadTest::finishChild(child).status;
        return {RoadTest::readFile(output), RoadTest::readFile(errors)};
    }

    TestSupport::TemporaryFolder m_folder{"examples-escaped-lines-"};
};

TEST_F(EscapedLinesTest, APathWithAControlCharacterIsQuotedEscapedInEveryLine)
{
    const struct {
        const char* character;
        std::string name;
        std::string escaped;
    } paths[] = {
        {"a line break", "a\nb", "a\\nb"},
        {"an escape character", "a\x1b[31mb", "a\\x1b[31mb"},
        // CSI (U+009B), a C1 control, as UTF-8 writes it: each of its two bytes escaped.
        {"a control sequence introducer",
         "a\xc2\x9b"
         "31mb",
         "a\\xc2\\x9b31mb"},
    };
    for (const auto& path : paths) {
        const std::string raw = (m_folder.path() / path.name).string();
        for (const ProgramRun& run : runsQuoting(raw, (m_folder.path() / path.escaped).string(), m_folder.path())) {
            SCOPED_TRACE(run.what + ", a path with " + path.character);
            int status = 0;
            const auto [output, errors] = outputOf(run, status);
            ASSERT_TRUE(WIFEXITED(status)) << errors;
            EXPECT_EQ(WEXITSTATUS(status), run.status) << errors;
            for (const ExpectedLine& line : run.lines) {
                EXPECT_TRUE(holdsLineStarting(line.output ? output : errors, line.start))
                    << "no line starting " << line.start << " in:\n"
                    << (line.output ? output : errors);
            }
            EXPECT_EQ(output.find(raw), std::string::npos) << output;
            EXPECT_EQ(errors.find(raw), std::string::npos) << errors;
        }
    }
}

} // namespace
