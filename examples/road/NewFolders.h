// The folders of a path that a run creates, taken away again when the run fails: a failed run leaves
// the file system as it found it. Only the folders this object created are removed, each only while
// it is empty, innermost first: when the object is destroyed before keep(), and when a signal ends the
// process (EndingSignals.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Road {

class NewFolders {
public:
    // Creates the folders of `folder` that are missing, as std::filesystem::create_directories does,
    // and throws its std::filesystem::filesystem_error when one cannot be created.
    explicit NewFolders(const std::filesystem::path& folder);
    ~NewFolders();
    NewFolders(const NewFolders&) = delete;
    NewFolders& operator=(const NewFolders&) = delete;

    // The run succeeded: the folders stay.
    void keep();

private:
    void removeCreated();

    std::vector<std::string> m_levels;  // the path's folders, outermost first; never resized once filled
    std::vector<const char*> m_created; // those this object created, outermost first
};

} // namespace Road
