// A clip folder written by make_synthetic_clip: the picture track descriptor, the frame's
// capture set, the user-marked pixels and the packed RAW frame. The metadata trees hold the members
// their schemas declare, what the road's transforms read (and the capture set the frame's "pitch"):
// what a schema admits only through its wildcard is read and checked, and left out.
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace Road {

struct Clip {
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> descriptor;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> frame;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> pixelMask;
    std::vector<uint8_t> raw;
};

// The most bytes a metadata file of a clip (descriptor, capture set, pixel mask) may hold.
inline constexpr uint64_t kLargestMetadataFile = 16 * 1024 * 1024;

// The most bytes of a RAW frame the host develops: those of a 16384 x 16384 frame of 16-bit samples
// (512 MiB), the largest that make_synthetic_clip writes or a DRU frame decodes to.
inline constexpr uint64_t kLargestFrameBytes = uint64_t{16384} * 16384 * 2;

// A file read from its start and never further than asked, so that a file far larger than its
// reader expects (a sparse file, a link to /dev/zero) is refused without being read. Throws a
// Result that names the file and says why it cannot be read (no such file, a folder, too large to
// hold in memory, or memory too short for even its first bytes: the interfaces' shortage,
// "std::exception 'std::bad_alloc' occurred").
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads on into `bytes` until they hold `limit` + 1 bytes or the file ends: more than `limit`
    // bytes say that the file holds more than `limit`.
    void readUpTo(std::vector<uint8_t>& bytes, uint64_t limit);

    const std::filesystem::path& path() const { return m_path; }
    // The kind of file opened (S_ISREG and the like), and whether its path still leads to it.
    mode_t mode() const { return m_opened.st_mode; }
    bool isRegular() const { return S_ISREG(m_opened.st_mode); }
    bool isStillAtItsPath() const;

private:
    std::filesystem::path m_path;
    int m_descriptor;
    struct stat m_opened {};
};

// The bytes of a file, at most `limit` + 1 of them (see InputFile).
std::vector<uint8_t> readFileBytes(const std::filesystem::path& path, uint64_t limit);

// The four files of a clip folder, opened together when the object is made and read afterwards: a
// folder whose files are replaced (renamed over) in between is still read as it was when opened.
// Opening a FIFO waits for its writer, as for any reader.
class OpenedClip {
public:
    // Throws a Result that names the file that cannot be opened (missing, no permission), and for a
    // shortage of memory the interfaces' shortage naming the file, or the folder while the files'
    // paths are made.
    explicit OpenedClip(const std::filesystem::path& folder);

    // Throws a Result that names the file for an unreadable or malformed file, for a metadata file
    // larger than kLargestMetadataFile, one whose root element is not that of its role (a
    // quorRawPictureTrackDescriptor, a quorRawFrameCaptureSet, a userPixelMask: the line names what it
    // holds and what belongs there), one that gives a member its schema allows once more than once
    // (RepeatedMembers.h) or one that does not hold to the schema of its root element (naming the
    // member and what the schema allows, SchemaCheck.h), for a frame "pitch" smaller than a stored row of the
    // descriptor's width, for a frame of the descriptor's "storedHeight" rows of the frame's "pitch"
    // bytes larger than kLargestFrameBytes (before reading it), and for a RAW frame file of another
    // size. No file is read further than one byte past the most it may hold. Rows padded to a longer
    // pitch are packed as they are read: the clip's frame holds its rows one after another, and its
    // "pitch" says so. A shortage of memory throws the interfaces' shortage naming the file read,
    // "PATH: std::exception 'std::bad_alloc' occurred": every failure is a Result.
    Clip read();

    // Whether a file of the clip is fed while it is read (a FIFO, a device) rather than read as it
    // was when opened: whose bytes it gives is known only from the files beside it staying those that
    // were opened (make_synthetic_clip names its other files before it writes a file in place).
    bool isFed() const;
    // Throws a Result naming the folder, a file that its name no longer leads to, and the file fed,
    // when one of the clip's names leads to another file than the one opened: what was fed may then
    // come from another run than the files read. Called once every byte was read, under the folder's
    // shared lock, so that a run naming its files is waited for.
    void refuseReplaced() const;

private:
    // read()'s work, `reading` set to each file as it is read, so that a shortage of memory names it.
    Clip readFiles(const InputFile*& reading);
    std::array<const InputFile*, 4> files() const { return {&m_descriptor, &m_frame, &m_pixelMask, &m_raw}; }

    std::filesystem::path m_folder;
    InputFile m_descriptor;
    InputFile m_frame;
    InputFile m_pixelMask;
    InputFile m_raw;
};

// Opens and reads the clip in `folder` (see OpenedClip).
Clip readClip(const std::filesystem::path& folder);

// The files of `folder` that readClip reads.
std::vector<std::filesystem::path> clipFiles(const std::filesystem::path& folder);

} // namespace Road
