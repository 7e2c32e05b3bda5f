// The example hosts' file replacement: what the new file keeps of the one it replaces, where links
// lead it, which names it can write, and what is left in the folder when a signal ends the process.
#include "../road/FileReplacement.h"

#include "TestFolderFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public TestSupport::TestFolderFixture {
protected:
    FileReplacementTest()
        : TestFolderFixture("examples-replacement-")
    {
    }

    // Why replacing path with text failed; empty when it was replaced.
    static std::string
    replacingFailure(const fs::path& path, const std::string& text,
                     Road::FileReplacement::NewFile newFile = Road::FileReplacement::NewFile::Unnamed)
    {
        try {
            Road::FileReplacement file(path.string(), newFile);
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

    // Why a replacement of path could not be made; empty when it was.
    static std::string makingFailure(const fs::path& path)
    {
        try {
            const Road::FileReplacement file(path.string());
            return {};
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

    // Why other users cannot reach the test's folder; empty when they can.
    // Why this process cannot make files of other owners and become another user (the ids 4321,
    // 4322 and nobody's, 65534), or nothing when it can: that takes the superuser, and those ids
    // mapped, which a user namespace that maps root alone leaves out.
    std::string otherOwnersUnavailable() const
    {
        if (::geteuid() != 0) {
            return "making files of other owners takes the superuser";
        }
        const fs::path probe = folder / "owner-probe";
        std::ofstream(probe).close();
        const bool given = ::chown(probe.c_str(), 4321, 4322) == 0 && ::chown(probe.c_str(), 65534, 65534) == 0;
        const int error = errno;
        fs::remove(probe);
        if (!given) {
            return std::string("the superuser here cannot give files to other owners (") + std::strerror(error) +
                   "): a user namespace that maps no other user";
        }
        return {};
    }

    std::string unreachableByOthers() const
    {
        for (fs::path above = folder.parent_path(); above != above.root_path(); above = above.parent_path()) {
            struct stat status {};
            if (::stat(above.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
                return "other users cannot reach " + folder.string();
            }
        }
        return {};
    }

    // In a child: the process becomes the user nobody, or ends.
    static void becomeNobody()
    {
        if (::setgid(65534) != 0 || ::setgroups(0, nullptr) != 0 || ::setuid(65534) != 0) {
            std::_Exit(2);
        }
    }

    static mode_t permissions(const fs::path& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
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
    if (const std::string reason = otherOwnersUnavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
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

    // Another user (not in the group root) replaces a 644 file of root in a folder open to all.
    if (const std::string reason = unreachableByOthers(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const auto replaceAsAnotherUser = [&] {
        becomeNobody();
        std::_Exit(replacingFailure(path, "another picture").empty() ? 0 : 1);
    };
    EXPECT_EXIT(replaceAsAnotherUser(), ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(contents(path), "another picture");
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
}

// A link stays a link, and the file at the end of its chain is replaced, or created when the link
// dangles, as a shell's `>` creates it; a link into a folder that does not exist and a loop of links
// are refused, as the system refuses them.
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

    // A dangling link into a folder that does not exist fails with the system's reason, as a shell's
    // `>` does, and stays: its own name is not taken for a file to create.
    using NewFile = Road::FileReplacement::NewFile;
    for (const NewFile newFile : {NewFile::Unnamed, NewFile::Named}) {
        SCOPED_TRACE(newFile == NewFile::Named ? "a dangling link into no folder, named files"
                                               : "a dangling link into no folder");
        fs::create_symlink("no-such-folder/out.png", folder / "link.png");
        fs::create_symlink("link.png", folder / "chain.png");
        for (const char* name : {"link.png", "chain.png"}) {
            EXPECT_EQ(replacingFailure(folder / name, "a picture", newFile),
                      "cannot write " + (folder / name).string() + ": " + std::strerror(ENOENT));
            EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
        }
        EXPECT_EQ(names(), (std::vector<std::string>{"chain.png", "link.png"}));
        fs::remove(folder / "link.png");
        fs::remove(folder / "chain.png");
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

// However the process ends while it writes, the folder holds nothing new and the earlier file is
// whole: the new files have no name until the commit. Where the file system refuses unnamed files,
// the named ones are removed by a handler of every signal whose default action ends the process (all
// but SIGKILL), which then ends it by that signal: there a SIGKILL leaves their temporary names. A
// signal the process ignores stays ignored.
TEST_F(FileReplacementTest, AnEndingWhileWritingLeavesNothingBehind)
{
    const bool unnamedFiles = makesUnnamedFiles();
    using NewFile = Road::FileReplacement::NewFile;
    enum class Cause { Raised, SizeLimit, ClosedPipe, Abort };
    struct Case {
        const char* name;
        int signal;
        Cause cause;
        bool handled; // by the named files' handler, so that they can be tested too
    };
    const Case cases[] = {
        {"SIGINT", SIGINT, Cause::Raised, true},
        {"SIGTERM", SIGTERM, Cause::Raised, true},
        {"SIGHUP", SIGHUP, Cause::Raised, true},
        {"SIGQUIT", SIGQUIT, Cause::Raised, true},
        {"SIGUSR1", SIGUSR1, Cause::Raised, true},
        {"a real-time signal", SIGRTMIN + 1, Cause::Raised, true},
        {"a write beyond the file size limit", SIGXFSZ, Cause::SizeLimit, true},
        {"a write to a pipe that nobody reads", SIGPIPE, Cause::ClosedPipe, true},
        {"abort()", SIGABRT, Cause::Abort, true},
        {"SIGKILL", SIGKILL, Cause::Raised, false},
    };
    const std::vector<uint8_t> picture(64 * 1024, 0x5a);
    for (const NewFile newFile : {NewFile::Unnamed, NewFile::Named}) {
        for (const Case& c : cases) {
            if (newFile == NewFile::Named && !c.handled) {
                continue;
            }
            fs::remove_all(folder);
            fs::create_directories(folder);
            std::ofstream(folder / "out.png") << "an earlier file";
            SCOPED_TRACE(::testing::Message() << c.name << (newFile == NewFile::Named ? ", named files" : ""));
            const auto writeUntilEnded = [&] {
                // From the default action, whatever the runner ignores (a job started in the
                // background ignores SIGINT and SIGQUIT, one under nohup SIGHUP): the replacement
                // leaves a signal that its program ignores alone.
                std::signal(c.signal, SIG_DFL);
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                Road::FileReplacement out((folder / "out.png").string(), newFile);
                Road::FileReplacement other((folder / "other.raw").string(), newFile);
                other.write(picture.data(), picture.size());
                int messages[2];
                switch (c.cause) {
                case Cause::Raised:
                    ::raise(c.signal);
                    break;
                case Cause::SizeLimit: {
                    const rlimit limit{16 * 1024, RLIM_INFINITY};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    break;
                }
                case Cause::ClosedPipe:
                    if (::pipe(messages) == 0 && ::close(messages[0]) == 0) {
                        ::write(messages[1], "a message", 9);
                    }
                    break;
                case Cause::Abort:
                    std::abort();
                }
                out.write(picture.data(), picture.size());
                std::_Exit(0);
            };
            EXPECT_EXIT(writeUntilEnded(), ::testing::KilledBySignal(c.signal), "");
            std::vector<std::string> left = names();
            if (!c.handled && !unnamedFiles) {
                EXPECT_EQ(std::erase_if(left, isPendingName), 2u) << "the new files' temporary names";
            }
            EXPECT_EQ(left, std::vector<std::string>{"out.png"});
            EXPECT_EQ(contents(folder / "out.png"), "an earlier file");
        }
    }

    const auto writeIgnoringHangUp = [&] {
        std::signal(SIGHUP, SIG_IGN);
        Road::FileReplacement out((folder / "out.png").string(), NewFile::Named);
        ::raise(SIGHUP);
        out.write(picture.data(), picture.size());
        out.commit();
        std::_Exit(0);
    };
    EXPECT_EXIT(writeIgnoringHangUp(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(folder / "out.png").size(), picture.size());
    EXPECT_EQ(names(), std::vector<std::string>{"out.png"});
}

// A path that names a descriptor is written through it, at its offset or at its end when it appends:
// an earlier log that standard output appends to keeps its lines, and the lines written around the
// picture stay around it. The same file named by its own path is replaced whole.
TEST_F(FileReplacementTest, StandardOutputIsWrittenThroughItsDescriptor)
{
    struct Case {
        const char* name;
        int flags;
        const char* before; // written through the same descriptor before the picture
        const char* after;  // and after it
        const char* file;   // what the file holds then
    };
    const Case cases[] = {
        {"appending to a log", O_WRONLY | O_APPEND, "", "", "an earlier log\na picture"},
        {"lines around the picture", O_WRONLY | O_TRUNC, "first\n", "last\n", "first\na picturelast\n"},
    };
    const fs::path path = folder / "log.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path) << "an earlier log\n";
        const int file = ::open(path.c_str(), c.flags);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, c.before, std::strlen(c.before)), static_cast<ssize_t>(std::strlen(c.before)));
        const auto replaceStandardOutput = [&] {
            if (::dup2(file, STDOUT_FILENO) < 0) {
                std::_Exit(2);
            }
            std::_Exit(replacingFailure("/dev/stdout", "a picture").empty() ? 0 : 1);
        };
        EXPECT_EXIT(replaceStandardOutput(), ::testing::ExitedWithCode(0), "");
        ASSERT_EQ(::write(file, c.after, std::strlen(c.after)), static_cast<ssize_t>(std::strlen(c.after)));
        ::close(file);
        EXPECT_EQ(contents(path), c.file);
        EXPECT_EQ(names(), std::vector<std::string>{"log.txt"});
    }
    EXPECT_EQ(replacingFailure(path, "another picture"), "");
    EXPECT_EQ(contents(path), "another picture");
}

// Every path that the system takes to the process's standard output is written through it, as
// /dev/stdout is, whatever its spelling: the choice follows the folders the path goes through, not
// its text. A log that standard output appends to keeps its earlier lines.
TEST_F(FileReplacementTest, EverySpellingOfStandardOutputIsWrittenThroughIt)
{
    fs::create_symlink("/dev/stdout", folder / "link.png");
    fs::create_symlink("/dev/./fd", folder / "fd");
    // PID and TID stand for the writing process's and its thread's.
    const std::vector<std::string> spellings = {"/dev/stdout",
                                                "//dev/stdout",
                                                "/dev//stdout",
                                                "/dev/./stdout",
                                                "/dev/fd/1",
                                                "/proc/self/fd/1",
                                                "/proc/thread-self/fd/1",
                                                "/proc/self/../self/fd/1",
                                                "/proc/PID/fd/1",
                                                "/proc/self/task/TID/fd/1",
                                                (folder / "link.png").string(),
                                                (folder / "fd/1").string()};
    const fs::path path = folder / "log.txt";
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        std::ofstream(path) << "an earlier log\n";
        const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(file, 0);
        const auto replaceStandardOutput = [&] {
            if (::dup2(file, STDOUT_FILENO) < 0) {
                std::_Exit(2);
            }
            std::string written = spelling;
            const std::pair<std::string, pid_t> ids[] = {{"PID", ::getpid()}, {"TID", ::gettid()}};
            for (const auto& [name, id] : ids) {
                if (const size_t at = written.find(name); at != std::string::npos) {
                    written.replace(at, name.size(), std::to_string(id));
                }
            }
            std::_Exit(replacingFailure(written, "a picture").empty() ? 0 : 1);
        };
        EXPECT_EXIT(replaceStandardOutput(), ::testing::ExitedWithCode(0), "");
        ::close(file);
        EXPECT_EQ(contents(path), "an earlier log\na picture");
        EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
        EXPECT_EQ(names(), (std::vector<std::string>{"fd", "link.png", "log.txt"}));
    }
}

// A pipe, a socket or a file without a name, named as a descriptor, gets the bytes in place and no
// file appears for it; a pipe named by its path too. A descriptor that was not opened for writing is
// refused.
TEST_F(FileReplacementTest, ADescriptorOrAPipeIsWrittenInPlace)
{
    struct Case {
        const char* name;
        int written; // the end the replacement writes to
        int read;    // the end the bytes are read from
        std::string path;
    };
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK), 0);
    int socketEnds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, socketEnds), 0);
    const int unnamed = ::open((folder / "g.bin").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(unnamed, 0);
    fs::remove(folder / "g.bin");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    const int fifoRead = ::open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifoRead, 0);
    const Case cases[] = {
        {"a pipe", pipeEnds[1], pipeEnds[0], "/dev/fd/" + std::to_string(pipeEnds[1])},
        {"a socket", socketEnds[0], socketEnds[1], "/proc/self/fd/" + std::to_string(socketEnds[0])},
        {"an unlinked file", unnamed, unnamed, "/proc/self/fd/" + std::to_string(unnamed)},
        {"a pipe named by its path", -1, fifoRead, (folder / "fifo").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replacingFailure(c.path, "a picture"), "");
        char read[16] = {};
        EXPECT_EQ(c.written == unnamed ? ::pread(c.read, read, sizeof read, 0) : ::read(c.read, read, sizeof read), 9);
        EXPECT_STREQ(read, "a picture");
        EXPECT_EQ(names(), std::vector<std::string>{"fifo"});
    }
    EXPECT_EQ(replacingFailure("/dev/fd/" + std::to_string(pipeEnds[0]), "a picture"),
              "cannot write /dev/fd/" + std::to_string(pipeEnds[0]) + ": " + std::strerror(EBADF));
    for (const int file : {pipeEnds[0], pipeEnds[1], socketEnds[0], socketEnds[1], unnamed, fifoRead}) {
        ::close(file);
    }
}

// An output that cannot be named is found when the replacement is made, before the work: a name
// longer than the folder allows, a file of another user in a sticky folder, which the system lets
// the process neither remove nor rename over.
TEST_F(FileReplacementTest, AnOutputThatCannotBeNamedIsFoundAtOnce)
{
    const fs::path tooLong = folder / std::string(256, 'n');
    EXPECT_EQ(makingFailure(tooLong), "cannot write " + tooLong.string() + ": " + std::strerror(ENAMETOOLONG));

    if (const std::string reason = otherOwnersUnavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    if (const std::string reason = unreachableByOthers(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const fs::path sticky = folder / "sticky";
    fs::create_directory(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    std::ofstream(sticky / "theirs.png") << "another user's file";
    ASSERT_EQ(::chown((sticky / "theirs.png").c_str(), 4321, 4321), 0);
    ASSERT_EQ(::chmod((sticky / "theirs.png").c_str(), 0666), 0);
    const auto makeAsAnotherUser = [&] {
        becomeNobody();
        std::fputs(makingFailure(sticky / "theirs.png").c_str(), stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(makeAsAnotherUser(), ::testing::ExitedWithCode(0),
                "^cannot write " + (sticky / "theirs.png").string() + ": " + std::strerror(EPERM) + "$");
    EXPECT_EQ(contents(sticky / "theirs.png"), "another user's file");
}

// The system follows the output's links, so its guard against links planted in a sticky folder by
// another user applies: such a link is not followed to the user's own file, while the user's own
// link there is.
TEST_F(FileReplacementTest, ALinkPlantedByAnotherUserInAStickyFolderIsNotFollowed)
{
    if (std::ifstream("/proc/sys/fs/protected_symlinks").get() != '1') {
        GTEST_SKIP() << "fs.protected_symlinks is off here: the system follows every link";
    }
    if (const std::string reason = otherOwnersUnavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    if (const std::string reason = unreachableByOthers(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const fs::path home = folder / "home";
    const fs::path sticky = folder / "sticky";
    fs::create_directory(home);
    fs::create_directory(sticky);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    std::ofstream(home / ".profile") << "the user's profile";
    ASSERT_EQ(::chown((home / ".profile").c_str(), 65534, 65534), 0);
    struct Case {
        uid_t linkOwner;
        const char* failure;
        const char* profile;
    };
    const Case cases[] = {{4321, std::strerror(EACCES), "the user's profile"}, {65534, "", "a picture"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a link of user " << c.linkOwner);
        fs::create_symlink(home / ".profile", sticky / "out.png");
        ASSERT_EQ(::lchown((sticky / "out.png").c_str(), c.linkOwner, c.linkOwner), 0);
        const auto replaceAsTheUser = [&] {
            becomeNobody();
            std::fputs(replacingFailure(sticky / "out.png", "a picture").c_str(), stderr);
            std::_Exit(0);
        };
        const std::string failure =
            *c.failure ? "^cannot write " + (sticky / "out.png").string() + ": " + c.failure + "$" : "^$";
        EXPECT_EXIT(replaceAsTheUser(), ::testing::ExitedWithCode(0), failure);
        EXPECT_EQ(contents(home / ".profile"), c.profile);
        EXPECT_TRUE(fs::is_symlink(sticky / "out.png"));
        fs::remove(sticky / "out.png");
    }
}

// The file that standard error writes to is never the output: the messages would land in the
// picture, or go to a file the picture replaced. It is refused whatever leads there: its own path, a
// link, /dev/stderr. The null device, which keeps nothing, takes both.
TEST_F(FileReplacementTest, TheFileOfStandardErrorIsRefused)
{
    const fs::path log = folder / "log.txt";
    std::ofstream(log) << "an earlier log\n";
    fs::create_symlink("log.txt", folder / "link.txt");
    struct Case {
        std::string messages; // the file standard error writes to
        std::string output;
        bool refused;
    };
    const Case cases[] = {
        {log.string(), log.string(), true},  {log.string(), (folder / "link.txt").string(), true},
        {log.string(), "/dev/stderr", true}, {log.string(), "/dev/fd/2", true},
        {"/dev/null", "/dev/null", false},   {"/dev/null", "/dev/stderr", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " with standard error on " + c.messages);
        const auto replaceBesideTheMessages = [&] {
            const int saved = ::dup(STDERR_FILENO);
            const int messages = ::open(c.messages.c_str(), O_WRONLY | O_APPEND);
            if (saved < 0 || messages < 0 || ::dup2(messages, STDERR_FILENO) < 0) {
                std::_Exit(2);
            }
            const std::string failure = replacingFailure(c.output, "a picture");
            ::dup2(saved, STDERR_FILENO);
            std::fputs(failure.c_str(), stderr);
            std::_Exit(0);
        };
        const std::string failure = c.refused ? "^cannot write " + c.output +
                                                    ": it is the same file as standard error, which this run's "
                                                    "messages go to$"
                                              : "^$";
        EXPECT_EXIT(replaceBesideTheMessages(), ::testing::ExitedWithCode(0), failure);
        EXPECT_EQ(contents(log), "an earlier log\n");
        EXPECT_EQ(names(), (std::vector<std::string>{"link.txt", "log.txt"}));
    }
}

// An access ACL as the system stores it (system.posix_acl_access): a version, then entries of a tag,
// permissions and an id, in the order of their tags.
std::string accessAcl(std::initializer_list<std::array<uint32_t, 3>> entries)
{
    std::string bytes;
    const auto append = [&](uint32_t value, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    append(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        append(tag, 2);
        append(permissions, 2);
        append(id, 4);
    }
    return bytes;
}

// The value of an extended attribute of path; empty when it has none.
std::string attribute(const fs::path& path, const char* name)
{
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<size_t>(size));
}

// A replaced file keeps who may read it: its access ACL (a user given access, the owning group none)
// and its user's own extended attributes come with it, and its group's bits stay the ACL's mask, not
// access for the owning group. An attribute that cannot be carried refuses the replacement and keeps
// the earlier file.
TEST_F(FileReplacementTest, TheNewFileKeepsTheAccessListAndAttributesOfTheFileItReplaces)
{
    constexpr uint32_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kMask = 0x10, kOther = 0x20;
    constexpr uint32_t kNoId = 0xffffffff;
    const std::string acl = accessAcl(
        {{kUserObject, 6, kNoId}, {kUser, 6, 1}, {kGroupObject, 0, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});
    const fs::path path = folder / "out.png";
    std::ofstream(path) << "an earlier file";
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(path.c_str(), "user.origin", "made here", 9, 0) != 0) {
        GTEST_SKIP() << "the file system of " << folder << " takes no ACL or user attribute: " << std::strerror(errno);
    }
    ASSERT_EQ(permissions(path), mode_t{0660}); // the mask
    EXPECT_EQ(replacingFailure(path, "a picture"), "");
    EXPECT_EQ(contents(path), "a picture");
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(path, "user.origin"), "made here");
    EXPECT_EQ(permissions(path), mode_t{0660});

    // An attribute that the replacing user may not read: of their own file, which they may write alone.
    if (const std::string reason = otherOwnersUnavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    if (const std::string reason = unreachableByOthers(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    const auto replaceAsTheOwner = [&] {
        becomeNobody();
        std::fputs(replacingFailure(path, "another picture").c_str(), stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(replaceAsTheOwner(), ::testing::ExitedWithCode(0),
                "^cannot write " + path.string() +
                    ": its extended attribute user.origin cannot be kept: " + std::strerror(EACCES) + "$");
    EXPECT_EQ(contents(path), "a picture");
    EXPECT_EQ(names(), std::vector<std::string>{"out.png"});
}

// Runs check in a child process whose mount namespace hides /proc, as a sandbox or a chroot may:
// /dev/stdout and /dev/fd then lead nowhere. The child's exit status: 0 for success, 1 for failure
// (check says why on standard error), 77 when the namespace cannot be made.
int runWithoutProc(const std::function<bool()>& check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
            std::_Exit(77);
        }
        std::_Exit(check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where the descriptor folders cannot be followed (no /proc), /dev/stdout, /dev/fd/N and
// /proc/self/fd/N still name the descriptor, and the picture goes through it.
TEST_F(FileReplacementTest, StandardOutputIsNamedByItsSpellingWithoutProc)
{
    const fs::path path = folder / "log.txt";
    for (const std::string spelling : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "//dev/./stdout"}) {
        SCOPED_TRACE(spelling);
        std::ofstream(path) << "an earlier log\n";
        const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(file, 0);
        const int status = runWithoutProc([&] {
            if (::access("/proc/self", F_OK) == 0 || ::dup2(file, STDOUT_FILENO) < 0) {
                return false;
            }
            const std::string failure = replacingFailure(spelling, "a picture");
            std::fputs(failure.c_str(), stderr);
            return failure.empty();
        });
        ::close(file);
        if (status == 77) {
            GTEST_SKIP() << "no mount namespace without /proc can be made here (it takes the superuser)";
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(contents(path), "an earlier log\na picture");
        EXPECT_EQ(names(), std::vector<std::string>{"log.txt"});
    }
}

// Without /proc no new file can be named, and the failure says so rather than "No such file or
// directory", which would read as if the output's folder were missing: for a new file, one that
// replaces another, one whose folder is made later (a clip's), and a device, which is opened through
// /proc too. A folder that is missing is still reported as missing.
TEST_F(FileReplacementTest, WithoutProcTheFailureSaysThatProcIsNeeded)
{
    std::ofstream(folder / "earlier.png") << "an earlier picture";
    struct Case {
        std::string path;
        bool staged; // made in the test's folder until its own folder exists
        std::string reason;
    };
    const std::string needed = "/proc is needed to name the new file";
    const Case cases[] = {
        {(folder / "out.png").string(), false, needed},
        {(folder / "earlier.png").string(), false, needed},
        {(folder / "new" / "clip.xml").string(), true, needed},
        {"/dev/null", false, "/proc is needed to open it"},
        {(folder / "missing" / "out.png").string(), false, std::strerror(ENOENT)},
    };
    const int staging = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(staging, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int status = runWithoutProc([&] {
            std::string failure;
            try {
                if (c.staged) {
                    const Road::FileReplacement file(c.path, staging);
                } else {
                    const Road::FileReplacement file(c.path);
                }
            } catch (const std::runtime_error& error) {
                failure = error.what();
            }
            const std::string expected = "cannot write " + c.path + ": " + c.reason;
            if (failure != expected) {
                std::fprintf(stderr, "%s\n", failure.c_str());
            }
            return failure == expected;
        });
        if (status == 77) {
            ::close(staging);
            GTEST_SKIP() << "no mount namespace without /proc can be made here (it takes the superuser)";
        }
        EXPECT_EQ(status, 0);
    }
    ::close(staging);
    EXPECT_EQ(contents(folder / "earlier.png"), "an earlier picture");
    EXPECT_EQ(names(), std::vector<std::string>{"earlier.png"});
}

// Another process's descriptor names the file it holds: a file with a name is replaced by that
// name; a deleted one, which the system names "NAME (deleted)", has no name to be replaced and is
// refused, and no file of that name is made.
TEST_F(FileReplacementTest, AnotherProcessesDeletedFileIsRefused)
{
    const fs::path path = folder / "log.txt";
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "a deleted file" : "a file with a name");
        std::ofstream(path) << "an earlier log\n";
        const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(file, 0);
        if (deleted) {
            fs::remove(path);
        }
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::pause();
            std::_Exit(0);
        }
        ::close(file);
        ASSERT_GT(holder, 0);
        const std::string held = "/proc/" + std::to_string(holder) + "/fd/" + std::to_string(file);
        const std::string failure = replacingFailure(held, "a picture");
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        if (deleted) {
            EXPECT_EQ(failure, "cannot write " + held +
                                   ": the file it leads to has no name here (it was deleted, say) to be replaced");
            EXPECT_EQ(names(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(contents(path), "a picture");
            EXPECT_EQ(names(), std::vector<std::string>{"log.txt"});
        }
    }
}

} // namespace
