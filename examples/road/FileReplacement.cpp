#include "FileReplacement.h"

#include "EndingSignals.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Road {
namespace {

// Temporary names given so far, for the count in the next one.
std::atomic<unsigned> g_named{0};

// The descriptor that path names (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N);
// -1 when it names none.
int namedDescriptor(std::string_view path)
{
    constexpr std::pair<std::string_view, int> kStandard[] = {
        {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& [name, descriptor] : kStandard) {
        if (path == name) {
            return descriptor;
        }
    }
    for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (!path.starts_with(folder)) {
            continue;
        }
        const std::string_view number = path.substr(folder.size());
        int descriptor = -1;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), descriptor);
        const bool digits = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
        if (digits && error == std::errc() && end == number.data() + number.size()) {
            return descriptor;
        }
    }
    return -1;
}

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

// Opens the file that path leads to, its links followed by the system; at the end of a dangling link
// the system creates the file, as for a shell's `>`, and created tells so. -1 with errno set when the
// path leads nowhere (ENOENT: to no file yet).
int openReached(const std::string& path, bool& created)
{
    const int file = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (file >= 0 || errno != ENOENT || !isLink(path)) {
        return file;
    }
    created = true;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

constexpr int kMostNamingAttempts = 100;

} // namespace

FileReplacement::FileReplacement(const std::string& path, NewFile newFile)
    : m_path(path)
{
    if (const int descriptor = namedDescriptor(path); descriptor >= 0) {
        openDescriptor(descriptor);
        return;
    }
    try {
        bool created = false;
        const OpenFile reached(openReached(path, created));
        if (reached.get() < 0 && errno != ENOENT) {
            fail(errno);
        }
        struct stat earlier {};
        if (reached.get() >= 0 && ::fstat(reached.get(), &earlier) != 0) {
            fail(errno);
        }
        if (reached.get() >= 0 && !S_ISREG(earlier.st_mode)) {
            m_file = ::open(descriptorPath(reached.get()).c_str(), O_WRONLY | O_CLOEXEC);
            if (m_file < 0) {
                fail(errno);
            }
            return;
        }
        openFolder(reached.get() >= 0 ? reachedFile(reached.get()) : std::filesystem::path(path));
        if (created) {
            // The new file takes this name at the commit; the empty file that told where goes at once.
            struct stat now {};
            if (::fstatat(m_folder, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == earlier.st_dev &&
                now.st_ino == earlier.st_ino) {
                ::unlinkat(m_folder, m_name.c_str(), 0);
            }
        }
        const bool exists = reached.get() >= 0 && !created;
        if (exists) {
            refuseStickyFolderOfAnother(earlier);
        }
        handleEndingSignals();
        // Readable by the owner alone when it replaces a file, until it has that file's permissions.
        makeNewFile(newFile, exists ? 0600 : 0666);
        if (exists) {
            mode_t mode = earlier.st_mode & 0777;
            if (::fchown(m_file, earlier.st_uid, earlier.st_gid) != 0 &&
                ::fchown(m_file, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
                mode &= ~mode_t{S_IRWXG}; // the process's own group must not get the bits meant for another
            }
            if (::fchmod(m_file, mode) != 0) {
                fail(errno);
            }
        }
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
        fail(errno);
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
    commitReplacements(std::span<FileReplacement>(this, 1));
}

void FileReplacement::fail(int error) const
{
    throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(error));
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
    if (m_temporary.empty()) {
        const std::string unnamed = descriptorPath(m_file);
        giveTemporaryName([&](const char* name) {
            return ::linkat(AT_FDCWD, unnamed.c_str(), m_folder, name, AT_SYMLINK_FOLLOW) == 0;
        });
    }
    if (::renameat(m_folder, temporaryName(), m_folder, m_name.c_str()) != 0) {
        fail(errno);
    }
    releaseTemporary(m_temporary.c_str());
    m_temporary.clear();
    // The bytes were synced: closing reports nothing more.
    discard();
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

void commitReplacements(std::span<FileReplacement> replacements)
{
    for (FileReplacement& replacement : replacements) {
        replacement.sync();
    }
    const EndingSignalsHeld held;
    for (FileReplacement& replacement : replacements) {
        replacement.giveName();
    }
}

} // namespace Road
