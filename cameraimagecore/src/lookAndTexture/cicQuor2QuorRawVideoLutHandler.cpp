/*
 * Writes and reads the little-endian QUOLUT3D record that carries a whole look. getTotalSize
 * refreshes m_mesh from the core and sums the parts; write relies on that sum to place the design
 * data and the note at the record's end, and it computes the MD5 last over bytes 36 to T. read
 * checks the magic, version, revision and size, then bounds every access by the record's T bytes.
 * It uses the design-data key to choose between installing a user 3D LUT and applying the video
 * parameters, and it keeps the installed table alive in m_lut because the core reads it in place.
 */
#include "lookAndTexture/cicQuor2QuorRawVideoLutHandler.h"

#include "cicIdentifierPrefixes.h"
#include "encoding/cicByteCodecs.h"
#include "encoding/cicMd5.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2LookFile.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"
#include "lookAndTexture/cicQuor2MetaDataKeys.h"
#include "lookAndTexture/cicQuor2RecordSizes.h"

#include <algorithm>
#include <cstring>

namespace camera_image_core {

namespace {

// The magic fills bytes 0 to 8, version and revision follow at 8 and 12, T at 16 and the 16-byte
// digest at 20, ending at 36.
constexpr uint64_t kMagicSize = 8;
constexpr uint64_t kVersionOffset = 8;
constexpr uint64_t kRevisionOffset = 12;
constexpr uint64_t kTotalSizeOffset = 16;
constexpr uint64_t kDigestOffset = 20;
constexpr uint64_t kFileNameOffset = 36;
constexpr uint64_t kColorSpaceNameOffset = 100;
constexpr uint64_t kTextFieldSize = 64;
constexpr uint64_t kLutBlockOffsetOffset = 164;
constexpr uint64_t kLutBlockSizeOffset = 168;
constexpr uint64_t kDesignDataOffsetOffset = 172;
constexpr uint64_t kDesignDataSizeOffset = 176;
constexpr uint64_t kNoteOffsetOffset = 180;
constexpr uint64_t kNoteSizeOffset = 184;
// The digest covers the record from here to its end.
constexpr uint64_t kDigestStart = 36;
// The node passed to every core 3D-LUT call in this handler.
constexpr unsigned kUserLutNode = 10;
// The stored colour-space names leave out the common beginning of the display colour-space names.
constexpr size_t kColorSpacePrefixLength = sizeof(kDisplayColorSpaceNamePrefix) - 1;
// 64 + 84 = 148, the design-data size when there is no user 3D LUT.
constexpr uint32_t kDefaultDesignDataSize =
    Quor2QuorRawVideoLutHandler::kDesignDataKeySize + QuorRawMeta::VideoParameters::kSize;
constexpr std::span<const unsigned> kAllVideoParameters(kVideoParameterIds);

constexpr char kVideoParameterSizeMessage[] = "Illegal size of video parameter  metadata buffer!";
constexpr char kDesignDataLengthMessage[] = "Illegal value for length of lut design data!";

// The default design-data key as its 64-byte field.
bool holdsDefaultKey(const uint8_t* field)
{
    // The 24-character key is zero-padded to 64 bytes, so a field matches only when all bytes
    // after the key are zero.
    uint8_t key[Quor2QuorRawVideoLutHandler::kDesignDataKeySize] = {};
    std::memcpy(key, kDefaultDesignDataKey, kDefaultDesignDataKeyLength);
    return std::memcmp(field, key, sizeof key) == 0;
}

} // namespace

// The target starts at colour space 0; the LUT geometry and order come from the core only when it
// has a user 3D LUT, else the member defaults stay.
Quor2QuorRawVideoLutHandler::Quor2QuorRawVideoLutHandler(Quor2LookCore* core)
    : Quor2MetaDataHandler(core)
    , m_target(core->getColorSpace(0))
{
    if (core->hasUser3dLut()) {
        int scale = 0;
        int mesh = 0;
        core->getUser3dLutInfo(scale, mesh, m_lutOrder);
        m_scalingFactor = static_cast<uint32_t>(scale);
        m_mesh = static_cast<uint32_t>(mesh);
    }
}

uint64_t Quor2QuorRawVideoLutHandler::lutBlockSize() const
{
    // The 12-byte block header plus the table padded to 4; with mesh 33 and mesh^3 RGB u16 values,
    // that is 215622 bytes rounded to 215624, giving 215636.
    return kLutBlockHeaderSize + roundUpToFour(cubeByteCount(m_mesh));
}

uint64_t Quor2QuorRawVideoLutHandler::noteSize() const
{
    // The note length rounded up to 4; 0 when the look has no note.
    return roundUpToFour(m_core->getLookFile().getLookNoteLength());
}

uint32_t Quor2QuorRawVideoLutHandler::getLutDesignDataSize()
{
    if (!m_core->hasUser3dLut()) {
        return kDefaultDesignDataSize;
    }
    const uint64_t length = m_core->getLookFile().getLutDesignDataSize();
    // The sum is clamped to UINT32_MAX so that an oversized length makes getTotalSize throw
    // instead of wrapping.
    return length != 0 ? static_cast<uint32_t>(std::min<uint64_t>(length + kDesignDataKeySize, UINT32_MAX)) : 0;
}

uint32_t Quor2QuorRawVideoLutHandler::getTotalSize()
{
    // Only the mesh is taken from the core here; scale and order are read and discarded, so the
    // sizes follow the current table.
    if (m_core->hasUser3dLut()) {
        int scale = 0;
        int mesh = 0;
        LutOrder order = LutOrderInterleaved;
        m_core->getUser3dLutInfo(scale, mesh, order);
        m_mesh = static_cast<uint32_t>(mesh);
    }
    // Summed in 64 bits; for example, with no user LUT, mesh 33 and no note, the total is 192 +
    // 215636 + 148 = 215976.
    const uint64_t total = kHeaderSize + lutBlockSize() + getLutDesignDataSize() + noteSize();
    if (total > UINT32_MAX) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    return static_cast<uint32_t>(total);
}

void Quor2QuorRawVideoLutHandler::getLutBlockHeader(uint8_t* out)
{
    // Mesh, scaling, feature flags and order, little-endian, 12 bytes in all.
    uint8_t* p = writeU32(out, m_mesh);
    p = writeU32(p, m_scalingFactor);
    p = writeU16(p, m_core->getLookFile().getFeatureFlags());
    writeU16(p, static_cast<uint16_t>(m_lutOrder));
}

void Quor2QuorRawVideoLutHandler::getLut(uint16_t* out)
{
    // Fetches the table at the handler's current mesh, order and scaling.
    m_core->get3dLut(kUserLutNode, static_cast<int>(m_mesh), out, m_lutOrder, static_cast<int>(m_scalingFactor));
}

void Quor2QuorRawVideoLutHandler::writeVideoParameters(QuorRawMeta::VideoParameters& out)
{
    out.size = QuorRawMeta::VideoParameters::kSize;
    out.version = m_videoParameterVersion;
    out.revision = m_videoParameterRevision;
    for (size_t i = 0; i < kVideoParameterCount; ++i) {
        double value = 0.0;
        m_core->getParam(kVideoParameterIds[i], value);
        out.values[i] = static_cast<float>(value);
    }
}

int Quor2QuorRawVideoLutHandler::getLutDesignData(uint8_t* out)
{
    // A user LUT without design data gives size 0: nothing is written and 6 is returned.
    const uint32_t size = getLutDesignDataSize();
    if (size == 0) {
        return ErrorCodeDataMissing;
    }
    // Zero-filling pads a key shorter than 64 bytes and any gap before the data.
    std::memset(out, 0, size);
    if (m_core->hasUser3dLut()) {
        Quor2LookFile& look = m_core->getLookFile();
        uint16_t keyLength = 0;
        const uint8_t* key = look.getLutDesignDataKey(keyLength);
        // Keys longer than the field are cut to 64 bytes.
        std::memcpy(out, key, std::min<size_t>(keyLength, kDesignDataKeySize));
        std::memcpy(out + kDesignDataKeySize, look.getLutDesignData(), look.getLutDesignDataSize());
    } else {
        std::memcpy(out, kDefaultDesignDataKey, kDefaultDesignDataKeyLength);
        QuorRawMeta::VideoParameters block;
        writeVideoParameters(block);
        // The default key is followed by the serialized video-parameter block from byte 64.
        QuorRawMeta::writeVideoParameters(block, out + kDesignDataKeySize);
    }
    return ErrorCodeSuccess;
}

void Quor2QuorRawVideoLutHandler::write(uint8_t* out)
{
    // The caller's buffer must hold this total; calling getTotalSize here also refreshes m_mesh
    // for the LUT block.
    const uint32_t total = getTotalSize();
    // Zeroing leaves the reserved field, the text padding and all part padding as zeros.
    std::memset(out, 0, total);
    std::memcpy(out, kMagic, kMagicSize);
    writeU32(out + kVersionOffset, m_version);
    writeU32(out + kRevisionOffset, m_revision);
    writeU32(out + kTotalSizeOffset, total);

    Quor2LookFile& look = m_core->getLookFile();
    const uint16_t nameLength = look.getLutFileNameLength();
    if (nameLength > Quor2LookFile::kFileNameCapacity) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for length of the lut file name!");
    }
    std::memcpy(out + kFileNameOffset, look.getLutFileName(), nameLength);
    // Only the part of the name after the display prefix is stored, cut to 64 bytes; a name no
    // longer than the prefix leaves the field zeroed.
    if (m_target != nullptr && m_target->getNameLength() > kColorSpacePrefixLength) {
        const size_t length = std::min<size_t>(m_target->getNameLength() - kColorSpacePrefixLength, kTextFieldSize);
        std::memcpy(out + kColorSpaceNameOffset, m_target->getName() + kColorSpacePrefixLength, length);
    }

