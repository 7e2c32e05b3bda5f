#include "FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace Road {

namespace {

[[noreturn]] void failToLock(const std::filesystem::path& folder, int error)
{
    throw std::runtime_error("cannot lock " + folder.string() + ": " + std::strerror(error));
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, Kind kind)
    : m_descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_descriptor < 0) {
        failToLock(folder, errno);
    }
    int locked = 0;
    do {
        locked = ::flock(m_descriptor, kind == Kind::Shared ? LOCK_SH : LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(m_descriptor);
        failToLock(folder, error);
    }
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor of the folder releases the lock.
    ::close(m_descriptor);
}

} // namespace Road
