#include "FolderLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Road {

namespace {

// How long a lock is waited for before `waiting` is called, and how often it is tried meanwhile.
constexpr std::chrono::milliseconds kQuietWait{1000};
constexpr std::chrono::milliseconds kRetryPeriod{10};

[[noreturn]] void failToLock(const std::filesystem::path& folder, int error)
{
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

// Waits for the lock, trying it without blocking for kQuietWait before `waiting` is called and the
// wait blocks.
int waitForLock(int descriptor, int operation, const std::function<void()>& waiting)
{
    const auto quietEnd = std::chrono::steady_clock::now() + kQuietWait;
    int error = lockOrError(descriptor, operation | LOCK_NB);
    while (error == EWOULDBLOCK && std::chrono::steady_clock::now() < quietEnd) {
        std::this_thread::sleep_for(kRetryPeriod);
        error = lockOrError(descriptor, operation | LOCK_NB);
    }
    if (error != EWOULDBLOCK) {
        return error;
    }
    if (waiting) {
        waiting();
    }
    return lockOrError(descriptor, operation);
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, Kind kind, const std::function<void()>& waiting)
    : m_descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_descriptor < 0) {
        if (errno == EACCES && kind == Kind::Shared) {
            return;
        }
        failToLock(folder, errno);
    }
    if (const int error = waitForLock(m_descriptor, kind == Kind::Shared ? LOCK_SH : LOCK_EX, waiting)) {
        ::close(m_descriptor);
        failToLock(folder, error);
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
