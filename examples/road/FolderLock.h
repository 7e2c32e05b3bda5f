// A lock on a folder, held while the object lives: flock() on a descriptor of the folder itself.
// make_synthetic_clip holds an exclusive one while it gives a clip's new files their names, and
// develop_clip a shared one while it opens them, so that a reader sees one run's whole clip and
// runs that write the same folder take turns. Neither holds it while it reads or writes a file's
// bytes, so that a clip file that is a FIFO (fed by a pipe) is never waited for under the lock. The
// lock is advisory: it orders the programs that take it, not others.
#pragma once

#include <filesystem>
#include <functional>

namespace Road {

class FolderLock {
public:
    enum class Kind { Shared, Exclusive };

    // Waits until the lock is granted; when another holds it for a second, calls `waiting` once (if
    // given) and waits on. The wait gives up when an ending signal is held back (EndingSignals.h), so
    // that the process ends soon. The lock on a folder that the process may search but not read (a
    // folder of mode 711 or 733, which opens only for reading) is not taken: the folder's files are
    // then read and named as they are, without a lock. Throws std::runtime_error("clip folder FOLDER
    // does not exist") for a missing folder, std::runtime_error("clip folder FOLDER is not a folder")
    // for a path that leads to another kind of file, and std::runtime_error("cannot lock FOLDER: <the
    // system's reason>") for one that cannot be opened otherwise or locked.
    FolderLock(const std::filesystem::path& folder, Kind kind, const std::function<void()>& waiting = {});
    // The same for the folder open as `folder` (any descriptor of it, O_PATH too), named `shown` in
    // messages.
    FolderLock(int folder, const std::filesystem::path& shown, Kind kind, const std::function<void()>& waiting = {});
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    FolderLock(int base, const char* name, const std::filesystem::path& shown, Kind kind,
               const std::function<void()>& waiting);

    int m_descriptor; // -1 when the lock was not taken for want of permission
};

} // namespace Road
