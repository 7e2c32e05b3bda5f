/*
 * Writes and reads the big-endian 3D-LUT atom: the base class handles the header, and each
 * subclass picks the core node and what a read table does. The cached header size follows the
 * written colour space, which is the target or colour space 0 when the use-default flag is set, so
 * both setTargetColorSpace and write refresh it. write exports the node's LUT from the core at
 * mesh 33 and scale 65535. read validates the header, follows the named target colour space and
 * hands the table to readLut; the video handler installs it as the core's user LUT at node 10.
 */
#include "lookAndTexture/cicQuor2LutHandler.h"

#include "encoding/cicByteCodecs.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2LookFile.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"
#include "lookAndTexture/cicQuor2RecordSizes.h"

#include <cstring>

namespace camera_image_core {

namespace {

constexpr uint64_t kIdOffset = 4;
constexpr uint64_t kVersionOffset = 8;
constexpr uint64_t kRevisionOffset = 10;
constexpr uint64_t kScalingOffset = 12;
constexpr uint64_t kGainOffset = 16; // then the normalising offset at 20
constexpr uint64_t kMeshOffset = 24;
constexpr uint64_t kNameLengthOffset = 26;
constexpr uint64_t kNameOffset = 28;
constexpr unsigned kUserLutNode = 10;
// The table holds 33^3 RGB entries: 107811 u16 values, or 215622 bytes, which kLutAreaSize pads to
// 215624.
constexpr size_t kLutValueCount = cubeValueCount(Quor2LutHandler::kMesh);
// The gain and offset are written as two consecutive values in this order.
const unsigned kNormalisingIds[] = {kNormalisingGainId, kNormalisingOffsetId};

} // namespace

Quor2LutHandler::Quor2LutHandler(Quor2LookCore* core)
    : Quor2MetaDataHandler(core)
    , m_target(core->getColorSpace(0))
{
    m_headerSize = getHeaderSize();
}

const ColorSpaceInfo* Quor2LutHandler::writtenColorSpace() const
{
    return m_useDefaultColorSpace ? m_core->getColorSpace(0) : m_target;
}

uint32_t Quor2LutHandler::getHeaderSize()
{
    const ColorSpaceInfo* space = writtenColorSpace();
    const uint64_t nameLength = space != nullptr ? space->getNameLength() : 0;
    // A 10-byte name gives 28 + 12 = 40 bytes; with no colour space the header is the fixed 28
    // bytes.
    return static_cast<uint32_t>(kFixedHeaderSize + roundUpToFour(nameLength));
}

uint32_t Quor2LutHandler::getTotalSize()
{
    return getHeaderSize() + kLutAreaSize;
}

void Quor2LutHandler::setTargetColorSpace(const ColorSpaceInfo* space)
{
    m_target = space;
    m_headerSize = getHeaderSize();
}

void Quor2LutHandler::write(uint8_t* out)
{
    // Recomputed because the use-default flag can change without refreshing the cached size.
    m_headerSize = getHeaderSize();
    // Zero-filling the header and table area leaves the name padding and the two bytes after the
    // table at zero.
    std::memset(out, 0, uint64_t{m_headerSize} + kLutAreaSize);
    const ColorSpaceInfo* space = writtenColorSpace();
    const uint16_t nameLength = space != nullptr ? static_cast<uint16_t>(space->getNameLength()) : 0;
    writeBeU32(out, m_headerSize);
    writeBeU32(out + kIdOffset, kManufacturerId);
    writeBeU16(out + kVersionOffset, m_version);
    writeBeU16(out + kRevisionOffset, m_revision);
    writeBeU32(out + kScalingOffset, m_scalingFactor);
    // The normalising gain and then the offset go to 16 and 20.
    writeParameterValues(out + kGainOffset, kNormalisingIds, ByteOrder::Big);
    writeBeU16(out + kMeshOffset, m_mesh);
    writeBeU16(out + kNameLengthOffset, nameLength);
    if (nameLength != 0) {
        std::memcpy(out + kNameOffset, space->getName(), nameLength);
    }

    std::vector<uint16_t> lut(kLutValueCount);
    // The table is exported from the core at write time, not taken from a stored copy; a failing
    // code is thrown as it is.
    const int result =
        m_core->get3dLut(getLutNode(m_useDefaultColorSpace), kMesh, lut.data(), LutOrderInterleaved, kScalingFactor);
    if (result != ErrorCodeSuccess) {
        throw CicSignal(result, CIC_LOCATION, "Error by export 3D lut!");
    }
    uint8_t* p = out + m_headerSize;
    for (const uint16_t value : lut) {
        // Each call returns the pointer that the next value is written through, so the values
        // follow the header back to back.
        p = writeBeU16(p, value);
    }
}

int Quor2LutHandler::read(const uint8_t* atom, uint32_t size)
{
    // Because the reset comes first, a rejected atom leaves the look on colour space 0, and for
    // the video handler with no user LUT.
    reset();
    if (size != 0 && size < kFixedHeaderSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    const uint32_t headerSize = atomView(atom, size, kFixedHeaderSize, ByteOrder::Big).u32(0);
    if (size != 0 && size < headerSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    const ByteView header = atomView(atom, size, headerSize, ByteOrder::Big);
    if (header.u32(kIdOffset) != kManufacturerId) {
        throw CicSignal(ErrorCodeWrongMagic, CIC_LOCATION, "The manufacture ID does not match!");
    }
    // m_version is 1, so any version above 1 is refused.
    if (header.u16(kVersionOffset) > m_version) {
        throw CicSignal(ErrorCodeUnknownMetadataVersion, CIC_LOCATION, "Unknown version of metadata!");
    }
    if (header.u32(kScalingOffset) != kScalingFactor) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal scaling factor value!");
    }
    if (header.u16(kMeshOffset) != kMesh) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal number of meshpoints!");
    }
    // The name field runs from 28 to the end of the header; a header of 28 bytes or fewer gives an
    // empty name.
    const uint64_t nameField = headerSize > kNameOffset ? headerSize - kNameOffset : 0;
    const int index = findColorSpace(header.text(kNameOffset, nameField), 0);
    if (index < 0) {
        throw CicSignal(ErrorCodeUnknownColorSpace, CIC_LOCATION, "Unknown target color space name!");
    }
    followTargetColorSpace(m_target, index);
    // Checked only after following the target, because getHeaderSize measures the name of the
    // colour space now written, which is colour space 0's when the use-default flag is set.
    if (headerSize != getHeaderSize()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Wrong size of the header in the structure");
    }
    return readLut(atom, size, headerSize);
}

void Quor2LutHandler::reset()
{
    // Index 0 puts the look's target back on colour space 0.
    m_core->getLookFile().setTargetColorSpace(0);
}

void Quor2VideoLutHandler::reset()
{
    Quor2LutHandler::reset();
    // The core reads the installed table in place: uninstall it before freeing it.
    m_core->resetUser3dLut(kUserLutNode);
    m_lut.clear();
    m_lut.shrink_to_fit();
}

int Quor2VideoLutHandler::readLut(const uint8_t* atom, uint32_t size, uint32_t headerSize)
{
    const uint64_t totalSize = uint64_t{headerSize} + kLutAreaSize;
    // The table area, padding included, must fit in the atom: for a 40-byte header that is 40 +
    // 215624 = 215664 bytes.
    if (size != 0 && size < totalSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    const ByteView view = atomView(atom, size, totalSize, ByteOrder::Big);
    m_lut.resize(kLutValueCount);
    // Reads the 107811 big-endian values that follow the header into m_lut; being a member, the
    // table outlives this call while the core uses it.
    view.u16Array(headerSize, m_lut.size(), m_lut.data());
    // The installation result becomes read's result.
    return m_core->setUser3dLut(kUserLutNode, m_mesh, m_lut.data(), m_lutOrder, static_cast<int>(m_scalingFactor));
}

} // namespace camera_image_core
