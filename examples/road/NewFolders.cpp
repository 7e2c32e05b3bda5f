#include "NewFolders.h"

#include "EndingSignals.h"
#include "FolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Road {

namespace {

// How often the folders are made again when another run removes one of them meanwhile.
constexpr int kMostAttempts = 100;

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

} // namespace

struct NewFolders::MadeFolder {
    int parent; // a descriptor of the folder that holds it
    std::string name;
    dev_t device;
    ino_t inode;
};

struct NewFolders::WalkedFolder {
    dev_t device;
    ino_t inode;
};

NewFolders::NewFolders(const std::filesystem::path& folder)
    : m_folder(folder)
    , m_absolute(folder.is_absolute())
{
    for (const std::filesystem::path& part : folder) {
        if (!part.empty() && part != "/") {
            m_parts.push_back(part.string());
        }
    }
    m_nearest = ::open(m_absolute ? "/" : ".", kFolderFlags);
    if (m_nearest < 0) {
        fail("open", errno);
    }
    try {
        for (; m_existing < m_parts.size(); ++m_existing) {
            const char* name = m_parts[m_existing].c_str();
            const int next = ::openat(m_nearest, name, kFolderFlags);
            if (next < 0) {
                const int error = errno;
                struct stat entry {};
                if (error == ENOENT && ::fstatat(m_nearest, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                    break;
                }
                if (error == ENOENT && S_ISLNK(entry.st_mode)) {
                    failAtDanglingLink();
                }
                fail("open", error);
            }
            ::close(m_nearest);
            m_nearest = next;
        }
        if (m_existing == m_parts.size()) {
            return;
        }
        // What making the folders at the commit would meet, found now.
        if (::faccessat(m_nearest, ".", W_OK | X_OK, AT_EACCESS) != 0) {
            fail("make", errno);
        }
        const long longestName = ::fpathconf(m_nearest, _PC_NAME_MAX);
        for (size_t part = m_existing; part < m_parts.size(); ++part) {
            if (longestName > 0 && m_parts[part].size() > static_cast<size_t>(longestName)) {
                fail("make", ENAMETOOLONG);
            }
        }
    } catch (...) {
        ::close(m_nearest);
        throw;
    }
}

NewFolders::~NewFolders()
{
    if (m_nearest >= 0) {
        ::close(m_nearest);
    }
}

FileReplacement NewFolders::newFile(const std::string& name, FileReplacement::NewFile kind) const
{
    const std::string path = (m_folder / name).string();
    struct stat entry {};
    if (m_existing == m_parts.size() &&
        (::fstatat(m_nearest, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)) {
        return FileReplacement(path, kind);
    }
    // Named in the folder that the commit finds, also where another run removed this one meanwhile.
    return FileReplacement(path, m_nearest, kind);
}

void NewFolders::commit(std::span<FileReplacement> files, const std::function<void()>& waiting)
{
    // Synced first, so that a signal from outside is held back for the naming alone.
    for (FileReplacement& file : files) {
        file.sync();
    }
    // Held back until the folders that this run made are named into or removed again.
    const EndingSignalsHeld held;
    std::vector<MadeFolder> made;
    std::vector<WalkedFolder> walked; // the folders that the path went through at the last attempt
    std::optional<FolderLock> lock;   // released after the folders made in vain are removed
    int folder = -1;
    try {
        walked.reserve(m_parts.size()); // so that the walk itself allocates nothing
        for (int attempt = 1; folder < 0; ++attempt) {
            int parent = -1;
            walked.clear();
            folder = openFolders(made, walked, parent);
            if (folder >= 0) {
                try {
                    lock.emplace(folder, m_folder, FolderLock::Kind::Exclusive, waiting);
                } catch (...) {
                    if (parent >= 0) {
                        ::close(parent);
                    }
                    throw;
                }
                // Another run that failed may have removed the folder before it released the lock.
                struct stat locked {};
                struct stat named {};
                const bool inPlace = parent < 0 || (::fstat(folder, &locked) == 0 &&
                                                    ::fstatat(parent, m_parts.back().c_str(), &named, 0) == 0 &&
                                                    locked.st_dev == named.st_dev && locked.st_ino == named.st_ino);
                if (parent >= 0) {
                    ::close(parent);
                }
                if (!inPlace) {
                    lock.reset();
                    ::close(folder);
                    folder = -1;
                }
            }
            if (folder < 0 && attempt == kMostAttempts) {
                fail("make", ENOENT);
            }
        }
        commitReplacements(files, folder);
    } catch (...) {
        if (folder >= 0) {
            ::close(folder);
        }
        removeEmpty(made);
        throw;
    }
    ::close(folder);
    // The folders made that the path went through stay, as mkdir -p leaves them, also one that the
    // path only passes through (y of y/../c). Those it no longer goes through are empty (the path
    // changed meanwhile) and go.
    std::erase_if(made, [&walked](const MadeFolder& folder) {
        const bool onPath = std::any_of(walked.begin(), walked.end(), [&folder](const WalkedFolder& passed) {
            return passed.device == folder.device && passed.inode == folder.inode;
        });
        if (onPath) {
            ::close(folder.parent);
        }
        return onPath;
    });
    removeEmpty(made);
}

int NewFolders::openFolders(std::vector<MadeFolder>& made, std::vector<WalkedFolder>& walked, int& parent) const
{
    int current = ::open(m_absolute ? "/" : ".", kFolderFlags);
    if (current < 0) {
        fail("open", errno);
    }
    for (size_t part = 0; part < m_parts.size(); ++part) {
        const char* name = m_parts[part].c_str();
        int next = ::openat(current, name, kFolderFlags);
        if (next < 0 && errno == ENOENT) {
            // Its record is allocated before the folder is made, so that a folder made is always
            // recorded, and removed again when the commit fails.
            std::string madeName;
            try {
                if (made.size() == made.capacity()) {
                    made.reserve(made.size() + m_parts.size());
                }
                madeName = name;
            } catch (...) {
                ::close(current);
                throw;
            }
            if (::mkdirat(current, name, 0777) == 0) {
                struct stat status {};
                const int holder = ::fcntl(current, F_DUPFD_CLOEXEC, 0);
                if (holder >= 0 && ::fstatat(current, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                    made.push_back({holder, std::move(madeName), status.st_dev, status.st_ino});
                } else if (holder >= 0) {
                    ::close(holder);
                }
            } else if (errno != EEXIST && errno != ENOENT) {
                const int error = errno;
                ::close(current);
                fail("make", error);
            }
            next = ::openat(current, name, kFolderFlags);
        }
        if (next < 0) {
            // ENOENT: a folder of the path was removed meanwhile, by another run that failed.
            const int error = errno;
            ::close(current);
            if (error == ENOENT) {
                return -1;
            }
            fail("open", error);
        }
        struct stat opened {};
        if (::fstat(next, &opened) == 0) {
            walked.push_back({opened.st_dev, opened.st_ino});
        }
        if (part + 1 == m_parts.size()) {
            parent = current;
            return next;
        }
        ::close(current);
        current = next;
    }
    parent = -1;
    return current;
}

void NewFolders::removeEmpty(std::vector<MadeFolder>& made) const
{
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        struct stat status {};
        if (::fstatat(folder->parent, folder->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_dev == folder->device && status.st_ino == folder->inode) {
            ::unlinkat(folder->parent, folder->name.c_str(), AT_REMOVEDIR);
        }
        ::close(folder->parent);
    }
    made.clear();
}

void NewFolders::failAtDanglingLink() const
{
    std::filesystem::path link = m_absolute ? "/" : "";
    for (size_t part = 0; part <= m_existing; ++part) {
        link /= m_parts[part];
    }
    std::error_code unread;
    const std::filesystem::path target = std::filesystem::read_symlink(link, unread);
    throw std::runtime_error("cannot open the folder " + m_folder.string() + ": " + link.string() +
                             " is a symbolic link to " + (unread ? std::string("a path") : target.string()) +
                             ", which does not exist");
}

void NewFolders::fail(const char* action, int error) const
{
    throw std::runtime_error(std::string("cannot ") + action + " the folder " + m_folder.string() + ": " +
                             std::strerror(error));
}

} // namespace Road
