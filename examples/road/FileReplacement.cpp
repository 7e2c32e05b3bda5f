#include "FileReplacement.h"

#include "EndingSignals.h"
#include "ExtendedAttributes.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace Road {
namespace {

// Temporary names given so far, for the count in the next one.
std::atomic<unsigned> g_named{0};

// The name through which the system reaches an open descriptor again.
std::string descriptorPath(int file)
{
    return "/proc/self/fd/" + std::to_string(file);
}

// The path, without links, of the file or folder that file was opened on; false with errno set.
bool reachedPath(int file, std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(descriptorPath(file).c_str(), buffer, sizeof buffer);
    if (length < 0) {
        return false;
    }
    if (static_cast<size_t>(length) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    path.assign(buffer, static_cast<size_t>(length));
    return true;
}

bool isLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Whether the process may remove and rename files of other users in a sticky folder.
bool mayActForAnyOwner()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3]{};
    return ::syscall(SYS_capget, &header, capabilities) == 0 &&
           (capabilities[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Writes every byte; false with errno set when a write fails.
bool writeAll(int file, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(file, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Closes a descriptor when it goes.
class OpenFile {
public:
    explicit OpenFile(int file)
        : m_file(file)
    {
    }
    ~OpenFile()
    {
        if (m_file >= 0) {
            ::close(m_file);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return m_file; }

private:
    int m_file;
};

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether name in folder is the file status describes (a link to it is not).
bool namedIn(int folder, const std::string& name, const struct stat& status)
{
    struct stat named {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, status);
}

// Whether folder is one through which the system reaches this process's own descriptors: /proc/self/fd
// (the same folder as /proc/PID/fd), or the fd folder of one of its threads, /proc/self/task/TID/fd
// (/proc/thread-self/fd among them).
bool isOwnDescriptorFolder(int folder)
{
    struct stat status {};
    struct stat own {};
    if (::fstat(folder, &status) != 0) {
        return false;
    }
    if (::stat("/proc/self/fd", &own) == 0 && sameFile(status, own)) {
        return true;
    }
    const OpenFile thread(::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat named {};
    struct stat tasks {};
    struct stat ownTasks {};
    return thread.get() >= 0 && ::fstatat(thread.get(), "fd", &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(named, status) && ::fstatat(thread.get(), "..", &tasks, 0) == 0 &&
           ::stat("/proc/self/task", &ownTasks) == 0 && sameFile(tasks, ownTasks);
}

// The descriptor an entry of a descriptor folder names: decimal digits without a leading zero, as
// the system names them; -1 for another name.
int descriptorNumber(std::string_view name)
{
    if (name.empty() || (name.size() > 1 && name[0] == '0') ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    int descriptor = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
    return error == std::errc() && end == name.data() + name.size() ? descriptor : -1;
}

// The descriptor that an absolute path names by its spelling alone: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N and /proc/self/fd/N, with repeated slashes and "." names allowed; -1 for
// another path, and for one with a ".." name, which only the folders could resolve.
int spelledDescriptor(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        return -1;
    }
    std::vector<std::string_view> names;
    const std::string_view spelling(path);
    for (size_t start = 0; start < spelling.size();) {
        const size_t slash = std::min(spelling.find('/', start), spelling.size());
        const std::string_view name = spelling.substr(start, slash - start);
        if (name == "..") {
            return -1;
        }
        if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = slash + 1;
    }
    const auto starts = [&](std::initializer_list<std::string_view> head) {
        return names.size() == head.size() + 1 && std::equal(head.begin(), head.end(), names.begin());
    };
    if (names.size() == 2 && names[0] == "dev") {
        const std::string_view standard[] = {"stdin", "stdout", "stderr"};
        for (int descriptor = 0; descriptor < 3; ++descriptor) {
            if (names[1] == standard[descriptor]) {
                return descriptor;
            }
        }
    }
    return starts({"dev", "fd"}) || starts({"proc", "self", "fd"}) ? descriptorNumber(names.back()) : -1;
}

// The descriptor of this process that path (relative to the folder base) leads to, following the
// links of its last name as the system does, at most linksLeft of them; -1 when it leads to none.
// Where the path cannot be followed, its folder or its last name missing (a sandbox without /proc,
// whose /dev/stdout and /dev/fd lead nowhere, or without them), the descriptor that its spelling
// names is taken: spelling is the path's absolute text, empty when it is not known.
int descriptorReached(int base, const std::string& path, const std::string& spelling, int linksLeft)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (name.empty() || name == "." || name == "..") {
        return -1;
    }
    const OpenFile folder(::openat(base, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        return errno == ENOENT ? spelledDescriptor(spelling) : -1;
    }
    if (isOwnDescriptorFolder(folder.get())) {
        return descriptorNumber(name);
    }
    struct stat status {};
    if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? spelledDescriptor(spelling) : -1;
    }
    if (linksLeft == 0 || !S_ISLNK(status.st_mode)) {
        return -1;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(folder.get(), name.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) == sizeof target) {
        return -1;
    }
    const std::string next(target, static_cast<size_t>(length));
    const std::string nextSpelling = next[0] == '/'     ? next
                                     : spelling.empty() ? std::string()
                                                        : spelling.substr(0, spelling.rfind('/') + 1) + next;
    return descriptorReached(folder.get(), next, nextSpelling, linksLeft - 1);
}

// The process's descriptor that path leads to, whatever its spelling: /dev/stdin, /dev/stdout and
// /dev/stderr (links to /proc/self/fd/0, 1 and 2), /dev/fd/N (/dev/fd is a link to /proc/self/fd),
// /proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N, and any other path or link that the
// system takes through one of the process's descriptor folders; -1 when it leads to none. The
// choice follows what the folders are, not how the path spells them: the folder of each name is
// opened by the system and compared with the process's descriptor folders, and a link in the last
// name is followed as the system follows it. Only where the folders are missing does the spelling
// decide (descriptorReached).
int namedDescriptor(const std::string& path)
{
    // The system follows the path first, so that its guards apply: a path it refuses (a loop of
    // links, a link planted in a sticky folder) is left to the replacement, which reports why. One
    // that leads nowhere (ENOENT) may still name a descriptor that is not open, refused as such.
    const OpenFile reached(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (reached.get() < 0 && errno != ENOENT) {
        return -1;
    }
    constexpr int kMostLinks = 40; // as the system follows
    return descriptorReached(AT_FDCWD, path, path, kMostLinks);
}

// Opens the file that path leads to, its links followed by the system; at the end of a dangling link
// the system creates the file, as for a shell's `>`, and created tells so. -1 with errno set when it
// cannot: missing tells that path names no file yet (ENOENT, and path is no link); a dangling link
// whose file cannot be created (its folder missing, say) fails, as a shell's `>` fails there.
int openReached(const std::string& path, bool& created, bool& missing)
{
    const int file = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (file >= 0 || errno != ENOENT) {
        return file;
    }
    if (!isLink(path)) {
        missing = true;
        errno = ENOENT;
        return -1;
    }
    created = true;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

constexpr int kMostNamingAttempts = 100;
// Times a file is reached again when other runs replaced it meanwhile: a bound that only runs
// replacing it without pause could reach.
constexpr int kMostReachingAttempts = 100;

} // namespace

FileReplacement::FileReplacement(const std::string& path, NewFile newFile)
    : m_path(path)
{
    if (const int descriptor = namedDescriptor(path); descriptor >= 0) {
        openDescriptor(descriptor);
        return;
    }
    try {
        for (int attempt = 1; !replaceReached(newFile, attempt == kMostReachingAttempts); ++attempt) {
            discard();
        }
    } catch (...) {
        discard();
        throw;
    }
}

bool FileReplacement::replaceReached(NewFile newFile, bool lastAttempt)
{
    bool created = false;
    bool missing = false;
    const OpenFile reached(openReached(m_path, created, missing));
    if (reached.get() < 0 && !missing) {
        fail(errno);
    }
    struct stat earlier {};
    if (reached.get() >= 0 && ::fstat(reached.get(), &earlier) != 0) {
        fail(errno);
    }
    const bool exists = reached.get() >= 0 && !created;
    if (exists) {
        refuseStandardErrorFile(earlier);
    }
    if (reached.get() >= 0 && !S_ISREG(earlier.st_mode)) {
        m_file = ::open(descriptorPath(reached.get()).c_str(), O_WRONLY | O_CLOEXEC);
        if (m_file < 0) {
            failThroughProc(errno, "to open it");
        }
        return true;
    }
    openFolder(reached.get() >= 0 ? reachedFile(reached.get()) : std::filesystem::path(m_path));
    if (created) {
        // The new file takes this name at the commit; the empty file that told where goes at once.
        if (namedIn(m_folder, m_name, earlier)) {
            ::unlinkat(m_folder, m_name.c_str(), 0);
        }
    }
    // The system names a file it reached by the path it was reached by, which need not lead to it
    // any more: a deleted file is named "NAME (deleted)", and another run may have replaced the file
    // since. The file the path leads to now is reached anew; a file that it still leads to but
    // that has no name here is refused, as there is nothing to replace.
    if (exists && !namedIn(m_folder, m_name, earlier)) {
        struct stat now {};
        if (!lastAttempt && (::stat(m_path.c_str(), &now) != 0 || !sameFile(now, earlier))) {
            return false;
        }
        throw std::runtime_error("cannot write " + m_path +
                                 ": the file it leads to has no name here (it was deleted, say) to be replaced");
    }
    if (exists) {
        refuseStickyFolderOfAnother(earlier);
    }
    handleEndingSignals();
    // Readable by the owner alone when it replaces a file, until it has that file's permissions.
    makeNewFile(newFile, exists ? 0600 : 0666);
    if (exists) {
        keepAccess(reached.get(), earlier);
    }
    return true;
}

void FileReplacement::keepAccess(int reached, const struct stat& earlier)
{
    // The access ACL first: who else may read the file. Setting it sets the group's bits to its
    // mask, which the earlier file's group bits are.
    if (const std::string failure = carryExtendedAttributes(descriptorPath(reached), m_file); !failure.empty()) {
        throw std::runtime_error("cannot write " + m_path + ": " + failure);
    }
    mode_t mode = earlier.st_mode & 0777;
    if (::fchown(m_file, earlier.st_uid, earlier.st_gid) != 0 &&
        ::fchown(m_file, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
        // The process's own group must not get the bits meant for another; with an ACL these are its
        // mask, which then grants nobody but the owner anything.
        mode &= ~mode_t{S_IRWXG};
    }
    if (::fchmod(m_file, mode) != 0) {
        fail(errno);
    }
}

void FileReplacement::refuseStandardErrorFile(const struct stat& target) const
{
    // The null device keeps nothing: a run may send both its output and its messages there.
    struct stat messages {};
    const bool nullDevice = S_ISCHR(target.st_mode) && target.st_rdev == makedev(1, 3);
    if (!nullDevice && ::fstat(STDERR_FILENO, &messages) == 0 && sameFile(target, messages)) {
        throw std::runtime_error("cannot write " + m_path +
                                 ": it is the same file as standard error, which this run's messages go to");
    }
}

FileReplacement::FileReplacement(const std::string& path, int stagingFolder, NewFile newFile)
    : m_path(path)
    , m_name(std::filesystem::path(path).filename().string())
{
    try {
        m_folder = ::fcntl(stagingFolder, F_DUPFD_CLOEXEC, 0);
        if (m_folder < 0) {
            fail(errno);
        }
        m_folderPath = reachedFile(m_folder).string();
        m_staging = m_folderPath;
        handleEndingSignals();
        makeNewFile(newFile, 0666);
    } catch (...) {
        discard();
        throw;
    }
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::openDescriptor(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        fail(EBADF);
    }
    struct stat target {};
    if (::fstat(descriptor, &target) != 0) {
        fail(errno);
    }
    refuseStandardErrorFile(target);
    // The copy shares the descriptor's offset and its appending.
    m_file = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (m_file < 0) {
        fail(errno);
    }
}

std::filesystem::path FileReplacement::reachedFile(int file) const
{
    std::string path;
    if (!reachedPath(file, path)) {
        failThroughProc(errno, "to name the new file");
    }
    return path;
}

void FileReplacement::openFolder(const std::filesystem::path& target)
{
    m_name = target.filename().string();
    if (m_name.empty() || m_name == "." || m_name == "..") {
        fail(EISDIR);
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        fail(errno);
    }
    m_folderPath = reachedFile(m_folder).string();
}

void FileReplacement::refuseStickyFolderOfAnother(const struct stat& earlier) const
{
    // A sticky folder lets only the file's owner, the folder's owner and the superuser replace it.
    struct stat folder {};
    if (::fstat(m_folder, &folder) != 0) {
        fail(errno);
    }
    if ((folder.st_mode & S_ISVTX) != 0 && earlier.st_uid != ::geteuid() && folder.st_uid != ::geteuid() &&
        !mayActForAnyOwner()) {
        fail(EPERM);
    }
}

void FileReplacement::makeNewFile(NewFile newFile, mode_t mode)
{
    if (newFile == NewFile::Unnamed) {
        m_file = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_file >= 0) {
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR) { // EISDIR: a system without O_TMPFILE
            fail(errno);
        }
    }
    giveTemporaryName([&](const char* name) {
        m_file = ::openat(m_folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return m_file >= 0;
    });
}

void FileReplacement::giveTemporaryName(const std::function<bool(const char*)>& create)
{
    for (int attempt = 1;; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".pending-%08x-%04x.tmp", static_cast<unsigned>(::getpid()),
                      g_named++ & 0xffffu);
        m_temporary = m_folderPath + "/" + name;
        if (!recordTemporary(m_temporary.c_str())) {
            m_temporary.clear();
            throw std::runtime_error("cannot write " + m_path + ": too many files are being written at once");
        }
        if (create(name)) {
            return;
        }
        const int error = errno;
        releaseTemporary(m_temporary.c_str());
        m_temporary.clear();
        if (error != EEXIST || attempt == kMostNamingAttempts) {
            fail(error);
        }
    }
}

void FileReplacement::placeIn(int folder)
{
    const int placed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (placed < 0) {
        fail(errno);
    }
    // Every name is allocated before the file moves, so that a failure to allocate leaves it where
    // discard() finds it.
    std::string placedPath;
    std::string placedTemporary;
    int error = 0;
    try {
        if (!reachedPath(placed, placedPath)) {
            error = errno;
        } else if (!m_temporary.empty()) {
            placedTemporary = placedPath + "/" + temporaryName();
        }
    } catch (...) {
        ::close(placed);
        throw;
    }
    if (error != 0) {
        ::close(placed);
        failThroughProc(error, "to name the new file");
    }
    const int staging = std::exchange(m_folder, placed);
    m_folderPath = std::move(placedPath);
    if (m_temporary.empty()) {
        ::close(staging);
        const std::string unnamed = descriptorPath(m_file);
        giveTemporaryName([&](const char* name) {
            if (::linkat(AT_FDCWD, unnamed.c_str(), m_folder, name, AT_SYMLINK_FOLLOW) == 0) {
                return true;
            }
            if (errno == EXDEV) {
                failToPlace(EXDEV);
            }
            return false;
        });
    } else {
        // The temporary name moves to the same name in the folder (the commit holds signals back).
        const char* name = temporaryName();
        if (::renameat(staging, name, m_folder, name) != 0) {
            const int error = errno;
            ::unlinkat(staging, name, 0);
            ::close(staging);
            releaseTemporary(m_temporary.c_str());
            m_temporary.clear();
            failToPlace(error);
        }
        ::close(staging);
        releaseTemporary(m_temporary.c_str());
        m_temporary = std::move(placedTemporary);
        recordTemporary(m_temporary.c_str()); // the slot just released
    }
    m_staging.clear();
}

void FileReplacement::failToPlace(int error) const
{
    if (error == EXDEV) {
        throw std::runtime_error("cannot write " + m_path + ": its folder is on another file system than " + m_staging +
                                 ", where the file was written until the folder was made (something was mounted "
                                 "in between)");
    }
    fail(error);
}

const char* FileReplacement::temporaryName() const
{
    return m_temporary.c_str() + m_temporary.rfind('/') + 1;
}

void FileReplacement::write(const uint8_t* data, size_t size)
{
    if (!writeAll(m_file, data, size)) {
        fail(errno);
    }
}

void FileReplacement::commit()
{
    if (m_folder < 0) {
        giveName();
        return;
    }
    commitReplacements(std::span<FileReplacement>(this, 1));
}

bool FileReplacement::writesToAStream() const
{
    struct stat status {};
    return writesInPlace() && ::fstat(m_file, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

void FileReplacement::fail(int error) const
{
    throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(error));
}

void FileReplacement::failThroughProc(int error, const char* use) const
{
    // An open descriptor always has its name there while /proc is mounted.
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        throw std::runtime_error("cannot write " + m_path + ": /proc is needed " + use);
    }
    fail(error);
}

void FileReplacement::sync()
{
    if (m_folder >= 0 && ::fsync(m_file) != 0) {
        fail(errno);
    }
}

void FileReplacement::giveName()
{
    if (m_folder < 0) {
        const int file = std::exchange(m_file, -1);
        if (::close(file) != 0) {
            fail(errno);
        }
        return;
    }
    linkTemporaryName();
    if (::renameat(m_folder, temporaryName(), m_folder, m_name.c_str()) != 0) {
        fail(errno);
    }
    releaseTemporary(m_temporary.c_str());
    m_temporary.clear();
    // The bytes were synced: closing reports nothing more.
    discard();
}

void FileReplacement::linkTemporaryName()
{
    if (m_folder < 0 || !m_temporary.empty()) {
        return;
    }
    const std::string unnamed = descriptorPath(m_file);
    giveTemporaryName(
        [&](const char* name) { return ::linkat(AT_FDCWD, unnamed.c_str(), m_folder, name, AT_SYMLINK_FOLLOW) == 0; });
}

void FileReplacement::discard()
{
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    if (!m_temporary.empty()) {
        ::unlinkat(m_folder, temporaryName(), 0);
        releaseTemporary(m_temporary.c_str());
        m_temporary.clear();
    }
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

void commitReplacements(std::span<FileReplacement> replacements, int folder)
{
    try {
        for (FileReplacement& replacement : replacements) {
            replacement.sync();
        }
        const EndingSignalsHeld held;
        // Every file gets its temporary name first, which is where memory is allocated: the renames
        // that follow allocate nothing, so that a shortage of memory leaves no file renamed.
        for (FileReplacement& replacement : replacements) {
            if (!replacement.m_staging.empty()) {
                replacement.placeIn(folder);
            }
            replacement.linkTemporaryName();
        }
        for (FileReplacement& replacement : replacements) {
            if (replacement.m_folder >= 0) {
                replacement.giveName();
            }
        }
    } catch (...) {
        for (FileReplacement& replacement : replacements) {
            replacement.discard();
        }
        throw;
    }
}

} // namespace Road
