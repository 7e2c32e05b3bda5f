#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Road {
namespace {

// The signals whose default action ends the process while it may be writing a file.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// The names of the temporary files that exist, for the signal handler: a name is set in a free
// slot before its file is created and cleared once the file is renamed or removed.
constexpr size_t kMostTemporaries = 16;
std::atomic<const char*> g_temporaries[kMostTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the names");

// While a set of files is renamed, an ending signal is held back (the last one to come is kept)
// and acted on once the renames are done.
std::atomic<int> g_holding{0};
std::atomic<int> g_heldSignal{0};

// Temporary files created so far, for their names.
std::atomic<unsigned> g_created{0};

// Async-signal-safe: removes the temporary files and ends the process by the signal's default
// action. In the handler the signal stays blocked until the handler returns.
void removeTemporariesAndEnd(int signal)
{
    for (const std::atomic<const char*>& slot : g_temporaries) {
        if (const char* name = slot.load()) {
            ::unlink(name);
        }
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

void onEndingSignal(int signal)
{
    g_heldSignal.store(signal);
    if (g_holding.load() == 0) {
        removeTemporariesAndEnd(signal);
    }
}

// Handles the ending signals whose action is the default one; a signal that the process ignores or
// handles itself is left alone.
void handleEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kEndingSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (int signal : kEndingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == SIG_DFL) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

class SignalsHeld {
public:
    SignalsHeld() { ++g_holding; }
    ~SignalsHeld()
    {
        if (--g_holding == 0) {
            if (const int signal = g_heldSignal.load()) {
                removeTemporariesAndEnd(signal);
            }
        }
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// Puts name in a free slot; false when there is none.
bool claimSlot(const char* name)
{
    for (std::atomic<const char*>& slot : g_temporaries) {
        const char* expected = nullptr;
        if (slot.compare_exchange_strong(expected, name)) {
            return true;
        }
    }
    return false;
}

void releaseSlot(const char* name)
{
    for (std::atomic<const char*>& slot : g_temporaries) {
        const char* expected = name;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

// The file that path names once its symbolic links are followed: path itself, or the end of the
// chain of links it starts, which need not exist. The folders on the way are left to the system.
// False with errno set for a chain longer than the system follows, or a link that cannot be read.
bool followLinks(std::filesystem::path& path)
{
    constexpr int kMostLinks = 40;
    std::error_code error;
    for (int links = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)); ++links) {
        const std::filesystem::path to = std::filesystem::read_symlink(path, error);
        if (links == kMostLinks || error) {
            errno = links == kMostLinks ? ELOOP : error.value();
            return false;
        }
        path = path.parent_path() / to;
    }
    return true;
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

} // namespace

FileReplacement::FileReplacement(const std::string& path)
    : m_path(path)
{
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        m_file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_file < 0) {
            fail(errno);
        }
        return;
    }
    std::filesystem::path target = path;
    if (!followLinks(target)) {
        fail(errno);
    }
    m_target = target.string();
    handleEndingSignals();
    for (unsigned attempt = 0; attempt < 100 && m_file < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".pending-%08x-%04x.tmp", static_cast<unsigned>(::getpid()),
                      g_created++ & 0xffffu);
        m_temporary = (target.parent_path() / name).string();
        if (!claimSlot(m_temporary.c_str())) {
            throw std::runtime_error("cannot write " + m_path + ": too many files are being written at once");
        }
        // Readable by the owner alone when it replaces a file, until it has that file's permissions.
        m_file = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (m_file < 0) {
            const int error = errno;
            releaseSlot(m_temporary.c_str());
            if (error != EEXIST || attempt + 1 == 100) {
                fail(error);
            }
        }
    }
    if (exists) {
        mode_t mode = existing.st_mode & 0777;
        if (::fchown(m_file, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(m_file, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            mode &= ~mode_t{S_IRWXG}; // the process's own group must not get the bits meant for another
        }
        if (::fchmod(m_file, mode) != 0) {
            const int error = errno;
            discard();
            fail(error);
        }
    }
}

FileReplacement::~FileReplacement()
{
    discard();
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

void FileReplacement::close()
{
    int error = 0;
    if (!m_temporary.empty() && ::fsync(m_file) != 0) {
        error = errno;
    }
    if (::close(m_file) != 0 && error == 0) {
        error = errno;
    }
    m_file = -1;
    if (error != 0) {
        fail(error);
    }
}

void FileReplacement::rename()
{
    if (m_temporary.empty()) {
        return;
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        fail(errno);
    }
    releaseSlot(m_temporary.c_str());
    m_temporary.clear();
}

void FileReplacement::discard()
{
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        releaseSlot(m_temporary.c_str());
        m_temporary.clear();
    }
}

void commitReplacements(std::span<FileReplacement> replacements)
{
    for (FileReplacement& replacement : replacements) {
        replacement.close();
    }
    const SignalsHeld held;
    for (FileReplacement& replacement : replacements) {
        replacement.rename();
    }
}

} // namespace Road
