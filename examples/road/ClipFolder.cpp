#include "ClipFolder.h"

#include "DeclaredMembers.h"
#include "MemoryShortage.h"
#include "ReadRefusal.h"
#include "RepeatedMembers.h"
#include "SchemaCheck.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Road {

namespace {

// The files of a clip folder, which readClip reads and clipFiles lists.
constexpr const char* kDescriptorFile = "descriptor.xml";
constexpr const char* kFrameFile = "frame.xml";
constexpr const char* kPixelMaskFile = "userPixelMask.xml";
constexpr const char* kRawFrameFile = "frame.raw";

// The root element each metadata file holds.
constexpr const char* kDescriptorRoot = "quorRawPictureTrackDescriptor";
constexpr const char* kFrameRoot = "quorRawFrameCaptureSet";
constexpr const char* kPixelMaskRoot = "userPixelMask";

using QuorImageSdk::Result;
using QuorImageSdk::Metadata::IMetaElement;

// The failure `code` of the file `path`, whose line `line` makes; the shortage naming the file when
// the line cannot have its memory.
template <typename Line>
Result failureOf(const std::filesystem::path& path, int32_t code, const Line& line) noexcept
{
    try {
        return Result(code, line().c_str());
    } catch (const std::bad_alloc&) {
        return shortageIn(path);
    }
}

// Reads the metadata file `path`, which must hold the root element `root`: the file's role in the
// clip. Refuses, naming the file, one larger than a metadata file may be, one that the SDK's reader
// refuses, one that holds another root (what it holds and what belongs there), one that gives a
// member its schema allows once more than once, or `hostMember` (a member of the root that the host
// reads itself) more than once (RepeatedMembers.h), and one that does not hold to its schema
// (SchemaCheck.h).
QuorImageSdk::SharedPtr<IMetaElement> readXml(InputFile& file, const std::filesystem::path& path, const char* root,
                                              const char* hostMember = nullptr)
{
    std::vector<uint8_t> text;
    file.readUpTo(text, kLargestMetadataFile);
    if (text.size() > kLargestMetadataFile) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     (path.string() + " holds more than the " + std::to_string(kLargestMetadataFile) +
                      " bytes a metadata file may hold")
                         .c_str());
    }
    QuorImageSdk::SharedPtr<IMetaElement> element;
    const Result read =
        QuorImageSdk::Metadata::metaElementFromXml(reinterpret_cast<const char*>(text.data()), text.size(), element);
    if (!read.isSuccess()) {
        throw namedReadRefusal(read, path, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
    if (std::strcmp(element->getTag(), root) != 0) {
        throw Result(
            QuorImageSdk::ResultCodeInvalidFormat,
            (path.string() + " holds a " + element->getTag() + ", where the clip's " + root + " belongs").c_str());
    }
    refuseRepeatedMembers(text, path, hostMember);
    // A value outside its type (an exposure index of 0, which the schema's positive integer excludes)
    // is refused here, naming the file, rather than by the image core as a failed call.
    checkAgainstSchema(*element, path);
    return element;
}

// What the road's transforms read of a metadata file read by readXml: the members its schema
// declares, in a tree of their own, so that what its wildcard admits costs the clip its reading
// alone, not a copy in each stage and frame that copies the metadata.
QuorImageSdk::SharedPtr<IMetaElement> declaredOnly(const IMetaElement& element)
{
    return declaredMembers(element, *QuorImageSdk::Metadata::Reflect::findMetaDescriptor(element.getTag()));
}

// The descriptor's stored width or height `member` as the transforms read it, an unsigned 32-bit
// number. The descriptor read from `path` holds it as a signed 64-bit number, which reads so only up
// to 2147483647: one beyond is refused naming the file, the member and the value before the
// metadata's own line.
uint64_t storedSide(const IMetaElement& descriptor, const char* member, const std::filesystem::path& path)
{
    try {
        return descriptor.getRequiredPropertyAs<uint32_t>(member);
    } catch (const Result& cast) {
        int64_t held = 0;
        if (isMemoryShortage(cast) || !descriptor.getPropertyAs(member, held)) {
            throw;
        }
        throw Result(cast.getCode(),
                     (path.string() + ": Property '" + member + "' is " + std::to_string(held) +
                      ", past 2147483647, the largest that the transforms read it to: " + cast.getMessage())
                         .c_str());
    }
}

// Bytes of a stored row of the width of the descriptor read from `path`: 16 bits a sample when
// unpacked, else those of its essence coding (13 for the 13-bit coding, 12 for the others; the first
// stage refuses a coding it does not know).
uint64_t storedRowBytes(const IMetaElement& descriptor, const std::filesystem::path& path)
{
    using namespace QuorImageSdk::Metadata;
    std::string packing;
    std::string coding;
    uint64_t bits = 12;
    if (descriptor.getPropertyAs(metaKeyBitPackingType(), packing) &&
        packing == metaValueBitPackingUnpackedLsb16bit()) {
        bits = 16;
    } else if (descriptor.getPropertyAs(metaKeyPictureEssenceCoding(), coding) &&
               coding == metaValueEssenceCodingQuorRaw13bit()) {
        bits = 13;
    }
    const uint64_t width = storedSide(descriptor, metaKeyStoredWidth(), path);
    return (width * bits + 7) / 8;
}

// Moves rows padded to `pitch` bytes together, each `rowBytes` after the one before, and drops what
// is left: the first stage reads a RAW frame's rows one after another, a stored row of the
// descriptor's width each, whatever pitch the frame's metadata gives.
void packRows(std::vector<uint8_t>& frame, uint64_t rows, uint64_t pitch, uint64_t rowBytes)
{
    if (pitch == rowBytes) {
        return;
    }
    for (uint64_t row = 1; row < rows; ++row) {
        std::memmove(frame.data() + row * rowBytes, frame.data() + row * pitch, rowBytes);
    }
    frame.resize(rows * rowBytes);
}

// A file's size for a message about a file that holds more than `limit` bytes: the size of a
// regular file, else (a device, which may have no end) only that it is more.
std::string sizeBeyond(const std::filesystem::path& path, uint64_t limit)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error || size <= limit ? "more than " + std::to_string(limit) : std::to_string(size);
}

