/*
 * Checks, through an open descriptor, that a file is an ELF shared object for the host's word
 * size, byte order and machine, with its program header table and every loadable segment inside
 * the file, and extracts its GNU build-ID as hexadecimal. All reads use pread at explicit offsets,
 * leaving the descriptor's file position alone. examineImage asks for the build-ID only after
 * elfImageProblem has found nothing.
 */
#include "QuorImageSdk/Plugin/detail/ElfImageCheck.h"

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace QuorImageSdk::Plugin {

namespace {

#if defined(__x86_64__)
// The expected e_machine is fixed at build time; other architectures fail to compile.
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#else
#error "the ELF machine of this architecture is not known"
#endif

// Class and byte order come from the host build, so a 32-bit library is refused by a 64-bit host
// and the other way round.
constexpr unsigned char kClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;
constexpr const char* kClassName = __ELF_NATIVE_CLASS == 64 ? "64-bit" : "32-bit";
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
constexpr unsigned char kByteOrder = kLittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
constexpr const char* kByteOrderName = kLittleEndian ? "little-endian" : "big-endian";

// Reads size bytes at offset; an empty text, or why they could not be read.
std::string readAt(int descriptor, uint64_t offset, void* buffer, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    // Loops because pread may return fewer bytes than asked; EINTR retries the same offset, and
    // zero means the file ended before size bytes.
    while (done < size) {
        const ssize_t got = pread(descriptor, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::string("cannot read the file: ") + std::strerror(errno);
        }
        if (got == 0) {
            return "cannot read the file: it ends early";
        }
        done += static_cast<size_t>(got);
    }
    return {};
}

// Whether the count bytes at offset lie inside a file of fileSize bytes, without overflow.
bool insideFile(uint64_t offset, uint64_t count, uint64_t fileSize)
{
    // Comparing count with the room left after offset keeps offset + count from overflowing:
    // offset 10, count 5, fileSize 12 gives 5 <= 2, false.
    return offset <= fileSize && count <= fileSize - offset;
}

std::string beyondTheEnd(const std::string& what, uint64_t fileSize)
{
    return what + " lies beyond the end of the file (" + std::to_string(fileSize) +
           " bytes): the file is cut short or damaged";
}

std::string headerProblem(const ElfW(Ehdr) & header)
{
    // Checks run in order and the first failure is the message: a 32-bit file on a 64-bit host
    // reports "not a 64-bit ELF file" before its machine is looked at.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "not an ELF file";
    }
    if (header.e_ident[EI_CLASS] != kClass) {
        return std::string("not a ") + kClassName + " ELF file";
    }
    if (header.e_ident[EI_DATA] != kByteOrder) {
        return std::string("not a ") + kByteOrderName + " ELF file";
    }
    if (header.e_machine != kMachine) {
        return "ELF file for machine " + std::to_string(header.e_machine) + ", not this machine (" +
               std::to_string(kMachine) + ")";
    }
    if (header.e_type != ET_DYN) {
        return "not an ELF shared object (type " + std::to_string(header.e_type) + ")";
    }
    if (header.e_ehsize != sizeof(ElfW(Ehdr))) {
        return "unexpected ELF header size " + std::to_string(header.e_ehsize);
    }
    if (header.e_phentsize != sizeof(ElfW(Phdr))) {
        return "unexpected program header size " + std::to_string(header.e_phentsize);
    }
    return {};
}

// A note segment longer than this is not read: the build-ID note takes a few dozen bytes.
constexpr uint64_t kLongestNoteSegment = 65536;

uint64_t alignUp(uint64_t value, uint64_t alignment)
{
    // Rounds value up to a multiple of alignment, e.g. 13 with 4 gives 16; callers pass only 4 or
    // 8.
    return (value + alignment - 1) / alignment * alignment;
}

// The description of the GNU build-ID note among the notes of one note segment, in hexadecimal;
// empty when there is none. Each note starts at a multiple of alignment (4 or 8), and so does its
// description, counted from the start of the note: with alignment 8, the 12-byte header and a
// 4-byte name are followed by the description at once.
std::string buildIdAmong(const std::vector<unsigned char>& notes, uint64_t alignment)
{
    constexpr char kOwner[] = "GNU";
    uint64_t position = 0;
    while (insideFile(position, sizeof(ElfW(Nhdr)), notes.size())) {
        ElfW(Nhdr) note{};
        std::memcpy(&note, notes.data() + position, sizeof note);
        const uint64_t name = position + sizeof note;
        // For a note at position 0 whose name is "GNU" (namesz 4, counting its terminator), at
        // alignment 4 the description starts at alignUp(12 + 4, 4) = 16, and a 20-byte description
        // puts the next note at alignUp(36, 4) = 36.
        const uint64_t description = position + alignUp(sizeof note + note.n_namesz, alignment);
        // Sizes taken from the file are checked against the buffer before any byte is read; a note
        // that runs past the end stops the search with no ID.
        if (!insideFile(name, note.n_namesz, notes.size()) || !insideFile(description, note.n_descsz, notes.size())) {
            return {};
        }
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == sizeof kOwner && note.n_descsz != 0 &&
            std::memcmp(notes.data() + name, kOwner, sizeof kOwner) == 0) {
            static constexpr char kDigits[] = "0123456789abcdef";
            std::string id;
            for (uint64_t i = 0; i < note.n_descsz; ++i) {
                const unsigned char byte = notes[description + i];
                // Each byte gives two lowercase digits, high nibble first: 0xa7 gives "a7".
                id += kDigits[byte >> 4];
                id += kDigits[byte & 15];
            }
            return id;
        }
        position = alignUp(description + note.n_descsz, alignment);
    }
    return {};
}

} // namespace

