// A lock on a folder, held while the object lives: flock() on a descriptor of the folder itself.
// make_synthetic_clip holds an exclusive one while it writes and replaces a clip's files, and
// develop_clip a shared one while it reads them, so that a reader sees one run's whole clip and
// runs that write the same folder take turns. The lock is advisory: it orders the programs that
// take it, not others.
#pragma once

#include <filesystem>

namespace Road {

class FolderLock {
public:
    enum class Kind { Shared, Exclusive };

    // Waits until the lock is granted. Throws std::runtime_error("cannot lock FOLDER: <the system's
    // reason>") for a folder that cannot be opened (missing, not a folder) or locked.
    FolderLock(const std::filesystem::path& folder, Kind kind);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_descriptor;
};

} // namespace Road