    const uint64_t blockSize = lutBlockSize();
    writeU32(out + kLutBlockSizeOffset, static_cast<uint32_t>(blockSize));
    const uint32_t designDataSize = getLutDesignDataSize();
    // Parts are packed from the end: the note last, the design data just before it. For example,
    // with T = 216016, a 40-byte note and 148 design bytes, the note starts at 215976 and the
    // design data at 215828.
    const uint32_t notePartSize = look.getLookNoteLength() != 0 ? static_cast<uint32_t>(noteSize()) : 0;
    // An absent part gets 0xFFFFFFFF as both its offset and its size.
    const uint32_t noteOffset = notePartSize != 0 ? total - notePartSize : kAbsent;
    const uint32_t designDataOffset =
        designDataSize != 0 ? (notePartSize != 0 ? noteOffset : total) - designDataSize : kAbsent;
    writeU32(out + kDesignDataOffsetOffset, designDataOffset);
    writeU32(out + kDesignDataSizeOffset, designDataSize != 0 ? designDataSize : kAbsent);
    writeU32(out + kNoteOffsetOffset, noteOffset);
    writeU32(out + kNoteSizeOffset, notePartSize != 0 ? notePartSize : kAbsent);

    // The LUT block is always placed directly after the 192-byte header.
    writeU32(out + kLutBlockOffsetOffset, kHeaderSize);
    getLutBlockHeader(out + kHeaderSize);
    // The table is fetched into a temporary and stored as little-endian u16 values after the
    // 12-byte block header.
    std::vector<uint16_t> lut(cubeValueCount(m_mesh));
    getLut(lut.data());
    uint8_t* p = out + kHeaderSize + kLutBlockHeaderSize;
    for (const uint16_t value : lut) {
        p = writeU16(p, value);
    }
    if (designDataSize != 0) {
        getLutDesignData(out + designDataOffset);
    }
    if (notePartSize != 0) {
        std::memcpy(out + noteOffset, look.getLookNote(), look.getLookNoteLength());
    }
    // The digest is taken after every other byte is final; it covers 36 to T, which leaves out the
    // digest field at 20 to 35.
    const Md5::Digest digest = md5Digest(out + kDigestStart, total - kDigestStart);
    std::memcpy(out + kDigestOffset, digest.data(), digest.size());
}

