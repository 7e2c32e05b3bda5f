/*
 * Handlers for the big-endian parameter atoms. Each read resets its parameters first, then checks
 * sizes and version, and then hands the floats to the core through applyParameterValues. The fixed
 * handler serves any 44-byte list of ten ids. The V2 handler also carries the target colour-space
 * name, and it keeps m_headerSize in step with m_target, because getHeaderSize reports that value
 * to callers that size the output buffer.
 */
#include "lookAndTexture/cicQuor2ParamHandlers.h"

#include "encoding/cicByteCodecs.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2LookFile.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"
#include "lookAndTexture/cicQuor2RecordSizes.h"

#include <cstring>

namespace camera_image_core {

namespace {

// Fixed layout: u16 version at 0, u16 revision at 2, then ten floats from 4 to 44.
constexpr uint64_t kFixedVersionOffset = 0;
constexpr uint64_t kFixedRevisionOffset = 2;
constexpr uint64_t kFixedValuesOffset = 4;

// V2 layout: u32 H at 0, version at 4, revision at 6, floats from 8 up to 84, u16 name length at
// 84 and the name from 86.
constexpr uint64_t kV2VersionOffset = 4;
constexpr uint64_t kV2RevisionOffset = 6;
constexpr uint64_t kV2ValuesOffset = 8;
constexpr uint64_t kV2NameLengthOffset = 84;
constexpr uint64_t kV2NameOffset = 86;

constexpr std::span<const unsigned> kAllVideoParameters(kVideoParameterIds);
// The version-1 subset is the leading part of the full id list, so a version-1 atom sets only
// those first ids.
constexpr std::span<const unsigned> kVersion1VideoParameters = kAllVideoParameters.first(kLookParameterV1Count);

} // namespace

Quor2FixedParamHandler::Quor2FixedParamHandler(Quor2LookCore* core, std::span<const unsigned> ids)
    : Quor2MetaDataHandler(core)
    , m_ids(ids)
{
}

void Quor2FixedParamHandler::write(uint8_t* out)
{
    // Clears the whole 44-byte atom: 4 header bytes plus ten 4-byte floats fill it exactly.
    std::memset(out, 0, kAtomSize);
    writeBeU16(out + kFixedVersionOffset, m_version);
    writeBeU16(out + kFixedRevisionOffset, m_revision);
    writeParameterValues(out + kFixedValuesOffset, m_ids, ByteOrder::Big);
}

int Quor2FixedParamHandler::read(const uint8_t* atom, uint32_t size)
{
    // Resetting first means a read that throws later leaves these parameters at their defaults.
    reset();
    if (size != 0 && size < kAtomSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    const ByteView view = atomView(atom, size, kAtomSize, ByteOrder::Big);
    // Versions 0 and 1 pass; the revision is not checked.
    if (view.u16(kFixedVersionOffset) > 1) {
        throw CicSignal(ErrorCodeUnknownMetadataVersion, CIC_LOCATION, "Unknown version of metadata!");
    }
    return applyParameterValues(view, kFixedValuesOffset, m_ids);
}

void Quor2FixedParamHandler::reset()
{
    resetParameters(m_ids);
}

Quor2LookParamHandler::Quor2LookParamHandler(Quor2LookCore* core)
    : Quor2FixedParamHandler(core, kVersion1VideoParameters)
{
}

Quor2CdlParamHandler::Quor2CdlParamHandler(Quor2LookCore* core)
    : Quor2FixedParamHandler(core, kCdlParameterIds)
{
}

Quor2LookParamV2Handler::Quor2LookParamV2Handler(Quor2LookCore* core)
    : Quor2MetaDataHandler(core)
    , m_target(core->getColorSpace(0))
    , m_headerSize(headerSizeFor(m_target))
{
}

uint32_t Quor2LookParamV2Handler::headerSizeFor(const ColorSpaceInfo* space) const
{
    // For example, a 10-character name gives 88 + 12 = 100; without a target it is 88.
    return static_cast<uint32_t>(kFixedHeaderSize + roundUpToFour(space != nullptr ? space->getNameLength() : 0));
}

void Quor2LookParamV2Handler::setTargetColorSpace(const ColorSpaceInfo* space)
{
    m_target = space;
    m_headerSize = headerSizeFor(space);
}

void Quor2LookParamV2Handler::write(uint8_t* out)
{
    // Recomputed from the current target, so the name and its padding fit the size that
    // getHeaderSize reports.
    m_headerSize = headerSizeFor(m_target);
    std::memset(out, 0, m_headerSize);
    writeBeU32(out, m_headerSize);
    writeBeU16(out + kV2VersionOffset, m_version);
    writeBeU16(out + kV2RevisionOffset, m_revision);
    writeParameterValues(out + kV2ValuesOffset, kAllVideoParameters, ByteOrder::Big);
    // The name is copied without a terminator; the memset leaves the bytes after it, up to H, as
    // zeros.
    const uint16_t nameLength = m_target != nullptr ? static_cast<uint16_t>(m_target->getNameLength()) : 0;
    writeBeU16(out + kV2NameLengthOffset, nameLength);
    if (nameLength != 0) {
        std::memcpy(out + kV2NameOffset, m_target->getName(), nameLength);
    }
}

int Quor2LookParamV2Handler::read(const uint8_t* atom, uint32_t size)
{
    // reset also moves the look file's target back to colour space 0 before anything is parsed.
    reset();
    if (size != 0 && size < kFixedHeaderSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    // A first view of only the 88 fixed bytes is enough to read the version and H before the
    // atom's full extent is known.
    const ByteView fixed = atomView(atom, size, kFixedHeaderSize, ByteOrder::Big);
    const uint16_t version = fixed.u16(kV2VersionOffset);
    if (version > 2) {
        throw CicSignal(ErrorCodeUnknownMetadataVersion, CIC_LOCATION, "Unknown version of metadata!");
    }
    const uint32_t headerSize = fixed.u32(0);
    if (size != 0 && size < headerSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kSizeMessage);
    }
    const ByteView view = atomView(atom, size, headerSize, ByteOrder::Big);
    // The name field runs from 86 to H; for example, H = 100 gives 14 bytes, and an H of 86 or
    // less gives an empty field.
    const uint64_t nameField = headerSize > kV2NameOffset ? headerSize - kV2NameOffset : 0;
    const int index = findColorSpace(view.text(kV2NameOffset, nameField), 0);
    if (index < 0) {
        throw CicSignal(ErrorCodeUnknownColorSpace, CIC_LOCATION, "Unknown target color space name!");
    }
    // The target is followed before the header-size check, so an atom whose H does not match still
    // changes the look file's target before the throw.
    followTargetColorSpace(m_target, index);
    if (headerSize != m_headerSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Wrong size of the header in the structure");
    }
    // Only a version-2 atom sets all the video parameters; versions 0 and 1 fill only the
    // version-1 subset.
    return applyParameterValues(view, kV2ValuesOffset, version == 2 ? kAllVideoParameters : kVersion1VideoParameters);
}

void Quor2LookParamV2Handler::reset()
{
    resetParameters(kAllVideoParameters);
    m_core->getLookFile().setTargetColorSpace(0);
}

} // namespace camera_image_core