// The code of the Result for a file that cannot be opened or read for the system's `error`:
// NOT_FOUND where the path leads to no file. Otherwise (no permission, a folder, a device error) the
// message's reason says what is wrong, under the code a Result takes from a message alone.
int32_t unreadableFileCode(int error)
{
    return error == ENOENT || error == ENOTDIR ? QuorImageSdk::ResultCodeNotFound
                                               : QuorImageSdk::ResultCodeUnknownError;
}

// A copy of `path`; the shortage naming it when the copy cannot have its memory.
std::filesystem::path copyOf(const std::filesystem::path& path)
{
    try {
        return path;
    } catch (const std::bad_alloc&) {
        throw shortageIn(path);
    }
}

// The path of the clip's file `name` in `folder`; the shortage naming the folder when the path cannot
// have its memory.
std::filesystem::path fileIn(const std::filesystem::path& folder, const char* name)
{
    try {
        return folder / name;
    } catch (const std::bad_alloc&) {
        throw shortageIn(folder);
    }
}

// The failure of the file `path`, which cannot be opened or read for the system's `error`.
Result unreadable(const std::filesystem::path& path, int error) noexcept
{
    return failureOf(path, unreadableFileCode(error),
                     [&] { return "Cannot read " + path.string() + ": " + std::strerror(error); });
}

} // namespace

InputFile::InputFile(const std::filesystem::path& path)
    : m_path(copyOf(path))
    , m_descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (m_descriptor < 0) {
        throw unreadable(m_path, errno);
    }
    if (::fstat(m_descriptor, &m_opened) != 0) {
        const int error = errno;
        ::close(m_descriptor);
        throw unreadable(m_path, error);
    }
}