int Quor2QuorRawVideoLutHandler::applyVideoParameters(const ByteView& block)
{
    constexpr uint64_t kSizeOffset = 0;
    constexpr uint64_t kBlockVersionOffset = 4;
    constexpr uint64_t kValuesOffset = 8;
    // The size and version fields need the first 8 bytes.
    if (!block.holds(0, kValuesOffset)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kVideoParameterSizeMessage);
    }
    // A block version newer than the handler's video-parameter version is refused.
    if (block.u16(kBlockVersionOffset) > m_videoParameterVersion) {
        throw CicSignal(ErrorCodeUnknownMetadataVersion, CIC_LOCATION, "Unknown video parameter metadata version!");
    }
    // The declared size must be exactly the block size, and the view must hold that many bytes.
    if (block.u32(kSizeOffset) != QuorRawMeta::VideoParameters::kSize ||
        block.size() < QuorRawMeta::VideoParameters::kSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kVideoParameterSizeMessage);
    }
    return applyParameterValues(block, kValuesOffset, kAllVideoParameters);
}

int Quor2QuorRawVideoLutHandler::read(const uint8_t* atom, uint32_t size)
{
    // Unlike the parameter handlers, read does not reset first; only the parts the record holds
    // change the look.
    if (size != 0 && size < kHeaderSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    // A header-only view of 192 bytes, or of the given size, used until T is known.
    const ByteView header = atomView(atom, size, kHeaderSize, ByteOrder::Little);
    // The magic is compared as 8 raw bytes, without its terminator.
    if (std::memcmp(header.bytes(0, kMagicSize), kMagic, kMagicSize) != 0) {
        throw CicSignal(ErrorCodeWrongMagic, CIC_LOCATION, "The magic word does not match!");
    }
    // Versions and revisions above the handler's own values are refused.
    if (header.u32(kVersionOffset) > m_version) {
        throw CicSignal(ErrorCodeUnknownMetadataVersion, CIC_LOCATION, "Unknown metadata version!");
    }
    if (header.u32(kRevisionOffset) > m_revision) {
        throw CicSignal(ErrorCodeUnknownMetadataRevision, CIC_LOCATION, "Unknown metadata reversion!");
    }
    const uint32_t total = header.u32(kTotalSizeOffset);
    // A given size must cover the declared T.
    if (size != 0 && size < total) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    // Every part must lie within the record's T bytes.
    const ByteView record(atom, total, ByteOrder::Little, kSizeMessage);

    // Presence is decided by the offset alone; the size is then taken as it stands.
    const uint32_t designDataOffset = record.u32(kDesignDataOffsetOffset);
    const uint32_t designDataSize = record.u32(kDesignDataSizeOffset);
    const bool hasDesignData = designDataOffset != kAbsent;
    // Present design data must at least hold the 64-byte key.
    if (hasDesignData && designDataSize < kDesignDataKeySize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kDesignDataLengthMessage);
    }
    // sub is bounded by the record, so design data reaching past T fails with the size message.
    const ByteView designData = hasDesignData ? record.sub(designDataOffset, designDataSize) : record.sub(0, 0);
    // Absent design data counts as a user LUT; only a present default key selects the video
    // parameters.
    const bool hasUserLut = !hasDesignData || !holdsDefaultKey(designData.bytes(0, kDesignDataKeySize));
    Quor2LookFile& look = m_core->getLookFile();
    // The LUT file name is taken only for a user LUT; its length stops within the 64-byte field.
    if (hasUserLut) {
        look.setLutFileName(reinterpret_cast<const char*>(record.bytes(kFileNameOffset, kTextFieldSize)),
                            static_cast<uint16_t>(record.textLength(kFileNameOffset, kTextFieldSize)));
    }
    // The stored name lacks the display prefix, so the names are compared from past that prefix.
    const int index = findColorSpace(record.text(kColorSpaceNameOffset, kTextFieldSize), kColorSpacePrefixLength);
    if (index < 0) {
        throw CicSignal(ErrorCodeUnknownColorSpace, CIC_LOCATION, "Unknown target color space name!");
    }
    followTargetColorSpace(m_target, index);
    // The user-LUT flag is updated only after the colour space has been found.
    m_hasUserLut = hasUserLut;

    int result = ErrorCodeSuccess;
    if (hasUserLut) {
        // The block offset is taken from the record, not assumed to be 192; every field read goes
        // through the record view, so it must lie within T.
        const uint32_t blockOffset = record.u32(kLutBlockOffsetOffset);
        const uint32_t mesh = record.u32(blockOffset);
        const uint32_t scaling = record.u32(uint64_t{blockOffset} + 4);
        const uint16_t flags = record.u16(uint64_t{blockOffset} + 8);
        const uint16_t order = record.u16(uint64_t{blockOffset} + 10);
        // Checked before anything is allocated for the table.
        record.bytes(uint64_t{blockOffset} + kLutBlockHeaderSize, cubeByteCount(mesh));
        m_mesh = mesh;
        m_scalingFactor = scaling;
        // Any non-zero order value means planar.
        m_lutOrder = order != 0 ? LutOrderPlanar : LutOrderInterleaved;
        look.setFeatureFlags(flags);
        std::vector<uint16_t> lut(cubeValueCount(mesh));
        record.u16Array(uint64_t{blockOffset} + kLutBlockHeaderSize, lut.size(), lut.data());
        // The core reads the table in place: the previous one is freed only once this one is installed.
        result = m_core->setUser3dLut(kUserLutNode, static_cast<int>(mesh), lut.data(), m_lutOrder,
                                      static_cast<int>(scaling));
        // On failure the new table is dropped and m_lut keeps the previously installed one.
        if (result == ErrorCodeSuccess) {
            m_lut = std::move(lut);
        }
        // Design data is applied even when installing the LUT failed; the result is the first
        // failure among LUT, key and data.
        if (hasDesignData) {
            const uint16_t keyLength = static_cast<uint16_t>(designData.textLength(0, kDesignDataKeySize));
            const int keyResult = m_core->setUserLutDesignDataKey(designData.bytes(0, kDesignDataKeySize), keyLength);
            const uint32_t dataLength = designDataSize - kDesignDataKeySize;
            const int dataResult =
                m_core->setUserLutDesignData(designData.bytes(kDesignDataKeySize, dataLength), dataLength);
            result = result != ErrorCodeSuccess ? result : (keyResult != ErrorCodeSuccess ? keyResult : dataResult);
        }
    } else {
        // The video-parameter block starts right after the 64-byte default key.
        result = applyVideoParameters(designData.sub(kDesignDataKeySize, designDataSize - kDesignDataKeySize));
    }

    // Note presence is also decided by its offset; the size is clamped to 65535 before it reaches
    // the setter.
    const uint32_t noteOffset = record.u32(kNoteOffsetOffset);
    if (noteOffset != kAbsent) {
        const uint32_t noteBytes = record.u32(kNoteSizeOffset);
        // A size beyond the note's capacity reaches the setter, which refuses it, instead of wrapping.
        look.setLookNote(reinterpret_cast<const char*>(record.bytes(noteOffset, noteBytes)),
                         static_cast<uint16_t>(std::min<uint32_t>(noteBytes, UINT16_MAX)));
    }
    return result;
}

