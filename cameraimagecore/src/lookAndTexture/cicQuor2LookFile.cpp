/*
 * Reads and writes the first-generation look file for a Quor2LookCore. load checks the header in a
 * local copy, then takes the key and text fields, resolves the target colour space by name,
 * installs the user 3D LUT, applies the parameter records and design data, and checks the CRC
 * last. save lays the file out from the core's current parameters and LUT, fills the caller's
 * buffer and stores a CRC over everything from byte 12 on. m_header, the fixed text arrays, the
 * key length and the design data are shared by both directions and the setters; m_userLut keeps
 * alive the table the core reads in place.
 */
#include "lookAndTexture/cicQuor2LookFile.h"

#include "colorSpace/cicColorSpace.h"
#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2MetaDataKeys.h"
#include "lookAndTexture/cicQuor2RecordSizes.h"

#include <algorithm>
#include <cstring>

namespace camera_image_core {

namespace {

// Header fields.
constexpr uint64_t kMagicOffset = 0;
constexpr uint64_t kVersionOffset = 4;
constexpr uint64_t kCrcOffset = 8;
constexpr uint64_t kParameterOffsetOffset = 12;
constexpr uint64_t kParameterCountOffset = 16;
constexpr uint64_t kLutOffsetOffset = 20;
constexpr uint64_t kMeshOffset = 24;
constexpr uint64_t kFeatureFlagsOffset = 28;
constexpr uint64_t kFileNameLengthOffset = 30;
constexpr uint64_t kNoteLengthOffset = 32;
constexpr uint64_t kColorSpaceNameLengthOffset = 34;
constexpr uint64_t kKeyOffset = 36;
constexpr uint64_t kDesignDataOffsetOffset = 100;
constexpr uint64_t kDesignDataLengthOffset = 104;
// Text fields after the header.
constexpr uint64_t kFileNameOffset = 256;
constexpr uint64_t kNoteOffset = 320;
constexpr uint64_t kColorSpaceNameOffset = 1344;
// The CRC covers the file from here to its end.
constexpr uint64_t kCrcStart = 12;

// The user LUT is installed on node 10, but save reads the LUT back from node 15.
constexpr unsigned kUserLutNode = 10;
constexpr unsigned kUserLutRenditionNode = 15;

// Used both for a read past the file's end and for sizes that do not add up, so both report the
// same text.
constexpr char kFileSizeMessage[] = "Illegal size of look file!";

[[noreturn]] void signal(int code, const char* location, const char* message)
{
    throw CicSignal(code, location, message);
}

} // namespace

Quor2LookFile::Quor2LookFile(Quor2LookCore* core)
    : m_core(core)
    , m_target(core->getColorSpace(0))
{
    resetHeader();
}

uint16_t Quor2LookFile::targetNameLength() const
{
    // Clamped to 65535 because the header field is 16 bits.
    return m_target != nullptr ? static_cast<uint16_t>(std::min<size_t>(m_target->getNameLength(), UINT16_MAX)) : 0;
}

void Quor2LookFile::resetHeader()
{
    // A default header, then the current target's name length, so that a reset header still
    // describes the target.
    m_header = Header{};
    m_header.colorSpaceNameLength = targetNameLength();
}

void Quor2LookFile::reset()
{
    resetHeader();
    m_fileName.fill(0);
    m_note.fill(0);
    m_designData.clear();
    m_keyLength = 0;
}

void Quor2LookFile::resetUserLut()
{
    // Clears only what belongs to the user LUT: flags, file name, key and design data; the note
    // and the target stay.
    m_header.featureFlags = 0;
    m_header.fileNameLength = 0;
    m_fileName.fill(0);
    m_header.key.fill(0);
    m_header.designDataOffset = 0;
    m_header.designDataLength = 0;
    m_designData.clear();
    m_keyLength = 0;
}

void Quor2LookFile::setLutFileName(const char* name, uint16_t length)
{
    // Checked before anything changes, so a failing call leaves the old name in place.
    if (length > kFileNameCapacity) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, "Length of the lut file name exceed maximal allowed length!");
    }
    if (length != 0 && name == nullptr) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION,
               "Lut file name is NULL. Illegal value for length of the lut file name!");
    }
    m_fileName.fill(0);
    if (length != 0) {
        std::memcpy(m_fileName.data(), name, length);
    }
    m_header.fileNameLength = length;
}

