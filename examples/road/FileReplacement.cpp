#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Road {
namespace {

[[noreturn]] void failWriting(const std::string& path, int error)
{
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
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

// Writes and closes; 0, or the errno of the first failure.
int writeAndClose(int file, const uint8_t* data, size_t size)
{
    const int error = writeAll(file, data, size) ? 0 : errno;
    if (::close(file) != 0 && error == 0) {
        return errno;
    }
    return error;
}

// A new file beside target under a name that no other file has (target.PID.N.tmp); -1 with errno
// set when none can be made.
int createTemporary(const std::string& target, std::string& name)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = target + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0 || errno != EEXIST) {
            return file;
        }
    }
    return -1;
}

} // namespace

void replaceFile(const std::string& path, const uint8_t* data, size_t size)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const int error = file < 0 ? errno : writeAndClose(file, data, size);
        if (error != 0) {
            failWriting(path, error);
        }
        return;
    }
    std::string target = path;
    std::error_code unresolved;
    if (std::filesystem::is_symlink(path, unresolved)) {
        const std::filesystem::path resolved = std::filesystem::canonical(path, unresolved);
        if (!unresolved) {
            target = resolved.string();
        }
    }
    std::string temporary;
    const int file = createTemporary(target, temporary);
    if (file < 0) {
        failWriting(path, errno);
    }
    int error = writeAndClose(file, data, size);
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        failWriting(path, error);
    }
}

} // namespace Road
