// Replaces a file as a whole: the bytes go to a new file beside it, which takes the file's name only
// once every byte is written and synced, so that a write that fails part-way (a full disk, a file
// size limit) leaves an earlier file of that name as it was and nothing behind.
//
// The new file is made when the replacement is made, before the bytes exist, so that an output that
// cannot be written is found at once: a missing folder or one that cannot be written, a name longer
// than the folder allows, or a file of another user in a sticky folder (such as /tmp), which the
// system would not let the process replace.
//
// The new file has no name until the commit (Linux's O_TMPFILE): however the process ends before,
// even by SIGKILL, nothing is left. At the commit it is linked to a temporary name beside the file,
// .pending-PPPPPPPP-NNNN.tmp (the process id and a count, 26 bytes, which fits wherever the file's
// own name fits), and that name is renamed over the file; a signal from outside is held back meanwhile
// (see EndingSignals.h), so only a SIGKILL or a fault in that moment leaves the temporary name. Where
// the folder's file system refuses unnamed files, the new file gets that temporary name at once; it
// is removed when the replacement ends without a commit, and when a signal whose default action ends
// the process ends it (all but SIGKILL). Naming the new file takes /proc (/proc/self/fd), and so
// does opening a pipe or device that a path leads to: where /proc is missing (a sandbox or a chroot
// without it), the replacement fails saying that /proc is needed, rather than with the "No such file
// or directory" of the missing /proc name, which would read as if the path's folder were missing.
//
// The new file takes the permission bits of the file it replaces, and its owner and group where the
// process may give them; when the group cannot be kept, the group's bits are cleared, so that no other
// group gains access. Its access ACL and its user.* and trusted.* extended attributes go to the new
// file too (ExtendedAttributes.h), and one that cannot be carried refuses the replacement, so that
// nobody gains access. A file that did not exist gets the default permissions (0666 less the umask).
// A replaced file is a new file: a hard link to the earlier one keeps the earlier contents.
//
// The file that standard error (descriptor 2) writes to is refused, whatever path leads to it: the
// process's messages would land in what it writes, or go to a file the replacement unlinks. The null
// device, which keeps nothing, may be both.
//
// A path that the system takes to one of the process's descriptors, through its descriptor folder
// (/proc/self/fd, or a thread's /proc/self/task/TID/fd), is written through that descriptor, at its
// offset (or its end when it appends), whatever the file behind it and however the path spells it:
// /dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /dev/./stdout, a link to one of
// them. The choice follows the folders the path leads through, not its text; only where they cannot
// be followed (no /proc, in a sandbox) do the spellings /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N and /proc/self/fd/N name the descriptor by themselves. A path that leads to
// something other than a regular file (a pipe, a device) is written in place. Neither has an earlier
// file to keep.
//
// The system follows the symbolic links of the path, so its guards against planted links apply (on
// Linux, fs.protected_symlinks refuses a link in a sticky world-writable folder that belongs to
// another user). A link keeps its link: the file at the end of the chain is replaced. A dangling link
// creates the file at its end, as a shell's `>` does: the system creates it empty when the
// replacement is made, to learn where it is, and the replacement removes it at once, so that it
// exists from the commit on; a SIGKILL in that moment leaves the empty file. A dangling link whose
// file cannot be created (its folder does not exist) fails with the system's reason, as `>` fails,
// and the link stays. A file reached by a path whose name no longer leads to it, another process's
// deleted file (/proc/PID/fd/N), is refused: it has no name to be replaced.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace Road {

// Every failure throws std::runtime_error("cannot write PATH: <the system's reason>"); without /proc,
// "cannot write PATH: /proc is needed to name the new file" (to open it, for a pipe or device).
class FileReplacement {
public:
    // Unnamed is what the programs use; Named gives the new file its temporary name at once, as where
    // the folder's file system refuses unnamed files.
    enum class NewFile { Unnamed, Named };

    // Makes the new file (or opens the descriptor, pipe or device) for path.
    explicit FileReplacement(const std::string& path, NewFile newFile = NewFile::Unnamed);
    // For a file whose folder does not exist yet: the new file is made in stagingFolder (an open
    // descriptor of an existing folder on the file system where the folder will be made), with the
    // default permissions, and takes its name in the folder given to commitReplacements.
    FileReplacement(const std::string& path, int stagingFolder, NewFile newFile = NewFile::Unnamed);
    // Removes the new file unless the replacement was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(const uint8_t* data, size_t size);
    // Syncs the new file and gives it the name of the file it replaces; closes a file written in place.
    void commit();
    // Syncs the new file's bytes to the disk ahead of the commit, which then has little left to sync.
    void sync();
    // Whether the bytes go straight to the file (a descriptor, pipe or device), which is not replaced;
    // false once committed.
    bool writesInPlace() const { return m_folder < 0 && m_file >= 0; }
    // Whether the bytes go in place to a FIFO, a pipe or a socket, whose reader takes them as they come.
    bool writesToAStream() const;

private:
    friend void commitReplacements(std::span<FileReplacement> replacements, int folder);
    [[noreturn]] void fail(int error) const;
    // fail() for a call through a descriptor's name in /proc/self/fd: where /proc is missing, the
    // reason is that /proc is needed `use`.
    [[noreturn]] void failThroughProc(int error, const char* use) const;
    // Makes the replacement of the file the path leads to (or opens a pipe or device there); false
    // when that file was replaced meanwhile and must be reached anew, unless lastAttempt.
    bool replaceReached(NewFile newFile, bool lastAttempt);
    // Gives the new file the extended attributes, owner, group and permissions of the one it replaces.
    void keepAccess(int reached, const struct stat& earlier);
    void refuseStandardErrorFile(const struct stat& target) const;
    void openDescriptor(int descriptor);
    std::filesystem::path reachedFile(int file) const;
    void openFolder(const std::filesystem::path& target);
    void refuseStickyFolderOfAnother(const struct stat& earlier) const;
    void makeNewFile(NewFile newFile, mode_t mode);
    void placeIn(int folder);
    [[noreturn]] void failToPlace(int error) const;
    // Gives the new file a fresh temporary name through create, which makes or links that name in
    // m_folder and returns false with errno set when it cannot.
    void giveTemporaryName(const std::function<bool(const char*)>& create);
    const char* temporaryName() const;
    // Links a new file that has no name yet to a temporary name in its folder.
    void linkTemporaryName();
    void giveName();
    void discard();

    std::string m_path;       // as given, for messages
    int m_folder = -1;        // the folder of the file that is replaced; -1 when written in place
    std::string m_folderPath; // that folder's path without links
    std::string m_name;       // the replaced file's name in m_folder
    std::string m_temporary;  // the new file's temporary path while it has one
    std::string m_staging;    // the path of the folder that holds the new file until its own folder exists
    int m_file = -1;
};

// Commits several replacements as one: every new file is synced before the first is named, and the
// signals from outside are held while the files are named, so that a write that fails or a signal
// leaves every earlier file as it was. A set of renames is not atomic, though: a rename that fails
// after others were made (the file system failing, or another process changing the folder), or the
// machine stopping between them, leaves some files new and some earlier ones. The replacements made
// for a folder that did not exist yet take their names in `folder` (a descriptor of it, O_PATH too);
// those written in place are left open, for their own commit(). Every new file has its temporary name
// before the first is renamed over its file, so that a shortage of memory leaves every earlier file
// as it was. A commit that fails discards every new file that has not taken its file's name.
void commitReplacements(std::span<FileReplacement> replacements, int folder = -1);

} // namespace Road