void Quor2LookFile::setLookNote(const char* note, uint16_t length)
{
    if (length > kNoteCapacity) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of look note!");
    }
    if (length != 0 && note == nullptr) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, "Look note is NULL. Illegal value for length of the look note!");
    }
    m_note.fill(0);
    if (length != 0) {
        std::memcpy(m_note.data(), note, length);
    }
    m_header.noteLength = length;
}

const char* Quor2LookFile::getLutFileName()
{
    // Copied into a member string so that the returned pointer is zero-terminated; it stays valid
    // until the next call.
    m_fileNameCopy.assign(m_fileName.data(), std::min<size_t>(m_header.fileNameLength, kFileNameCapacity));
    return m_fileNameCopy.c_str();
}

const char* Quor2LookFile::getLookNote()
{
    m_noteCopy.assign(m_note.data(), std::min<size_t>(m_header.noteLength, kNoteCapacity));
    return m_noteCopy.c_str();
}

void Quor2LookFile::setLutDesignData(const uint8_t* data, uint32_t length)
{
    if (length != 0 && data == nullptr) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for lut design data, input size is not zero!");
    }
    m_designData.assign(data, data + length);
}

void Quor2LookFile::setLutDesignDataKey(const uint8_t* key, uint16_t length)
{
    // The key lives in the header array; its length is kept apart in m_keyLength because the field
    // has none.
    if (length > kKeyCapacity || (length != 0 && key == nullptr)) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of lut design data key!");
    }
    m_header.key.fill(0);
    if (length != 0) {
        std::memcpy(m_header.key.data(), key, length);
    }
    m_keyLength = length;
}

const uint8_t* Quor2LookFile::getLutDesignDataKey(uint16_t& length)
{
    // Without a user LUT the key reported is always the default key; with one, a stored default
    // key is dropped, so only a key set for that LUT is reported. Both branches rewrite the stored
    // key, which save relies on.
    if (!m_core->hasUser3dLut()) {
        m_header.key.fill(0);
        std::memcpy(m_header.key.data(), kDefaultDesignDataKey, kDefaultDesignDataKeyLength);
        m_keyLength = kDefaultDesignDataKeyLength;
    } else if (isDefaultDesignDataKey(m_header.key.data(), m_keyLength)) {
        m_header.key.fill(0);
        m_keyLength = 0;
    }
    length = m_keyLength;
    return m_header.key.data();
}

bool Quor2LookFile::isDefaultDesignDataKey(const uint8_t* key, uint16_t length)
{
    return length == kDefaultDesignDataKeyLength && key != nullptr &&
           std::memcmp(key, kDefaultDesignDataKey, kDefaultDesignDataKeyLength) == 0;
}

int Quor2LookFile::setTargetColorSpace(int index)
{
    const ColorSpaceInfo* space = m_core->getColorSpace(index);
    if (space == nullptr) {
        return ErrorCodeIllegalValue;
    }
    // Choosing a space with the current target's name changes nothing and does not call the core
    // again.
    if (m_target != nullptr && space->hasName(m_target->getName(), 0)) {
        return ErrorCodeSuccess;
    }
    m_target = space;
    m_header.colorSpaceNameLength = targetNameLength();
    m_core->applyLookFileTargetColorSpace(*this);
    return ErrorCodeSuccess;
}

const char* Quor2LookFile::getTargetColorSpaceName()
{
    m_targetNameCopy = m_target != nullptr ? m_target->getName() : "";
    return m_targetNameCopy.c_str();
}

void Quor2LookFile::loadLut(const uint16_t* data, int mesh)
{
    // A negative mesh counts as 0 values; the copy frees the caller's buffer from outliving the
    // call.
    const size_t count = cubeValueCount(static_cast<uint64_t>(std::max(mesh, 0)));
    std::vector<uint16_t> copy(data, data + count);
    // The core reads the table in place: the previous copy is freed only once this one is installed.
    if (m_core->setUser3dLut(kUserLutNode, mesh, copy.data(), LutOrderInterleaved, kLutScale) == ErrorCodeSuccess) {
        // m_userLut is replaced only on success, so the table the core already uses stays alive
        // when it refuses the new one.
        m_userLut = std::move(copy);
    }
}

void Quor2LookFile::getLutInfo(int& scale, int& mesh, LutOrder& order) const
{
    scale = kLutScale;
    mesh = kLutMesh;
    order = LutOrderInterleaved;
}

