// The folders that make_synthetic_clip makes for a clip: none before the commit, all of them after
// it, and when the commit fails, those it made are removed again, and no other.
#include "../road/NewFolders.h"
#include "../road/EndingSignals.h"

#include "RefusedAllocations.h"
#include "TestFolderFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class NewFoldersTest : public TestSupport::TestFolderFixture {
protected:
    NewFoldersTest()
        : TestFolderFixture("examples-new-folders-")
    {
    }

    // The names in a folder, sorted, with "(pending)" for each temporary name of a new file.
    static std::vector<std::string> names(const fs::path& in)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(in)) {
            const std::string name = entry.path().filename().string();
            found.push_back(isPendingName(name) ? "(pending)" : name);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

// The new files have no name until the commit, or a temporary name from the start where the file
// system refuses unnamed files (forced here too): a file whose folder is missing waits in the nearest
// folder that exists and moves into the folder that the commit makes.
TEST_F(NewFoldersTest, FoldersAreMadeOnlyByTheCommitAndRemovedWhenItFails)
{
    using NewFile = Road::FileReplacement::NewFile;
    const bool unnamedFiles = makesUnnamedFiles();
    for (const NewFile kind : {NewFile::Unnamed, NewFile::Named}) {
        SCOPED_TRACE(kind == NewFile::Named ? "named files" : "unnamed files");
        const std::vector<std::string> pending = kind == NewFile::Named || !unnamedFiles
                                                     ? std::vector<std::string>{"(pending)"}
                                                     : std::vector<std::string>{};
        fs::remove_all(folder);
        fs::create_directories(folder / "x" / "other");
        fs::create_directory(folder / "gone");
        Road::NewFolders clip(folder / "x" / "a" / "b");
        {
            // The commit fails at the file whose folder is removed before: the folders it made go again.
            Road::FileReplacement files[] = {Road::FileReplacement((folder / "gone" / "f").string(), kind),
                                             clip.newFile("g", kind)};
            const uint8_t byte = 1;
            for (Road::FileReplacement& file : files) {
                file.write(&byte, 1);
            }
            EXPECT_FALSE(fs::exists(folder / "x" / "a"));
            EXPECT_EQ(names(folder / "gone"), pending);
            std::vector<std::string> waiting = pending;
            waiting.push_back("other");
            EXPECT_EQ(names(folder / "x"), waiting);
            fs::remove_all(folder / "gone");
            try {
                clip.commit(files);
                FAIL() << "the commit into a removed folder succeeded";
            } catch (const std::runtime_error& failure) {
                EXPECT_EQ(std::string(failure.what()),
                          "cannot write " + (folder / "gone" / "f").string() + ": No such file or directory");
            }
        }
        EXPECT_EQ(names(folder / "x"), std::vector<std::string>{"other"});

        Road::FileReplacement file = clip.newFile("g", kind);
        const uint8_t byte = 1;
        file.write(&byte, 1);
        clip.commit(std::span<Road::FileReplacement>(&file, 1));
        EXPECT_EQ(fs::file_size(folder / "x" / "a" / "b" / "g"), 1u);
        EXPECT_EQ(names(folder / "x"), (std::vector<std::string>{"a", "other"}));
        EXPECT_EQ(names(folder / "x" / "a" / "b"), std::vector<std::string>{"g"});
    }
}

// A commit keeps every folder it made, as mkdir -p does, also those the path only passes through on
// its way to the folder (by a ".." after them): the files are where the path says.
TEST_F(NewFoldersTest, FoldersThatThePathPassesThroughStayAfterTheCommit)
{
    const struct {
        fs::path path;
        std::vector<fs::path> made; // besides the path's folder
    } cases[] = {{"y/../c7", {"y"}}, {"p/q/../../r", {"p", "p/q"}}, {"m/../m/n", {"m"}}, {"s/t/../u", {"s", "s/t"}}};
    for (const auto& kept : cases) {
        SCOPED_TRACE(kept.path);
        fs::remove_all(folder);
        fs::create_directory(folder);
        Road::NewFolders clip(folder / kept.path);
        Road::FileReplacement file = clip.newFile("f");
        const uint8_t byte = 1;
        file.write(&byte, 1);
        clip.commit(std::span<Road::FileReplacement>(&file, 1));
        EXPECT_EQ(fs::file_size(folder / kept.path / "f"), 1u);
        for (const fs::path& made : kept.made) {
            EXPECT_TRUE(fs::is_directory(folder / made)) << made << " was removed";
        }
    }
}

// A run that finds the folder another run just made, which that run then removes as its commit failed.
TEST_F(NewFoldersTest, FilesOfAFolderRemovedMeanwhileAreNamedInTheOneMadeAgain)
{
    fs::create_directories(folder / "clip");
    Road::NewFolders clip(folder / "clip");
    Road::FileReplacement file = clip.newFile("f");
    const uint8_t byte = 1;
    file.write(&byte, 1);
    // Where the file system refuses unnamed files, the new file's temporary name keeps the folder.
    std::error_code removal;
    fs::remove(folder / "clip", removal);
    if (makesUnnamedFiles()) {
        EXPECT_FALSE(removal) << removal.message();
    } else {
        EXPECT_TRUE(removal == std::errc::directory_not_empty) << removal.message();
    }
    clip.commit(std::span<Road::FileReplacement>(&file, 1));
    EXPECT_EQ(fs::file_size(folder / "clip" / "f"), 1u);
}

// A folder whose holding folder is gone for good (reached through a descriptor of it, removed after
// the file was made) is made again until the attempts run out: the commit then fails with the
// reason, having made nothing and leaving no descriptor open.
TEST_F(NewFoldersTest, FoldersRemovedAtEveryAttemptFailTheCommitOnceTheAttemptsRunOut)
{
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    fs::create_directory(folder / "gone");
    const int gone = ::open((folder / "gone").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(gone, 0);
    const fs::path clipFolder = fs::path("/proc/self/fd") / std::to_string(gone) / "clip";
    {
        Road::NewFolders clip(clipFolder);
        Road::FileReplacement file = clip.newFile("f");
        const uint8_t byte = 1;
        file.write(&byte, 1);
        fs::remove_all(folder / "gone"); // with the new file's temporary name, where it has one
        const auto before = openDescriptors();
        try {
            clip.commit(std::span<Road::FileReplacement>(&file, 1));
            ADD_FAILURE() << "the commit into a removed folder succeeded";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "cannot make the folder " + clipFolder.string() + ": No such file or directory");
        }
        EXPECT_EQ(openDescriptors(), before);
    }
    ::close(gone);
    EXPECT_TRUE(fs::is_empty(folder));
}

// Whether thread `tid` of this process sleeps in the system (as a wait for a lock does between its
// tries).
bool sleepsInTheSystem(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return (file >> number) && (number == SYS_clock_nanosleep || number == SYS_nanosleep);
}

// A commit that waits for the lock of a folder another run holds gives up when a signal from outside
// comes meanwhile: the process ends by it at once, with no file named in the folder.
TEST_F(NewFoldersTest, ASignalWhileTheCommitWaitsForTheLockEndsTheProcessWithNothingNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::create_directory(folder / "clip");
    const auto commitWhileLocked = [&] {
        Road::handleEndingSignals();
        const int held = ::open((folder / "clip").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (held < 0 || ::flock(held, LOCK_EX) != 0) {
            std::_Exit(2);
        }
        Road::NewFolders clip(folder / "clip");
        Road::FileReplacement file = clip.newFile("f");
        const uint8_t byte = 1;
        file.write(&byte, 1);
        const auto committer = static_cast<pid_t>(::syscall(SYS_gettid));
        std::thread([committer] {
            // The signal comes once the commit waits for the lock (it sleeps between its tries); a
            // commit that went on waiting after it is ended otherwise, so that the test fails
            // instead of hanging. Both bounds only guard against a hang.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!sleepsInTheSystem(committer) && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(4);
        }).detach();
        try {
            clip.commit(std::span<Road::FileReplacement>(&file, 1));
        } catch (...) {
        }
        std::_Exit(3);
    };
    EXPECT_EXIT(commitWhileLocked(), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(fs::is_empty(folder / "clip"));
}

// A folder of the path that is a file, or a symbolic link that leads nowhere (named with the folder
// it would lead to), and a name longer than the folder allows.
TEST_F(NewFoldersTest, AFolderThatCannotBeMadeIsRefusedAtOnce)
{
    std::ofstream(folder / "file") << "a file";
    fs::create_symlink("nowhere", folder / "dangling");
    const struct {
        fs::path path;
        const char* failed;
    } cases[] = {
        {folder / "file" / "clip", "cannot open the folder %: Not a directory"},
        {folder / "file", "cannot open the folder %: Not a directory"},
        {folder / "dangling" / "clip", "cannot open the folder %: @ is a symbolic link to nowhere, which does "
                                       "not exist"},
        {folder / "dangling", "cannot open the folder %: @ is a symbolic link to nowhere, which does not exist"},
        {folder / "new" / std::string(256, 'n') / "clip", "cannot make the folder %: File name too long"}};
    for (const auto& refused : cases) {
        try {
            const Road::NewFolders clip(refused.path);
            ADD_FAILURE() << refused.path << " was taken";
        } catch (const std::runtime_error& failure) {
            std::string expected = refused.failed;
            expected.replace(expected.find('%'), 1, refused.path.string());
            if (const size_t link = expected.find('@'); link != std::string::npos) {
                expected.replace(link, 1, (folder / "dangling").string());
            }
            EXPECT_EQ(std::string(failure.what()), expected);
        }
    }
    EXPECT_FALSE(fs::exists(folder / "new"));
}

// A commit refused its memory at any of its allocations leaves the folder as it found it: no folder
// made and no file named when the clip's folder is new, and the earlier files as they were when it
// holds an earlier clip; a commit that gets its memory names every file. Both kinds of new file,
// with names long enough that each of them is allocated.
TEST_F(NewFoldersTest, ACommitRefusedMemoryLeavesTheFolderAsItFoundIt)
{
    using NewFile = Road::FileReplacement::NewFile;
    const std::string fileNames[] = {"the-descriptor-of-the-clip.xml", "the-capture-set-of-its-frame.xml",
                                     "the-pixels-its-user-marked.xml", "the-mosaic-of-its-frame.raw"};
    const fs::path clipFolder = folder / "the-folders-of-the-clip" / "made-by-the-commit";
    for (const NewFile kind : {NewFile::Unnamed, NewFile::Named}) {
        for (const bool earlierClip : {false, true}) {
            SCOPED_TRACE(std::string(kind == NewFile::Named ? "named files" : "unnamed files") +
                         (earlierClip ? ", over an earlier clip" : ", into a new folder"));
            bool reached = true;
            size_t committed = 0;
            for (size_t refused = 1; reached; ++refused) {
                fs::remove_all(folder);
                fs::create_directory(folder);
                if (earlierClip) {
                    fs::create_directories(clipFolder);
                    for (const std::string& name : fileNames) {
                        std::ofstream(clipFolder / name) << "earlier";
                    }
                }
                bool failed = false;
                {
                    Road::NewFolders clip(clipFolder);
                    Road::FileReplacement files[] = {clip.newFile(fileNames[0], kind), clip.newFile(fileNames[1], kind),
                                                     clip.newFile(fileNames[2], kind),
                                                     clip.newFile(fileNames[3], kind)};
                    for (size_t file = 0; file < std::size(files); ++file) {
                        files[file].write(reinterpret_cast<const uint8_t*>(fileNames[file].data()),
                                          fileNames[file].size());
                    }
                    reached = TestSupport::runWithAllocationRefused(refused, [&] {
                        try {
                            clip.commit(files);
                        } catch (const std::bad_alloc&) {
                            failed = true;
                        }
                    });
                }
                SCOPED_TRACE("allocation " + std::to_string(refused) + " refused");
                if (!failed) {
                    ++committed;
                    for (const std::string& name : fileNames) {
                        std::ifstream in(clipFolder / name);
                        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), name);
                    }
                } else if (earlierClip) {
                    std::vector<std::string> earlier(std::begin(fileNames), std::end(fileNames));
                    std::sort(earlier.begin(), earlier.end());
                    EXPECT_EQ(names(clipFolder), earlier);
                    for (const std::string& name : fileNames) {
                        std::ifstream in(clipFolder / name);
                        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier") << name;
                    }
                } else {
                    EXPECT_EQ(names(folder), std::vector<std::string>{}) << "the refused commit left something";
                }
            }
            EXPECT_GE(committed, 1u) << "no commit got its memory";
        }
    }
}

} // namespace
