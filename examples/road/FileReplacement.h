// Replaces a file as a whole: the bytes go to a new temporary file beside it, which is renamed over
// it only once every byte is written and the file is synced and closed, so that a write that fails
// part-way (a full disk, a file size limit) leaves an earlier file of that name as it was and
// nothing behind.
//
// The temporary file is created when the replacement is made, before the bytes exist: a folder that
// is missing or cannot be written is found at once. It is named .pending-PPPPPPPP-NNNN.tmp (the
// process id and a count, 26 bytes), so it fits wherever the file's own name fits. It is removed when
// the replacement ends without a commit, and also when SIGINT, SIGTERM, SIGHUP or SIGXFSZ (a file
// size limit) ends the process while it exists: a handler, installed for each of these signals whose
// action is the default one, removes every temporary file of the process and then ends it by the
// same signal. A signal that the process ignores or handles itself is left as it is.
//
// The new file takes the permission bits of the file it replaces, and its owner and group where the
// process may give them; when the group cannot be kept, the group's bits are cleared, so that no other
// group gains access. A file that did not exist gets the default permissions (0666 less the umask).
//
// A path that names a device or a pipe (such as /dev/stdout) is written in place, having no earlier
// file to keep. A path that is a symbolic link, or a chain of them, keeps its link: the file at its
// end is replaced, and created when it does not exist yet (the link dangles), as a shell's `>` does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Road {

// Every failure throws std::runtime_error("cannot write PATH: <the system's reason>").
class FileReplacement {
public:
    // Creates the temporary file (or opens the device) for path.
    explicit FileReplacement(const std::string& path);
    // Removes the temporary file unless the replacement was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(const uint8_t* data, size_t size);
    // Syncs and closes the temporary file and renames it over the file it replaces.
    void commit();

private:
    friend void commitReplacements(std::span<FileReplacement> replacements);
    [[noreturn]] void fail(int error) const;
    void close();
    void rename();
    void discard();

    std::string m_path;      // as given, for messages
    std::string m_target;    // the file that is replaced, at the end of path's links
    std::string m_temporary; // empty when a device is written in place, and once renamed or removed
    int m_file = -1;
};

// Commits several replacements as one: every temporary file is synced and closed before the first
// rename, and the signals above are held while the files are renamed, so that a write that fails
// or a signal leaves every earlier file as it was. A set of renames is not atomic, though: a rename
// that fails after others were made (the file system failing, or another process changing the
// folder), or the machine stopping between them, leaves some files new and some earlier ones.
void commitReplacements(std::span<FileReplacement> replacements);

} // namespace Road