void Quor2LookFile::getLut(uint16_t* out) const
{
    m_core->get3dLut(kUserLutRenditionNode, kLutMesh, out, LutOrderInterleaved, kLutScale);
}

void Quor2LookFile::writeParameters(uint8_t* out, bool processing)
{
    for (const std::shared_ptr<PipelineParameter>& parameter : m_core->getParameters()) {
        if (parameter->matchesLookFileGroup(processing)) {
            // Each record is the id, then the value as a float, in registry order; save sized the
            // area with the same filter.
            out = writeU32(out, static_cast<uint32_t>(parameter->id));
            out = writeF32(out, static_cast<float>(parameter->value));
        }
    }
}

void Quor2LookFile::applyParameters(const ByteView& records, uint32_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t record = i * kParameterRecordSize;
        // Each record goes through setParamClamped, and its returned code is not consulted, so the
        // load continues past any record.
        m_core->setParamClamped(records.u32(record), static_cast<double>(records.f32(record + 4)));
    }
}

void Quor2LookFile::load(const unsigned char* data, unsigned long size)
{
    // Reset before any check, so a file rejected at any point leaves the core with its default
    // look.
    m_core->resetLook();
    // The header must be present before any field is read; later reads past size throw through the
    // ByteView with kFileSizeMessage.
    if (data == nullptr || size < kHeaderSize) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of look file buffer!");
    }
    const ByteView file(data, size, ByteOrder::Little, kFileSizeMessage);
    if (file.u32(kMagicOffset) != kMagic) {
        signal(ErrorCodeWrongMagic, CIC_LOCATION, "The magic word does not match!");
    }
    const uint32_t version = file.u32(kVersionOffset);
    // Version 1 gets its own code; any version above kVersion is unknown.
    if (version == 1) {
        signal(ErrorCodeVersionNotSupported, CIC_LOCATION, "This version is no longer supported!");
    }
    if (version > kVersion) {
        signal(ErrorCodeUnknownVersion, CIC_LOCATION, "Unknown look file version!");
    }

    // Parsed into a local header; m_header changes only after every check below has passed.
    Header header;
    header.version = version;
    header.crc = file.u32(kCrcOffset);
    header.parameterOffset = file.u32(kParameterOffsetOffset);
    header.parameterCount = file.u32(kParameterCountOffset);
    header.lutOffset = file.u32(kLutOffsetOffset);
    header.featureFlags = file.u16(kFeatureFlagsOffset);
    header.fileNameLength = file.u16(kFileNameLengthOffset);
    header.noteLength = file.u16(kNoteLengthOffset);
    header.colorSpaceNameLength = file.u16(kColorSpaceNameLengthOffset);
    std::memcpy(header.key.data(), file.bytes(kKeyOffset, kKeyCapacity), kKeyCapacity);
    header.designDataOffset = file.u32(kDesignDataOffsetOffset);
    header.designDataLength = file.u32(kDesignDataLengthOffset);

    // Sizes and offsets in 64 bits: a file's counts cannot wrap them into agreement.
    const uint64_t lutOffset = kParameterOffset + uint64_t{kParameterRecordSize} * header.parameterCount;
    try {
        if (header.fileNameLength > kFileNameCapacity) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of the lut file name!");
        }
        if (header.noteLength > kNoteCapacity) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of look note!");
        }
        if (header.parameterOffset != kParameterOffset) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for parameter offset!");
        }
        // The LUT must start right after the parameter records; an offset of 0 means no LUT, and
        // then no mesh is read.
        if (header.lutOffset != 0 && header.lutOffset != lutOffset) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for 3d lut offset!");
        }
        header.mesh = header.lutOffset != 0 ? file.u32(kMeshOffset) : 0;
        const uint64_t designDataOffset = lutOffset + cubeByteCount(header.mesh);
        // The file must end exactly where the design data ends: the parameter records, the cube of
        // the mesh and the design-data length must add up to size, with no slack either way.
        if (designDataOffset + header.designDataLength != size) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, kFileSizeMessage);
        }
        // The offset is checked only when there is design data; save writes 0 there otherwise.
        if (header.designDataLength != 0 && header.designDataOffset != designDataOffset) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for lut design data offset!");
        }
    } catch (const CicSignal&) {
        // m_header goes back to defaults, the target's name length kept, before the signal goes
        // on.
        resetHeader();
        throw;
    }

    m_header = header;
    // The key's length is its text up to the first zero byte within the field.
    setLutDesignDataKey(file.bytes(kKeyOffset, kKeyCapacity),
                        static_cast<uint16_t>(file.textLength(kKeyOffset, kKeyCapacity)));
    std::memcpy(m_fileName.data(), file.bytes(kFileNameOffset, kFileNameCapacity), kFileNameCapacity);
    std::memcpy(m_note.data(), file.bytes(kNoteOffset, kNoteCapacity), kNoteCapacity);

    const std::string name = file.text(kColorSpaceNameOffset, kColorSpaceNameCapacity);
    const ColorSpaceInfo* target = nullptr;
    // The first slot whose colour space has this name becomes the target.
    for (int index = 0; index < static_cast<int>(kColorSpaceSlotCount) && target == nullptr; ++index) {
        const ColorSpaceInfo* space = m_core->getColorSpace(index);
        if (space != nullptr && space->hasName(name.c_str(), 0)) {
            target = space;
        }
    }
    if (target == nullptr) {
        signal(ErrorCodeUnknownColorSpace, CIC_LOCATION,
               "Unknown target color space name! Please convert file in Vyx (version >= 1.7) by loading and saving "
               "again");
    }
    m_target = target;
    // The stored length follows the name that matched, not the file's field, so that a save
    // writes exactly that name.
    m_header.colorSpaceNameLength = targetNameLength();

    // Both must be nonzero: save sets lutOffset even when it writes no LUT, with mesh 0.
    if (m_header.mesh != 0 && m_header.lutOffset != 0) {
        std::vector<uint16_t> values(cubeValueCount(m_header.mesh));
        file.u16Array(m_header.lutOffset, values.size(), values.data());
        loadLut(values.data(), static_cast<int>(m_header.mesh));
    }
    // The records span from kParameterOffset to lutOffset, so the sub-view holds exactly
    // parameterCount of them.
    applyParameters(file.sub(kParameterOffset, lutOffset - kParameterOffset), m_header.parameterCount);
    if (m_header.designDataLength != 0) {
        setLutDesignData(file.bytes(m_header.designDataOffset, m_header.designDataLength), m_header.designDataLength);
    }
    // Checked last, over bytes 12 to the end, once the LUT, parameters and design data have been
    // applied.
    if (crc32(data + kCrcStart, size - kCrcStart) != m_header.crc) {
        signal(ErrorCodeCrcMismatch, CIC_LOCATION, "The CRC value does not match!");
    }
}

