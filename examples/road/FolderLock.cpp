#include "FolderLock.h"

#include "EndingSignals.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Road {

namespace {

// How long a lock is waited for before `waiting` is called, and how often it is tried meanwhile.
constexpr std::chrono::milliseconds kQuietWait{1000};
constexpr std::chrono::milliseconds kRetryPeriod{10};

// Throws for the folder `name` (relative to `base`), shown as `folder`, that could not be opened or
// locked for the system's `error`.
[[noreturn]] void failToLock(int base, const char* name, const std::filesystem::path& folder, int error)
{
    struct stat entry {};
    if (error == ENOENT && ::fstatat(base, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
        std::error_code unread;
        const std::filesystem::path target = std::filesystem::read_symlink(folder, unread);
        throw std::runtime_error("clip folder " + folder.string() + " is a symbolic link to " +
                                 (unread ? std::string("a path") : target.string()) + ", which does not exist");
    }
    if (error == ENOENT) {
        throw std::runtime_error("clip folder " + folder.string() + " does not exist");
    }
    // Not a directory: the path leads to a file, or a part of it is one.
    struct stat found {};
    if (error == ENOTDIR && ::fstatat(base, name, &found, 0) == 0 && !S_ISDIR(found.st_mode)) {
        throw std::runtime_error("clip folder " + folder.string() + " is not a folder");
    }
    throw std::runtime_error("cannot lock " + folder.string() + ": " + std::strerror(error));
}

// flock() that goes on through signals; 0 or the system's error.
int lockOrError(int descriptor, int operation)
{
    int locked = 0;
    do {
        locked = ::flock(descriptor, operation);
    } while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

// Waits for the lock, trying it without blocking every kRetryPeriod, and calls `waiting` once after
// kQuietWait. A blocking flock() would go on through a signal that is held back (it restarts after the
// handler), so the wait polls and gives up with EINTR when one is held.
int waitForLock(int descriptor, int operation, const std::function<void()>& waiting)
{
    const auto quietEnd = std::chrono::steady_clock::now() + kQuietWait;
    bool told = !waiting;
    int error = lockOrError(descriptor, operation | LOCK_NB);
    while (error == EWOULDBLOCK) {
        if (endingSignalHeld()) {
            return EINTR;
        }
        if (!told && std::chrono::steady_clock::now() >= quietEnd) {
            told = true;
            waiting();
        }
        std::this_thread::sleep_for(kRetryPeriod);
        error = lockOrError(descriptor, operation | LOCK_NB);
    }
    return error;
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, Kind kind, const std::function<void()>& waiting)
    : FolderLock(AT_FDCWD, folder.c_str(), folder, kind, waiting)
{
}

FolderLock::FolderLock(int folder, const std::filesystem::path& shown, Kind kind, const std::function<void()>& waiting)
    : FolderLock(folder, ".", shown, kind, waiting)
{
}

FolderLock::FolderLock(int base, const char* name, const std::filesystem::path& shown, Kind kind,
                       const std::function<void()>& waiting)
    : m_descriptor(::openat(base, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_descriptor < 0) {
        if (errno == EACCES) {
            return;
        }
        failToLock(base, name, shown, errno);
    }
    if (const int error = waitForLock(m_descriptor, kind == Kind::Shared ? LOCK_SH : LOCK_EX, waiting)) {
        ::close(m_descriptor);
        failToLock(base, name, shown, error);
    }
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor of the folder releases the lock.
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

} // namespace Road