InputFile::~InputFile()
{
    ::close(m_descriptor);
}

void InputFile::readUpTo(std::vector<uint8_t>& bytes, uint64_t limit)
{
    const uint64_t wanted = limit + 1;
    size_t held = bytes.size();
    while (held < wanted) {
        if (held == bytes.size()) {
            // Room for as much again as the bytes hold (at least 4 KiB), so that a short file takes
            // little memory, a long one few reads, and each byte is cleared once however little a
            // read returns (a pipe gives at most 64 KiB at a time).
            const uint64_t room = std::min<uint64_t>(wanted - held, std::max<size_t>(held, 4096));
            try {
                bytes.resize(held + static_cast<size_t>(room));
            } catch (const std::bad_alloc&) {
                // Room for the file's bytes beyond the first read's is room its size asks for; the
                // first read's (4 KiB at most, whatever the file) is a plain shortage.
                if (held > 0) {
                    throw failureOf(m_path, QuorImageSdk::ResultCodeUnknownError,
                                    [&] { return m_path.string() + " is too large to hold in memory"; });
                }
                throw shortageIn(m_path);
            }
        }
        const ssize_t got = ::read(m_descriptor, bytes.data() + held, bytes.size() - held);
        const int error = errno;
        if (got == 0) {
            break;
        }
        if (got < 0 && error != EINTR) {
            // A folder opens as a file and fails at the first read.
            bytes.resize(held);
            throw unreadable(m_path, error);
        }
        held += static_cast<size_t>(std::max<ssize_t>(got, 0));
    }
    bytes.resize(held);
}

bool InputFile::isStillAtItsPath() const
{
    struct stat now {};
    return ::stat(m_path.c_str(), &now) == 0 && now.st_dev == m_opened.st_dev && now.st_ino == m_opened.st_ino;
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path, uint64_t limit)
{
    std::vector<uint8_t> bytes;
    InputFile(path).readUpTo(bytes, limit);
    return bytes;
}

std::vector<std::filesystem::path> clipFiles(const std::filesystem::path& folder)
{
    return {folder / kDescriptorFile, folder / kFrameFile, folder / kPixelMaskFile, folder / kRawFrameFile};
}

OpenedClip::OpenedClip(const std::filesystem::path& folder)
    : m_folder(copyOf(folder))
    , m_descriptor(fileIn(folder, kDescriptorFile))
    , m_frame(fileIn(folder, kFrameFile))
    , m_pixelMask(fileIn(folder, kPixelMaskFile))
    , m_raw(fileIn(folder, kRawFrameFile))
{
}

bool OpenedClip::isFed() const
{
    const std::array<const InputFile*, 4> all = files();
    return std::any_of(all.begin(), all.end(), [](const InputFile* file) { return !file->isRegular(); });
}

void OpenedClip::refuseReplaced() const
{
    const std::array<const InputFile*, 4> all = files();
    const InputFile* fed =
        *std::find_if(all.begin(), all.end(), [](const InputFile* file) { return !file->isRegular(); });
    for (const InputFile* file : all) {
        if (!file->isStillAtItsPath()) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                         ("cannot develop " + m_folder.string() + ": " + file->path().filename().string() +
                          " was replaced while " + fed->path().filename().string() + " (" +
                          (S_ISFIFO(fed->mode()) ? "a FIFO" : "a device") +
                          ") was read, so the frame and the metadata may come from different runs")
                             .c_str());
        }
    }
}

Clip OpenedClip::read()
{
    const InputFile* reading = &m_descriptor;
    try {
        return readFiles(reading);
    } catch (const std::bad_alloc&) {
        throw shortageIn(reading->path());
    } catch (const Result& failure) {
        // The interfaces' shortage names no file.
        if (isMemoryShortage(failure)) {
            throw shortageIn(reading->path());
        }
        throw;
    }
}

