// The folder of a run's new files and the folders of its path that are missing, which are made only
// when the files take their names: until then the new files have no name in the nearest folder of
// the path that exists, so that a run that fails or is ended before has made nothing and has nothing
// to remove. The commit makes the folders, takes the folder's exclusive lock (FolderLock.h) and names
// the files, with the signals from outside held back; when it fails, it removes the folders it made
// that are still empty, innermost first, before it releases the lock. A commit that succeeds keeps
// every folder it made on the path, as mkdir -p does, also one the path only passes through (y of
// y/../c). It removes a folder through the
// folder that holds it and only while that name still leads to the folder it made, so that a folder
// that another process made meanwhile (after a link on the path changed, say) stays.
#pragma once

#include "FileReplacement.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Road {

class NewFolders {
public:
    // Opens the nearest folder of `folder` that exists (the folder itself when it exists) and makes
    // nothing. Throws std::runtime_error at once when the folder could not be opened ("cannot open the
    // folder <folder>: <reason>": a part of the path that is no folder) or a missing folder could not
    // be made ("cannot make the folder <folder>: <reason>": a nearest folder in which the process may
    // not make one, no permission or a read-only file system, or a missing name longer than its file
    // system allows). The commit fails alike.
    explicit NewFolders(const std::filesystem::path& folder);
    ~NewFolders();
    NewFolders(const NewFolders&) = delete;
    NewFolders& operator=(const NewFolders&) = delete;

    // The replacement of the file `name` of the folder: a FileReplacement of its path. When the folder
    // is missing, its new file waits unnamed in the nearest existing folder; when the folder has no
    // such name yet, in the folder. Either takes its name in the folder that the commit finds then.
    // kind is as for a FileReplacement: Named gives the new file its temporary name at once.
    FileReplacement newFile(const std::string& name,
                            FileReplacement::NewFile kind = FileReplacement::NewFile::Unnamed) const;

    // Makes the missing folders (again, where another run removed one meanwhile), takes the folder's
    // exclusive lock and commits the replacements (commitReplacements). Those written in place are
    // left open, for their own commit(). While another run holds the lock, `waiting` is called as
    // FolderLock calls it (once a lock has been waited for a second).
    void commit(std::span<FileReplacement> files, const std::function<void()>& waiting = {});

private:
    struct MadeFolder;
    struct WalkedFolder;
    int openFolders(std::vector<MadeFolder>& made, std::vector<WalkedFolder>& walked, int& parent) const;
    void removeEmpty(std::vector<MadeFolder>& made) const;
    [[noreturn]] void fail(const char* action, int error) const;
    // Throws for the folder whose part m_parts[m_existing] is a symbolic link that leads nowhere.
    [[noreturn]] void failAtDanglingLink() const;

    std::filesystem::path m_folder;
    std::vector<std::string> m_parts; // the names of its path, after the first ("/" or ".")
    bool m_absolute = false;
    size_t m_existing = 0; // how many of m_parts existed at the start
    int m_nearest = -1;    // the nearest folder that existed at the start
};

} // namespace Road