void Quor2LookFile::writeHeader(uint8_t* out) const
{
    // The CRC word at offset 8 is left for save to fill once everything after byte 12 is final.
    writeU32(out + kMagicOffset, m_header.magic);
    writeU32(out + kVersionOffset, m_header.version);
    writeU32(out + kParameterOffsetOffset, m_header.parameterOffset);
    writeU32(out + kParameterCountOffset, m_header.parameterCount);
    writeU32(out + kLutOffsetOffset, m_header.lutOffset);
    writeU32(out + kMeshOffset, m_header.mesh);
    writeU16(out + kFeatureFlagsOffset, m_header.featureFlags);
    writeU16(out + kFileNameLengthOffset, m_header.fileNameLength);
    writeU16(out + kNoteLengthOffset, m_header.noteLength);
    writeU16(out + kColorSpaceNameLengthOffset, m_header.colorSpaceNameLength);
    writeU32(out + kDesignDataOffsetOffset, m_header.designDataOffset);
    writeU32(out + kDesignDataLengthOffset, m_header.designDataLength);
    // Only m_keyLength bytes are written; the rest of the field keeps the zeros save put there.
    std::memcpy(out + kKeyOffset, m_header.key.data(), std::min<size_t>(m_keyLength, kKeyCapacity));
}

