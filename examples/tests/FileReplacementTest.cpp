// The example hosts' file replacement: what the new file keeps of the one it replaces, where links
// lead it, which names it can write, and what is left in the folder when a signal ends the process.
#include "../road/FileReplacement.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / (std::string("examples-replacement-") + test.name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override { fs::remove_all(folder); }

    // Why replacing path with text failed; empty when it was replaced.
    static std::string replacingFailure(const fs::path& path, const std::string& text)
    {
        try {
            Road::FileReplacement file(path.string());
            file.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            file.commit();
            return {};
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

    static std::string contents(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    static mode_t permissions(const fs::path& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }

    fs::path folder;
};

// A protected file stays protected: the new file has the permission bits of the one it replaces,
// not the default ones; a file that did not exist gets the default (0666 less the umask).
TEST_F(FileReplacementTest, TheNewFileHasThePermissionsOfTheFileItReplaces)
{
    const mode_t umask = ::umask(022);
    for (const mode_t earlier : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0664}, mode_t{0755}}) {
        SCOPED_TRACE(::testing::Message() << "an earlier file of mode 0" << std::oct << earlier);
        const fs::path path = folder / "out.png";
        std::ofstream(path) << "an earlier file";
        ASSERT_EQ(::chmod(path.c_str(), earlier), 0);
        EXPECT_EQ(replacingFailure(path, "a picture"), "");
        EXPECT_EQ(contents(path), "a picture");
        EXPECT_EQ(permissions(path), earlier);
        fs::remove(path);
    }
    ::umask(027);
    EXPECT_EQ(replacingFailure(folder / "new.png", "a picture"), "");
    EXPECT_EQ(permissions(folder / "new.png"), mode_t{0640});
    ::umask(umask);
}

// The owner and group of the replaced file are kept where the process may give them; where it may
// not give the group, the group's bits are cleared rather than handed to the process's own group.
// The process must be the superuser to make a file of another owner and then be someone else.
TEST_F(FileReplacementTest, TheNewFileHasTheOwnerAndGroupOfTheFileItReplacesWherePossible)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making files of other owners takes the superuser";
    }
    const fs::path path = folder / "out.png";
    std::ofstream(path) << "an earlier file";
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(replacingFailure(path, "a picture"), "");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // Another user (not in the file's group) replaces it in a folder open to all.
    for (fs::path above = folder.parent_path(); above != above.root_path(); above = above.parent_path()) {
        if (::stat(above.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
            GTEST_SKIP() << "other users cannot reach " << folder;
        }
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const auto replaceAsAnotherUser = [&] {
        if (::setgid(65534) != 0 || ::setgroups(0, nullptr) != 0 || ::setuid(65534) != 0) {
            std::_Exit(2);
        }
        std::_Exit(replacingFailure(path, "another picture").empty() ? 0 : 1);
    };
    EXPECT_EXIT(replaceAsAnotherUser(), ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(contents(path), "another picture");
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
}

// A link stays a link, and the file at the end of its chain is replaced, or created when the link
// dangles, as a shell's `>` creates it; a loop of links is refused, as the system refuses it.
TEST_F(FileReplacementTest, ALinkLeadsToTheFileThatIsWrittenAndStaysALink)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links; // name, target
        bool earlierFile;
        const char* written; // the file at the end of the chain
    };
    const Case cases[] = {
        {"a link to a file", {{"link.png", "out.png"}}, true, "out.png"},
        {"a dangling link", {{"link.png", "out.png"}}, false, "out.png"},
        {"a dangling chain into a folder",
         {{"link.png", "sub/link2"}, {"sub/link2", "../sub/out.png"}},
         false,
         "sub/out.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder / "sub");
        for (const auto& [name, target] : c.links) {
            fs::create_symlink(target, folder / name);
        }
        if (c.earlierFile) {
            std::ofstream(folder / c.written) << "an earlier file";
        }
        EXPECT_EQ(replacingFailure(folder / "link.png", "a picture"), "");
        EXPECT_EQ(contents(folder / c.written), "a picture");
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
        }
        fs::remove_all(folder / "sub");
        for (const auto& [name, target] : c.links) {
            fs::remove(folder / name);
        }
        fs::remove(folder / c.written);
        EXPECT_EQ(names(), std::vector<std::string>{}); // nothing else written
    }

    fs::create_symlink("loop2.png", folder / "loop.png");
    fs::create_symlink("loop.png", folder / "loop2.png");
    EXPECT_EQ(replacingFailure(folder / "loop.png", "a picture"),
              "cannot write " + (folder / "loop.png").string() + ": " + std::strerror(ELOOP));
    EXPECT_TRUE(fs::is_symlink(folder / "loop.png"));
    EXPECT_EQ(names(), (std::vector<std::string>{"loop.png", "loop2.png"}));
}

// The temporary file's name is short: a file of the longest name the system allows can be written.
TEST_F(FileReplacementTest, AFileOfTheLongestNameIsWritten)
{
    for (const size_t length : {size_t{244}, size_t{255}}) {
        SCOPED_TRACE(::testing::Message() << "a name of " << length << " bytes");
        const std::string name = std::string(length - 4, 'n') + ".png";
        EXPECT_EQ(replacingFailure(folder / name, "a picture"), "");
        EXPECT_EQ(contents(folder / name), "a picture");
        EXPECT_EQ(names(), std::vector<std::string>{name});
        fs::remove(folder / name);
    }
}

// A signal that ends the process while it writes takes the temporary files with it, whichever
// files the process has open; the process still ends by that signal. A signal the process ignores
// stays ignored.
TEST_F(FileReplacementTest, ASignalThatEndsTheProcessRemovesItsTemporaryFiles)
{
    struct Case {
        const char* name;
        int signal;
        bool sizeLimit; // the signal comes from a write beyond the file size limit
    };
    const Case cases[] = {
        {"SIGINT", SIGINT, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGXFSZ", SIGXFSZ, false},
        {"a write beyond the file size limit", SIGXFSZ, true},
    };
    std::ofstream(folder / "out.png") << "an earlier file";
    const std::vector<uint8_t> picture(64 * 1024, 0x5a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto writeUntilEnded = [&] {
            Road::FileReplacement out((folder / "out.png").string());
            Road::FileReplacement other((folder / "other.raw").string());
            other.write(picture.data(), picture.size());
            if (c.sizeLimit) {
                const rlimit limit{16 * 1024, RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            } else {
                ::raise(c.signal);
            }
            out.write(picture.data(), picture.size());
            std::_Exit(0);
        };
        EXPECT_EXIT(writeUntilEnded(), ::testing::KilledBySignal(c.signal), "");
        EXPECT_EQ(names(), std::vector<std::string>{"out.png"});
        EXPECT_EQ(contents(folder / "out.png"), "an earlier file");
    }

    const auto writeIgnoringHangUp = [&] {
        std::signal(SIGHUP, SIG_IGN);
        Road::FileReplacement out((folder / "out.png").string());
        ::raise(SIGHUP);
        out.write(picture.data(), picture.size());
        out.commit();
        std::_Exit(0);
    };
    EXPECT_EXIT(writeIgnoringHangUp(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(folder / "out.png").size(), picture.size());
}

} // namespace
