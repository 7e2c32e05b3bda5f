/*
 * Implements the in-memory look file model: the mapping from LUT id to slot, the three LUT slots
 * with their allowed target colour spaces, and the checked accessors for the CCM identifier and
 * for each slot's file name, design-data key and design data. The header image holds the CCM
 * length and each slot's design-data length, so the setters update those words together with the
 * stored bytes, and reset clears both. Each setter checks its arguments before it changes
 * anything.
 */
#include "lookAndTexture/cicQuorLookFile4.h"

#include "error/cicExceptions.h"

#include <algorithm>

namespace camera_image_core {

namespace {

// Constant, so that loading the library builds nothing.
constexpr int kLog2LogColorSpaces[] = {11};
constexpr int kSdrDrtColorSpaces[] = {0, 1};
constexpr int kHdrDrtColorSpaces[] = {5, 6};

// Every argument check in this file reports ErrorCodeIllegalValue; being noreturn lets a call end
// a branch.
[[noreturn]] void refuse(const char* location, const char* message)
{
    throw CicSignal(ErrorCodeIllegalValue, location, message);
}

} // namespace

// The ids are contiguous, so 20001 gives slot 1; any id outside 20000..20002 raises
// ErrorCodeUnknownId instead of the illegal-value error.
int lookLutSlotOfId(uint32_t lutId)
{
    if (lutId < kLookLutIdLog2Log || lutId > kLookLutIdHdrDrt)
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown LUT id for look file!");
    return static_cast<int>(lutId - kLookLutIdLog2Log);
}

LookLutSlot::LookLutSlot(std::span<const int> allowed)
    : allowedColorSpaces(allowed)
{
    // The name gets room for 64 characters plus the terminating zero that readLutBlock appends.
    // The samples get room for a full 65-point mesh, 3·65³ = 823875 values, so later resizes up to
    // that size do not reallocate.
    targetColorSpaceName.reserve(kLookFieldLength + 1);
    lutData.reserve(3ULL * kLookMaxMesh * kLookMaxMesh * kLookMaxMesh);
}

bool LookLutSlot::allowsColorSpace(int colorSpace) const
{
    // Linear search over a set of one or two entries; 100 is in none of the sets, so a slot that
    // was never filled always fails.
    return std::ranges::find(allowedColorSpaces, colorSpace) != allowedColorSpaces.end();
}

std::span<const int> QuorLookFile4::allowedColorSpaces(int slot)
{
    // at() throws std::out_of_range for a slot outside 0..2, not a CicSignal.
    static constexpr std::array<std::span<const int>, kLookLutSlotCount> kSets{kLog2LogColorSpaces, kSdrDrtColorSpaces,
                                                                               kHdrDrtColorSpaces};
    return kSets.at(static_cast<size_t>(slot));
}

QuorLookFile4::QuorLookFile4()
    : m_log2Log(allowedColorSpaces(0))
    , m_sdrDrt(allowedColorSpaces(1))
    , m_hdrDrt(allowedColorSpaces(2))
    , m_items(11)
{
    // The pointers refer into this object, which is why copy and move are deleted; slot(index)
    // depends on this order: 0 Log2Log, 1 SDR DRT, 2 HDR DRT.
    m_slots = {&m_log2Log, &m_sdrDrt, &m_hdrDrt};
    // The placeholder magic stays until a read or a write stores a real one.
    m_header[kLookWordMagic] = kMagicVkxPlaceholder;
    reset();
}

void QuorLookFile4::reset()
{
    m_ccmIdentifier.clear();
    m_header[kLookWordCcmLength] = 0;
    for (int index = 0; index < kLookLutSlotCount; ++index) {
        LookLutSlot& lut = slot(index);
        lut.targetColorSpaceName.clear();
        // 100 is in no allowed set, so an empty slot can never pass as a valid target.
        lut.targetColorSpace = 100;
        lut.meshSize = 0;
        lut.scale = 0;
        lut.fileNameLength = 0;
        lut.fileName.setField(nullptr, 0);
        lut.designDataKey.setField(nullptr, 0);
        lut.lutData.clear();
        lut.designData.clear();
        // The design-length word is cleared together with the data so that the getter and the
        // writer agree on an empty slot.
        m_header[lookDescriptorWord(index, kLookDescriptorDesignLength)] = 0;
    }
    m_items.clear();
}

void QuorLookFile4::getCcmIdentifier(const uint8_t*& data, uint32_t& length) const
{
    data = m_ccmIdentifier.data();
    // The length comes from the header word, not from the buffer, so both must always be changed
    // together.
    length = m_header[kLookWordCcmLength];
}

void QuorLookFile4::setCcmIdentifier(const uint8_t* data, uint32_t length)
{
    // An empty identifier is accepted with any data pointer, including null.
    if (length == 0) {
        m_ccmIdentifier.clear();
        m_header[kLookWordCcmLength] = 0;
        return;
    }
    if (length > kCcmIdentifierMaxLength)
        refuse(CIC_LOCATION, "Illegal value for length of CCM Identifier!");
    if (data == nullptr)
        refuse(CIC_LOCATION, "CCM Identifier is nullptr!");
    m_ccmIdentifier.assign(data, length);
    m_header[kLookWordCcmLength] = length;
}

void QuorLookFile4::getLutFileName(int index, const uint8_t*& data, uint32_t& length) const
{
    data = slot(index).fileName.data();
    length = slot(index).fileNameLength;
}

void QuorLookFile4::setLutFileName(int index, const uint8_t* name, uint32_t length)
{
    LookLutSlot& lut = slot(index);
    if (name == nullptr)
        refuse(CIC_LOCATION, "LUT filename is NULL or its length is 0!");
    if (length > kLookFieldLength)
        refuse(CIC_LOCATION, "Length of the LUT filename exceeds maximal allowed length!");
    // With length 0 the old name bytes stay in the field and only the length changes; the writer
    // still copies the whole 64-byte field.
    lut.fileNameLength = length;
    if (length != 0)
        lut.fileName.setField(name, length);
}

void QuorLookFile4::getLutDesignDataKey(int index, const uint8_t*& data, uint32_t& length) const
{
    data = slot(index).designDataKey.data();
    // The key is always reported as the full 64-byte field, whatever length was set.
    length = kLookFieldLength;
}

void QuorLookFile4::setLutDesignDataKey(int index, const uint8_t* key, uint32_t length)
{
    LookLutSlot& lut = slot(index);
    if (length > kLookFieldLength)
        refuse(CIC_LOCATION, "Illegal value for length of LUT Design Data key!");
    lut.designDataKey.setField(key, length);
}

void QuorLookFile4::getLutDesignData(int index, const uint8_t*& data, uint32_t& length) const
{
    const LookLutSlot& lut = slot(index);
    data = lut.designData.data();
    // A "VKX4" file without a Log2Log LUT may state a Log2Log length without data: never hand out
    // more bytes than the model holds.
    length = static_cast<uint32_t>(lut.designData.size());
}

void QuorLookFile4::setLutDesignData(int index, const void* data, uint32_t length)
{
    LookLutSlot& lut = slot(index);
    // Null data is accepted only together with length 0, which empties the design data.
    if (data == nullptr && length != 0)
        refuse(CIC_LOCATION, "Illegal value for LUT Design Data, input size is not zero!");
    if (length > kLutDesignDataMaxLength)
        refuse(CIC_LOCATION, "Illegal value for length of LUT Design Data!");
    lut.designData.assign(static_cast<const uint8_t*>(data), length);
    // The writer plans this many bytes for the slot's design data.
    m_header[lookDescriptorWord(index, kLookDescriptorDesignLength)] = length;
}

} // namespace camera_image_core