void Quor2LookFile::save(unsigned char* out, unsigned long& size, bool processing)
{
    // The buffer must hold kMaximumFileSize bytes whatever the file's size, since all of it is
    // zeroed below.
    if (out == nullptr) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of look file buffer!");
    }
    uint64_t parameterCount = 0;
    // Counted with the same filter as writeParameters, so the layout matches what it writes.
    for (const std::shared_ptr<PipelineParameter>& parameter : m_core->getParameters()) {
        parameterCount += parameter->matchesLookFileGroup(processing) ? 1 : 0;
    }
    const uint32_t mesh = m_core->hasUser3dLut() ? kLutMesh : 0;
    const uint64_t lutOffset = kParameterOffset + kParameterRecordSize * parameterCount;
    // Layout: fixed header and text fields up to kParameterOffset, the parameter records, the
    // mesh^3 RGB cube when a user LUT exists, then the design data to the end.
    const uint64_t designDataOffset = lutOffset + cubeByteCount(mesh);
    const uint64_t fileSize = designDataOffset + m_designData.size();
    // Checked before anything is written, so a look that is too large leaves the buffer untouched.
    if (fileSize > kMaximumFileSize) {
        signal(ErrorCodeIllegalValue, CIC_LOCATION, kFileSizeMessage);
    }
    std::memset(out, 0, kMaximumFileSize);
    uint16_t keyLength = 0;
    // Called for its effect: it settles the stored key and m_keyLength, which writeHeader uses.
    getLutDesignDataKey(keyLength);

    m_header.magic = kMagic;
    m_header.version = kVersion;
    m_header.parameterOffset = kParameterOffset;
    m_header.parameterCount = static_cast<uint32_t>(parameterCount);
    m_header.lutOffset = static_cast<uint32_t>(lutOffset);
    m_header.mesh = mesh;
    // Offset 0 marks no design data, matching the check in load.
    m_header.designDataOffset = m_designData.empty() ? 0 : static_cast<uint32_t>(designDataOffset);
    m_header.designDataLength = static_cast<uint32_t>(m_designData.size());

    std::memcpy(out + kFileNameOffset, m_fileName.data(), kFileNameCapacity);
    // Only noteLength bytes are copied; the rest of the field is already zero.
    std::memcpy(out + kNoteOffset, m_note.data(), m_header.noteLength);
    if (m_target != nullptr) {
        std::memcpy(out + kColorSpaceNameOffset, m_target->getName(),
                    std::min<size_t>(m_header.colorSpaceNameLength, kColorSpaceNameCapacity));
    }
    writeParameters(out + kParameterOffset, processing);
    if (mesh != 0) {
        std::vector<uint16_t> lut(cubeValueCount(mesh));
        getLut(lut.data());
        // Written value by value through writeU16, so the file's byte order holds whatever the
        // host's.
        uint8_t* p = out + lutOffset;
        for (const uint16_t value : lut) {
            p = writeU16(p, value);
        }
    }
    if (!m_designData.empty()) {
        std::memcpy(out + designDataOffset, m_designData.data(), m_designData.size());
    }
    writeHeader(out);
    // Computed last because it covers the header fields from byte 12 on as well as everything
    // after them.
    m_header.crc = crc32(out + kCrcStart, fileSize - kCrcStart);
    writeU32(out + kCrcOffset, m_header.crc);
    // The file's real length, which may be less than the zeroed maximum.
    size = fileSize;
}

int Quor2LookFile::getLookFileHeaderSize(unsigned& size)
{
    return executeGuarded([&] { size = kHeaderSize; });
}

int Quor2LookFile::getTargetColorSpaceBufferSize(unsigned& size)
{
    return executeGuarded([&] { size = kParameterOffset; });
}

int Quor2LookFile::getTargetColorSpace(const unsigned char* data, const char*& name, uint16_t& length)
{
    return executeGuarded([&] {
        if (data == nullptr) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of look file buffer!");
        }
        // name points into the caller's buffer and is not terminated by this call; length, read
        // from the header field, says how many characters belong to it.
        name = reinterpret_cast<const char*>(data + kColorSpaceNameOffset);
        readU16(data + kColorSpaceNameLengthOffset, &length);
    });
}

int Quor2LookFile::getLookFileFeatures(const unsigned char* data, LookFileFeature feature, uint32_t& value)
{
    return executeGuarded([&] {
        if (data == nullptr) {
            signal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of look file buffer!");
        }
        // Reads are bounded by the header size, so data must hold kHeaderSize bytes
        // (getLookFileHeaderSize).
        const ByteView header(data, kHeaderSize, ByteOrder::Little, "Illegal size of look file buffer!");
        switch (feature) {
        case LookFileFeatureHas3dLut:
            // Reports whether lutOffset is nonzero; the mesh field is not read.
            value = header.u32(kLutOffsetOffset) != 0 ? 1 : 0;
            break;
        case LookFileFeatureFlags:
            value = header.u16(kFeatureFlagsOffset);
            break;
        default:
            signal(ErrorCodeUnknownLookFeature, CIC_LOCATION, "Unknown look file feature!");
        }
    });
}

} // namespace camera_image_core