std::string elfImageProblem(int descriptor)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return std::string("cannot examine the file: ") + std::strerror(errno);
    }
    const auto fileSize = static_cast<uint64_t>(status.st_size);
    ElfW(Ehdr) header{};
    // The size test comes first, so a short file gets its own message instead of a read error.
    if (fileSize < sizeof header) {
        return "file of " + std::to_string(fileSize) + " bytes is too short for an ELF header";
    }
    if (std::string problem = readAt(descriptor, 0, &header, sizeof header); !problem.empty()) {
        return problem;
    }
    if (std::string problem = headerProblem(header); !problem.empty()) {
        return problem;
    }
    // e_phnum is widened before the multiplication, so the table size cannot overflow.
    if (!insideFile(header.e_phoff, uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), fileSize)) {
        return beyondTheEnd("program header table", fileSize);
    }
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (std::string problem =
                readAt(descriptor, header.e_phoff + uint64_t{i} * sizeof segment, &segment, sizeof segment);
            !problem.empty()) {
            return problem;
        }
        // Only loadable segments are bounds-checked; segments of other types may point anywhere
        // without failing this check.
        if (segment.p_type == PT_LOAD && !insideFile(segment.p_offset, segment.p_filesz, fileSize)) {
            return beyondTheEnd("loadable segment " + std::to_string(i), fileSize);
        }
    }
    return {};
}

std::string elfBuildId(int descriptor)
{
    struct stat status {};
    ElfW(Ehdr) header{};
    // The header is not re-validated here; any stat or read failure gives an empty ID, not an
    // error.
    if (fstat(descriptor, &status) != 0 || !readAt(descriptor, 0, &header, sizeof header).empty()) {
        return {};
    }
    const auto fileSize = static_cast<uint64_t>(status.st_size);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!readAt(descriptor, header.e_phoff + uint64_t{i} * sizeof segment, &segment, sizeof segment).empty()) {
            return {};
        }
        // Only note segments are read; one longer than kLongestNoteSegment or lying outside the
        // file is skipped rather than failing.
        if (segment.p_type != PT_NOTE || segment.p_filesz > kLongestNoteSegment ||
            !insideFile(segment.p_offset, segment.p_filesz, fileSize)) {
            continue;
        }
        std::vector<unsigned char> notes(segment.p_filesz);
        if (!readAt(descriptor, segment.p_offset, notes.data(), notes.size()).empty()) {
            return {};
        }
        // Any p_align other than 8, including 0 or 1, is treated as 4; the first segment holding a
        // build-ID wins.
        if (std::string id = buildIdAmong(notes, segment.p_align == 8 ? 8 : 4); !id.empty()) {
            return id;
        }
    }
    return {};
}

} // namespace QuorImageSdk::Plugin