Clip OpenedClip::readFiles(const InputFile*& reading)
{
    Clip clip;
    const std::filesystem::path descriptorPath = m_folder / kDescriptorFile;
    clip.descriptor = declaredOnly(*readXml(m_descriptor, descriptorPath, kDescriptorRoot));
    reading = &m_frame;
    const std::filesystem::path framePath = m_folder / kFrameFile;
    QuorImageSdk::SharedPtr<IMetaElement> frame = readXml(m_frame, framePath, kFrameRoot, "pitch");
    // The schema of the capture set leaves "pitch" (bytes per stored row) undeclared, so it reads
    // back as text; the transforms read it as an unsigned 32-bit value, the one given below.
    std::string pitch;
    if (!frame->getPropertyAs("pitch", pitch) || pitch.empty() ||
        pitch.find_first_not_of("0123456789") != std::string::npos) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     (framePath.string() + ": the frame metadata has no valid \"pitch\"" +
                      (pitch.empty() ? std::string(".") : ": '" + pitch + "' is no whole number of bytes."))
                         .c_str());
    }
    const size_t significant = std::min(pitch.find_first_not_of('0'), pitch.size() - 1);
    if (pitch.size() - significant > 10 || std::stoull(pitch.substr(significant)) > UINT32_MAX) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     (framePath.string() + ": its \"pitch\" of " + pitch.substr(significant) +
                      " bytes is past 4294967295, the largest that the transforms read it to.")
                         .c_str());
    }
    clip.frame = declaredOnly(*frame);
    frame.reset();
    const auto rowPitch = static_cast<uint32_t>(std::stoull(pitch.substr(significant)));
    // The pitch is the distance from one stored row's start to the next: a shorter one overlaps the
    // rows (and one of 0 leaves no frame at all).
    const uint64_t rowBytes = storedRowBytes(*clip.descriptor, descriptorPath);
    if (rowPitch < rowBytes) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     (framePath.string() + ": its \"pitch\" of " + std::to_string(rowPitch) +
                      " bytes is smaller than a stored row of the descriptor's width, " + std::to_string(rowBytes) +
                      " bytes")
                         .c_str());
    }
    reading = &m_pixelMask;
    const std::filesystem::path pixelMaskPath = m_folder / kPixelMaskFile;
    clip.pixelMask = declaredOnly(*readXml(m_pixelMask, pixelMaskPath, kPixelMaskRoot));
    reading = &m_raw;
    // The frame file holds the descriptor's rows, each at the pitch from the one before: a larger
    // file is another frame's, whose rows would come out as stripes.
    const std::filesystem::path rawPath = m_folder / kRawFrameFile;
    const uint64_t rows = storedSide(*clip.descriptor, "storedHeight", descriptorPath);
    const uint64_t frameBytes = rows * rowPitch;
    if (frameBytes > kLargestFrameBytes) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     (rawPath.string() + ": the descriptor's " + std::to_string(rows) + " rows of " +
                      std::to_string(rowPitch) + " bytes make a frame of " + std::to_string(frameBytes) +
                      " bytes, larger than the " + std::to_string(kLargestFrameBytes) +
                      " bytes of a 16384 x 16384 frame of 16-bit samples, the largest this host develops")
                         .c_str());
    }
    m_raw.readUpTo(clip.raw, frameBytes);
    if (clip.raw.size() != frameBytes) {
        const std::string held =
            clip.raw.size() > frameBytes ? sizeBeyond(rawPath, frameBytes) : std::to_string(clip.raw.size());
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     (rawPath.string() + " holds " + held + " bytes, but the descriptor's " + std::to_string(rows) +
                      " rows of " + std::to_string(rowPitch) + " bytes need " + std::to_string(frameBytes))
                         .c_str());
    }
    packRows(clip.raw, rows, rowPitch, rowBytes);
    clip.frame->setPropertyAs("pitch", static_cast<uint32_t>(rowBytes));
    return clip;
}

Clip readClip(const std::filesystem::path& folder)
{
    return OpenedClip(folder).read();
}

} // namespace Road