void Quor2QuorRawVideoLutHandler::reset()
{
    // Restores the same values the constructor gives without a user LUT. The target is set to 0
    // before the look file itself is reset.
    m_version = 1;
    m_revision = 0;
    m_videoParameterVersion = 1;
    m_videoParameterRevision = 0;
    m_scalingFactor = 65535;
    m_mesh = 33;
    m_lutOrder = LutOrderInterleaved;
    m_hasUserLut = false;
    Quor2LookFile& look = m_core->getLookFile();
    look.setTargetColorSpace(0);
    look.reset();
    // The core reads the installed table in place: uninstall it before freeing it.
    m_core->resetUser3dLut(kUserLutNode);
    m_lut.clear();
    m_lut.shrink_to_fit();
    // The video parameters go back to their defaults last, after the LUT has been uninstalled.
    resetParameters(kAllVideoParameters);
}

int Quor2QuorRawVideoLutHandler::setLutDesignData(const uint8_t* data, uint32_t length)
{
    // An empty buffer changes nothing and reports success.
    if (length == 0) {
        return ErrorCodeSuccess;
    }
    // A null buffer, or 1 to 63 bytes, cannot hold a key and throws.
    if (data == nullptr || length < kDesignDataKeySize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kDesignDataLengthMessage);
    }
    const ByteView view(data, length, ByteOrder::Little, kDesignDataLengthMessage);
    // A default key routes the rest of the buffer to the video parameters, as read does.
    if (holdsDefaultKey(view.bytes(0, kDesignDataKeySize))) {
        return applyVideoParameters(view.sub(kDesignDataKeySize, length - kDesignDataKeySize));
    }
    const uint16_t keyLength = static_cast<uint16_t>(view.textLength(0, kDesignDataKeySize));
    const int keyResult = m_core->setUserLutDesignDataKey(data, keyLength);
    const int dataResult = m_core->setUserLutDesignData(data + kDesignDataKeySize, length - kDesignDataKeySize);
    // The key's failure code takes precedence over the data's.
    return keyResult != ErrorCodeSuccess ? keyResult : dataResult;
}

int Quor2QuorRawVideoLutHandler::readTargetColorSpace(const uint8_t* atom)
{
    // Only the first 164 bytes are viewed, which exactly covers the name field from 100 to 164.
    const ByteView header(atom, kLutBlockOffsetOffset, ByteOrder::Little, kSizeMessage);
    const int index = findColorSpace(header.text(kColorSpaceNameOffset, kTextFieldSize), kColorSpacePrefixLength);
    if (index < 0) {
        throw CicSignal(ErrorCodeUnknownColorSpace, CIC_LOCATION, "Unknown target color space name!");
    }
    return index;
}

} // namespace camera_image_core
