/*
 * Writes and reads the big-endian look-information atom, moving the LUT file name and look note
 * between the atom and the core's Quor2LookFile. write fills a buffer of getHeaderSize bytes, a
 * size that depends on the current note length, so the note must not change between sizing and
 * writing. read clears both fields first and then refills them from the atom.
 */
#include "lookAndTexture/cicQuor2LookFileInfoHandler.h"

#include "encoding/cicByteCodecs.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2LookFile.h"
#include "lookAndTexture/cicQuor2RecordSizes.h"

#include <algorithm>
#include <cstring>

namespace camera_image_core {

namespace {

constexpr uint64_t kVersionOffset = 4;
constexpr uint64_t kRevisionOffset = 6;
constexpr uint64_t kFileNameLengthOffset = 8;
constexpr uint64_t kFileNameOffset = 10;
constexpr uint64_t kNoteLengthOffset = 74;
// The 64-byte name field at 10 ends at 74, where the note length sits; the note starts at 76, the
// fixed header size.
constexpr uint64_t kNoteOffset = 76;
constexpr uint16_t kLatestVersion = 2;

} // namespace

uint32_t Quor2LookFileInfoHandler::getHeaderSize()
{
    // A 5-byte note gives 76 + 8 = 84 bytes; an empty note gives the fixed 76.
    return static_cast<uint32_t>(kFixedHeaderSize + roundUpToFour(m_core->getLookFile().getLookNoteLength()));
}

void Quor2LookFileInfoHandler::write(uint8_t* out)
{
    Quor2LookFile& look = m_core->getLookFile();
    const uint32_t headerSize = getHeaderSize();
    // Zero-filling covers the unused tail of the name field and the padding after the note, which
    // the copies leave untouched.
    std::memset(out, 0, headerSize);
    writeBeU32(out, headerSize);
    writeBeU16(out + kVersionOffset, m_version);
    writeBeU16(out + kRevisionOffset, m_revision);
    const uint16_t nameLength = look.getLutFileNameLength();
    if (nameLength > Quor2LookFile::kFileNameCapacity) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of the lut file name!");
    }
    writeBeU16(out + kFileNameLengthOffset, nameLength);
    std::memcpy(out + kFileNameOffset, look.getLutFileName(), nameLength);
    const uint16_t noteLength = look.getLookNoteLength();
    if (noteLength > Quor2LookFile::kNoteCapacity) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of look note!");
    }
    writeBeU16(out + kNoteLengthOffset, noteLength);
    std::memcpy(out + kNoteOffset, look.getLookNote(), noteLength);
}

int Quor2LookFileInfoHandler::read(const uint8_t* atom, uint32_t size)
{
    reset();
    // A size of zero skips these bound checks.
    if (size != 0 && size < kFixedHeaderSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    // This first view spans only the fixed header, which is enough to read the stored header size
    // H before viewing all H bytes.
    const uint32_t headerSize = atomView(atom, size, kFixedHeaderSize, ByteOrder::Big).u32(0);
    if (size != 0 && size < headerSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    const ByteView view = atomView(atom, size, headerSize, ByteOrder::Big);
    // Any version above 2 is refused.
    if (view.u16(kVersionOffset) > kLatestVersion) {
        throw CicSignal(ErrorCodeUnknownMetadataVersion, CIC_LOCATION, "Unknown version of metadata!");
    }
    Quor2LookFile& look = m_core->getLookFile();
    // A length above the field's capacity reaches the setter, which refuses it before copying.
    const uint16_t nameLength = view.u16(kFileNameLengthOffset);
    look.setLutFileName(reinterpret_cast<const char*>(view.bytes(kFileNameOffset, Quor2LookFile::kFileNameCapacity)),
                        nameLength);
    const uint16_t noteLength = view.u16(kNoteLengthOffset);
    // At most 1024 note bytes are viewed, but the setter receives the stored length and so decides
    // what an overlong length does.
    const uint64_t noteBytes = std::min<uint64_t>(noteLength, Quor2LookFile::kNoteCapacity);
    look.setLookNote(reinterpret_cast<const char*>(view.bytes(kNoteOffset, noteBytes)), noteLength);
    // The check runs after both setters, so a wrong H throws with the name and note already
    // replaced.
    if (headerSize != kFixedHeaderSize + roundUpToFour(noteLength)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Wrong size of the header in the structure");
    }
    return ErrorCodeSuccess;
}

void Quor2LookFileInfoHandler::reset()
{
    Quor2LookFile& look = m_core->getLookFile();
    // A null pointer with zero length empties both fields.
    look.setLutFileName(nullptr, 0);
    look.setLookNote(nullptr, 0);
}

} // namespace camera_image_core
