/*
 * Reads a look file buffer into both the image core and a QuorLookFile4 model, and writes the
 * core's current look out as a "VKX4" or legacy "VKX3" buffer. read resets the model, parses the
 * header, then applies the parameter items, MCC segments and LUTs to the core in that order. write
 * works in two passes: first it plans the layout in the header image, fixing every section offset
 * and the total size in file order (items, MCC section, legacy design data, then each LUT block
 * with its samples and design data). Then it fills the buffer at those offsets and stores the CRC
 * last. The design data, design lengths, CCM identifier and file kind held in the model before
 * write all shape that layout.
 */
#include "lookAndTexture/cicQuorLookFile4Handler.h"

#include "colorSpace/cicColorSpaces.h"
#include "encoding/cicByteCodecs.h"
#include "encoding/cicByteView.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuorLookFile4BasicParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace camera_image_core::QuorLookFile4Handler {

namespace {

constexpr char kOverrun[] = "Illegal offset or length of a look file section!";
constexpr uint64_t kItemSize = 8;
// One segment: a u32 index, a u32 enabled flag and seven f32 values, 4 + 4 + 7·4 = 36 bytes.
constexpr uint64_t kMccSegmentSize = 36;
// Fixed size of a LUT block; the writer places the samples directly after it.
constexpr uint64_t kLutBlockSize = 256;
// "VKX4" is written as version 5 without multicam and as version 7 with it.
constexpr uint32_t kWrittenVersion = 5;
constexpr uint32_t kMulticamVersion = 7;
constexpr uint32_t kVkx3Version = 3;
// This limit applies only to written "VKX4" files.
constexpr uint32_t kMaxWrittenCcmLength = 32;

// The video-adjustment parameters, stored only with multicam mode or for all groups; in ascending
// order, and constant, so that loading the library builds nothing.
constexpr std::array<uint32_t, 23> kVideoAdjustmentIds{3050, 3051, 3052, 3053, 3060, 3061, 3062, 3063,
                                                       3200, 3201, 3202, 3203, 3204, 3210, 3211, 3212,
                                                       3213, 3214, 3215, 3220, 3221, 3230, 3231};
// isStoredLookParameter uses binary_search, which needs this order.
static_assert(std::ranges::is_sorted(kVideoAdjustmentIds));

[[noreturn]] void refuse(const char* location, const char* message)
{
    throw CicSignal(ErrorCodeIllegalValue, location, message);
}

// Three channels per mesh point: mesh 65 gives 823875 samples, or 1647750 bytes.
uint64_t lutSampleCount(uint64_t mesh)
{
    return mesh * mesh * mesh * 3;
}

// Reads the block of a LUT slot into the model and returns its mesh size.
void readLutBlock(const ByteView& file, const ColorSpaces& colorSpaces, QuorLookFile4& lookFile, int slotIndex,
                  bool isVkx4)
{
    // Block layout: name length, 64-byte name field, mesh, u32 scale, file-name length, 64-byte
    // file-name field, then either the 64-byte design key ("VKX4") or the u32 data offset
    // ("VKX3"). Lengths are u32 in "VKX4" and u16 in "VKX3".
    LookLutSlot& slot = lookFile.slot(slotIndex);
    auto& header = lookFile.header();
    // sub() places the whole 256-byte block inside the file before any field is read.
    const ByteView block = file.sub(header[lookDescriptorWord(slotIndex, kLookDescriptorBlock)], kLutBlockSize);
    const uint64_t lengthSize = isVkx4 ? 4 : 2;
    uint64_t pos = 0;
    // Reads one length field at pos and advances pos by that field's width.
    const auto length = [&]() -> uint32_t {
        const uint32_t value = isVkx4 ? block.u32(pos) : block.u16(pos);
        pos += lengthSize;
        return value;
    };
    const uint32_t nameLength = length();
    if (nameLength > kLookFieldLength)
        refuse(CIC_LOCATION, "Illegal value of target color space name length!");
    const std::string name(reinterpret_cast<const char*>(block.bytes(pos, nameLength)), nameLength);
    // A registry index outside the slot's allowed set is turned into 100 and refused. For example,
    // an SDR slot naming index 5 fails because only 0 and 1 are allowed there.
    int colorSpace = colorSpaces.findIndexByName(name.c_str());
    if (!slot.allowsColorSpace(colorSpace))
        colorSpace = 100;
    slot.targetColorSpace = colorSpace;
    if (colorSpace == 100)
        refuse(CIC_LOCATION, "File contains invalid target color space name for LUT!");
    // The name is stored with a terminating zero.
    slot.targetColorSpaceName.assign(name.begin(), name.end());
    slot.targetColorSpaceName.push_back(0);
    // pos skips the whole 64-byte field, whatever the name's length.
    pos += kLookFieldLength;
    const uint32_t mesh = length();
    if (mesh > kLookMaxMesh)
        refuse(CIC_LOCATION, "Illegal number of mesh points for LUT!");
    // "VKX4" only: the data size word must be 2·3·mesh³; mesh 33 needs 215622 bytes.
    if (isVkx4 && lutSampleCount(mesh) * 2 != header[lookDescriptorWord(slotIndex, kLookDescriptorDataSize)])
        refuse(CIC_LOCATION, "Size of LUT in file does not match the number of mesh points in file!");
    slot.meshSize = mesh;
    slot.scale = block.u32(pos);
    pos += 4;
    const uint32_t fileNameLength = length();
    if (fileNameLength > kLookFieldLength)
        refuse(CIC_LOCATION, "Illegal value of lut file name length!");
    slot.fileNameLength = fileNameLength;
    slot.fileName.setField(block.bytes(pos, fileNameLength), fileNameLength);
    pos += kLookFieldLength;
    // In "VKX3" the Log2Log key comes from the header, and the block carries the sample offset
    // instead, which goes into the data descriptor word for readLutData.
    if (isVkx4)
        slot.designDataKey.setField(block.bytes(pos, kLookFieldLength), kLookFieldLength);
    else
        header[lookDescriptorWord(slotIndex, kLookDescriptorData)] = block.u32(pos);
}

void readLutData(const ByteView& file, QuorLookFile4& lookFile, int slotIndex)
{
    LookLutSlot& slot = lookFile.slot(slotIndex);
    const uint64_t count = lutSampleCount(slot.meshSize);
    // Stays within the capacity reserved by the slot, since mesh is at most 65.
    slot.lutData.resize(count);
    file.u16Array(lookFile.header()[lookDescriptorWord(slotIndex, kLookDescriptorData)], count, slot.lutData.data());
}

void readDesignData(const ByteView& file, QuorLookFile4& lookFile, int slotIndex)
{
    const auto& header = lookFile.header();
    const uint32_t length = header[lookDescriptorWord(slotIndex, kLookDescriptorDesignLength)];
    // A zero length keeps the design data that reset cleared.
    if (length == 0)
        return;
    if (length > kLutDesignDataMaxLength)
        refuse(CIC_LOCATION, "Illegal value for length of LUT Design Data!");
    // bytes() places offset and length inside the file.
    lookFile.slot(slotIndex).designData.assign(
        file.bytes(header[lookDescriptorWord(slotIndex, kLookDescriptorDesignOffset)], length), length);
}

void readMcc(const ByteView& file, Quor3LookCore& core, const LookHeaderImage& header)
{
    const uint32_t count = header[kLookWordMccCount];
    // With no segments in the file, the controller is left untouched.
    if (count == 0)
        return;
    // A file with more segments than the core holds is refused.
    if (count > static_cast<uint32_t>(multicam_mode::kMccSegmentCount))
        refuse(CIC_LOCATION, "Number of MCC segments in file too big for the core!");
    const ByteView section = file.sub(header[kLookWordMccOffset], kMccSegmentSize * count);
    multicam_mode::MccController::Segments segments{};
    for (uint32_t i = 0; i < static_cast<uint32_t>(multicam_mode::kMccSegmentCount); ++i) {
        multicam_mode::MccSegment& segment = segments.at(i);
        // Segments the file lacks get a fixed default value, so the core always receives a
        // complete set.
        if (i >= count) {
            segment = {i, 0, 0.0F, 60.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F};
            continue;
        }
        const uint64_t at = kMccSegmentSize * i;
        segment.segment = section.u32(at);
        // Any non-zero enabled word becomes 1.
        segment.enabled = section.u32(at + 4) != 0 ? 1 : 0;
        // The seven floats follow at at+8..at+32 in this order.
        float* values[] = {&segment.hue,      &segment.width,      &segment.softness, &segment.chromaLimit,
                           &segment.hueShift, &segment.saturation, &segment.luma};
        for (uint64_t v = 0; v < 7; ++v)
            *values[v] = section.f32(at + 8 + 4 * v);
    }
    core.getMccController().setSegments(segments);
}

void readBody(const uint8_t* data, size_t size, Quor3LookCore& core, QuorLookFile4& lookFile)
{
    auto& header = lookFile.header();
    // The "VKX3" Log2Log key goes straight into slot 0's key field.
    const bool isVkx4 = parseLookFileHeader(data, size, header, &lookFile.slot(0).designDataKey);
    const ByteView file(data, size, ByteOrder::Little, kOverrun);
    const uint32_t ccmLength = header[kLookWordCcmLength];
    // The CCM identifier (the look note in "VKX3") starts at byte 256 in both formats.
    if (ccmLength != 0)
        lookFile.ccmIdentifier().assign(file.bytes(kVkx4HeaderSize, ccmLength), ccmLength);

    const uint32_t itemCount = header[kLookWordItemCount];
    // The whole item table is placed inside the file before any item reaches the core.
    const ByteView items = file.sub(header[kLookWordItemOffset], kItemSize * itemCount);
    lookFile.items().reserve(itemCount);
    for (uint64_t k = 0; k < itemCount; ++k) {
        const LookParameterItem item{items.u32(kItemSize * k), items.f32(kItemSize * k + 4)};
        // Items are applied to the core as they are read, before MCC and LUTs.
        core.setParamClamped(item.id, item.value);
        lookFile.items().push_back(item);
    }
    readMcc(file, core, header);
    // The "VKX3" design data is located by the header, so it is read whatever the LUT mode.
    if (!isVkx4)
        readDesignData(file, lookFile, 0);

    const uint32_t lutMode = header[kLookWordLutMode];
    if (lutMode == 1 || lutMode == 3) {
        readLutBlock(file, core.getColorSpaces(), lookFile, 0, isVkx4);
        readLutData(file, lookFile, 0);
        const LookLutSlot& slot = lookFile.slot(0);
        // The Log2Log LUT is installed before its "VKX4" design data is read.
        core.setLog2LogLut(static_cast<int>(slot.meshSize), slot.lutData.data(), LutOrderInterleaved,
                           static_cast<int>(slot.scale));
        if (isVkx4)
            readDesignData(file, lookFile, 0);
    }
    if (lutMode == 2 || lutMode == 3) {
        // Both DRT slots are read before setCustomDrts, so the core gets them in one call.
        for (int slotIndex = 1; slotIndex < kLookLutSlotCount; ++slotIndex) {
            readLutBlock(file, core.getColorSpaces(), lookFile, slotIndex, isVkx4);
            readLutData(file, lookFile, slotIndex);
            readDesignData(file, lookFile, slotIndex);
        }
        const LookLutSlot& sdr = lookFile.slot(1);
        const LookLutSlot& hdr = lookFile.slot(2);
        core.setCustomDrts(static_cast<int>(sdr.meshSize), LutOrderInterleaved, static_cast<int>(sdr.scale),
                           sdr.targetColorSpace, sdr.lutData.data(), static_cast<int>(hdr.meshSize),
                           LutOrderInterleaved, static_cast<int>(hdr.scale), hdr.targetColorSpace, hdr.lutData.data());
    }
    // Recording the magic makes a later write keep "VKX4" for a file that was read as "VKX4".
    lookFile.setFileKind(header[kLookWordMagic]);
}

// Fetches the LUT parameters of a slot into the model and returns its data size in bytes.
uint64_t planLut(Quor3LookCore& core, QuorLookFile4& lookFile, int slotIndex)
{
    int scale = 0;
    int mesh = 0;
    LutOrder order = LutOrderInterleaved;
    int colorSpace = 100;
    // Slot ids are contiguous from 20000, so slot 2 asks for 20002.
    if (core.get3dLutParam(kLookLutIdLog2Log + static_cast<uint32_t>(slotIndex), scale, mesh, order, colorSpace) != 0)
        refuse(CIC_LOCATION, "Error while retrieving parameters for LUT!");
    LookLutSlot& slot = lookFile.slot(slotIndex);
    // The mesh is clamped to 0..65 so the planned sizes never exceed the reserved table.
    slot.meshSize = static_cast<uint32_t>(std::clamp(mesh, 0, static_cast<int>(kLookMaxMesh)));
    slot.targetColorSpace = colorSpace;
    slot.scale = static_cast<uint32_t>(scale);
    slot.targetColorSpaceName.clear();
    // A name is looked up only for a colour space the slot allows; a disallowed space, a null name
    // or an empty name all end in the refusal below.
    const char* name = slot.allowsColorSpace(colorSpace)
                           ? core.getColorSpaces().getColorSpaceName(static_cast<unsigned>(colorSpace))
                           : nullptr;
    if (name != nullptr)
        slot.targetColorSpaceName.assign(name, name + std::strlen(name));
    if (slot.targetColorSpaceName.empty())
        refuse(CIC_LOCATION, "Unsupported target color space for LUT!");
    return lutSampleCount(slot.meshSize) * 2;
}

void writeLutBlock(Quor3LookCore& core, QuorLookFile4& lookFile, uint8_t* buffer, int slotIndex, bool isVkx4)
{
    const LookLutSlot& slot = lookFile.slot(slotIndex);
    const auto& header = lookFile.header();
    // The block and data offsets come from the planning pass of write.
    const uint32_t dataOffset = header[lookDescriptorWord(slotIndex, kLookDescriptorData)];
    uint8_t* p = buffer + header[lookDescriptorWord(slotIndex, kLookDescriptorBlock)];
    const auto length = [&](uint32_t value) {
        p = isVkx4 ? writeU32(p, value) : writeU16(p, static_cast<uint16_t>(value));
    };
    // The name length written is capped at the 64-byte field.
    const auto nameLength = static_cast<uint32_t>(std::min<size_t>(slot.targetColorSpaceName.size(), kLookFieldLength));
    length(nameLength);
    std::memcpy(p, slot.targetColorSpaceName.data(), nameLength);
    p += kLookFieldLength;
    length(slot.meshSize);
    p = writeU32(p, slot.scale);
    length(slot.fileNameLength);
    // The whole 64-byte file-name field is copied, whatever fileNameLength says.
    std::memcpy(p, slot.fileName.data(), kLookFieldLength);
    p += kLookFieldLength;
    if (isVkx4)
        std::memcpy(p, slot.designDataKey.data(), kLookFieldLength);
    else
        writeU32(p, dataOffset);

    // The samples go through the slot's reserved table: the data offset need not be 2-byte aligned.
    LookLutSlot& lut = lookFile.slot(slotIndex);
    // The core fills the table at the planned mesh and scale; the samples then go to the data
    // offset, 256 bytes after the block.
    lut.lutData.resize(lutSampleCount(slot.meshSize));
    core.get3dLut(kLookLutIdLog2Log + static_cast<uint32_t>(slotIndex), static_cast<int>(slot.meshSize),
                  lut.lutData.data(), LutOrderInterleaved, static_cast<int>(slot.scale));
    p = buffer + dataOffset;
    for (uint16_t sample : lut.lutData)
        p = writeU16(p, sample);
}

void writeDesignData(const QuorLookFile4& lookFile, uint8_t* buffer, int slotIndex)
{
    const auto& header = lookFile.header();
    const uint32_t offset = header[lookDescriptorWord(slotIndex, kLookDescriptorDesignOffset)];
    const uint32_t length = header[lookDescriptorWord(slotIndex, kLookDescriptorDesignLength)];
    const BoundedByteBuffer& data = lookFile.slot(slotIndex).designData;
    // Nothing is written when the planned offset, the planned length or the stored data is zero.
    // At most the stored bytes are copied; any rest stays zero from the buffer clearing in write.
    if (offset != 0 && length != 0 && data.size() != 0)
        std::memcpy(buffer + offset, data.data(), std::min<uint64_t>(length, data.size()));
}

} // namespace

bool isStoredLookParameter(const PipelineParameter& parameter, bool multicam, bool allGroups)
{
    // Only Look-group parameters are stored. Video-adjustment ids are kept out unless multicam
    // mode or allGroups is on; for example, id 3200 with neither is skipped.
    if (!parameter.matchesGroup(allGroups, ParameterGroupLook))
        return false;
    return multicam || allGroups ||
           !std::ranges::binary_search(kVideoAdjustmentIds, static_cast<uint32_t>(parameter.id));
}

void read(const uint8_t* data, size_t size, Quor3LookCore& core, QuorLookFile4& lookFile)
{
    // State 1 marks a read and state 2 a write.
    lookFile.setState(1);
    // A null or short buffer is refused before reset, so the model stays as it was.
    checkLookFileBuffer(data, size);
    lookFile.reset();
    // On a CicSignal the model is emptied again, but the core keeps any items, MCC segments or
    // LUTs already applied.
    try {
        readBody(data, size, core, lookFile);
    } catch (const CicSignal&) {
        lookFile.reset();
        throw;
    }
}

void write(Quor3LookCore& core, QuorLookFile4& lookFile, uint8_t* buffer, size_t& size, bool allGroups)
{
    lookFile.setState(2);
    // The buffer must hold kLookFileBufferSize bytes; zeroing it leaves every gap and unused field
    // at zero.
    std::memset(buffer, 0, kLookFileBufferSize);
    size = 0;
    auto& header = lookFile.header();
    const bool multicam = core.getMulticamMode() != 0;
    const bool hasLog2Log = core.hasLog2LogLut();
    const bool hasDrts = core.hasCustomDrts();
    // Size and CRC stay zero in the header image until the buffer is complete.
    header[kLookWordSize] = 0;
    header[kLookWordCrc] = 0;
    // "VKX4" is used when the model already is "VKX4" or when multicam or DRTs require it;
    // otherwise the legacy format is written.
    const bool isVkx4 = lookFile.fileKind() == kMagicVkx4 || multicam || hasDrts;
    const uint32_t ccmLength = header[kLookWordCcmLength];
    if (isVkx4 && ccmLength > kMaxWrittenCcmLength)
        refuse(CIC_LOCATION, "Illegal length of CCM Identifier set by user! Maximum is 32 bytes.");
    // "VKX4" items follow the 256-byte header and the CCM identifier, so a 20-byte identifier puts
    // them at 276. "VKX3" items start after the fixed 1280-byte header.
    header[kLookWordItemOffset] =
        isVkx4 ? static_cast<uint32_t>(kVkx4HeaderSize) + ccmLength : static_cast<uint32_t>(kVkx3HeaderSize);
    const auto& parameters = core.getParameters();
    // The count sizes the layout; the fill loop below uses the same predicate, so the table
    // matches its count.
    const auto itemCount =
        static_cast<uint32_t>(std::count_if(parameters.begin(), parameters.end(), [&](const auto& p) {
            return isStoredLookParameter(*p, multicam, allGroups);
        }));
    header[kLookWordItemCount] = itemCount;
    uint64_t pos = header[kLookWordItemOffset] + kItemSize * itemCount;
    if (multicam) {
        header[kLookWordMccOffset] = static_cast<uint32_t>(pos);
        header[kLookWordMulticam] = 1;
        header[kLookWordMccCount] = multicam_mode::kMccSegmentCount;
        // The MCC section always holds every segment the core has.
        pos += kMccSegmentSize * multicam_mode::kMccSegmentCount;
    } else {
        header[kLookWordMccOffset] = 0;
        header[kLookWordMulticam] = 0;
        header[kLookWordMccCount] = 0;
    }
    header[kLookWordLutMode] = 0;
    // Fields 0..3 of each descriptor are cleared. Field 4, the design length, is kept because it
    // comes from setLutDesignData.
    for (int slot = 0; slot < kLookLutSlotCount; ++slot)
        for (int field = 0; field < kLookDescriptorDesignLength; ++field)
            header[lookDescriptorWord(slot, field)] = 0;
    const uint32_t log2LogDesignLength = header[lookDescriptorWord(0, kLookDescriptorDesignLength)];
    if (!isVkx4) {
        // Multicam forces "VKX4", so in "VKX3" the legacy design data goes directly after the
        // items.
        header[lookDescriptorWord(0, kLookDescriptorDesignOffset)] = static_cast<uint32_t>(pos);
        pos += log2LogDesignLength;
    }
    // Each slot's block starts at pos and its samples follow 256 bytes later. For example, at pos
    // 400 with mesh 33: block 400, data 656, next pos 216278. Only "VKX4" also records the data
    // size and places non-empty design data next.
    const auto planSlot = [&](int slot, bool withDesignData) {
        header[lookDescriptorWord(slot, kLookDescriptorBlock)] = static_cast<uint32_t>(pos);
        const uint64_t dataSize = planLut(core, lookFile, slot);
        header[lookDescriptorWord(slot, kLookDescriptorData)] = static_cast<uint32_t>(pos + kLutBlockSize);
        pos += kLutBlockSize + dataSize;
        if (!isVkx4)
            return;
        header[lookDescriptorWord(slot, kLookDescriptorDataSize)] = static_cast<uint32_t>(dataSize);
        const uint32_t designLength = header[lookDescriptorWord(slot, kLookDescriptorDesignLength)];
        if (withDesignData && designLength != 0) {
            header[lookDescriptorWord(slot, kLookDescriptorDesignOffset)] = static_cast<uint32_t>(pos);
            pos += designLength;
        }
    };
    if (hasLog2Log) {
        header[kLookWordLutMode] = 1;
        planSlot(0, true);
    }
    if (hasDrts) {
        // Adding 2 gives mode 3 when Log2Log is present too.
        header[kLookWordLutMode] += 2;
        planSlot(1, true);
        planSlot(2, true);
    }
    header[kLookWordMagic] = isVkx4 ? kMagicVkx4 : kMagicVkx3;
    header[kLookWordVersion] = isVkx4 ? (multicam ? kMulticamVersion : kWrittenVersion) : kVkx3Version;
    // After planning, pos is the total file size.
    header[kLookWordSize] = static_cast<uint32_t>(pos);

    uint8_t* p = buffer;
    if (isVkx4) {
        for (uint32_t word : header)
            p = writeU32(p, word);
    } else {
        // "VKX3" takes the first seven words (magic through item count) at bytes 0..27, then the
        // key at 28 and its legacy fields at 92..104.
        for (int word = 0; word < 7; ++word)
            p = writeU32(p, header[static_cast<size_t>(word)]);
        std::memcpy(p, lookFile.slot(0).designDataKey.data(), kLookFieldLength);
        writeU32(buffer + 92, header[lookDescriptorWord(0, kLookDescriptorDesignOffset)]);
        writeU32(buffer + 96, log2LogDesignLength);
        writeU32(buffer + 100, header[kLookWordLutMode]);
        writeU32(buffer + 104, header[lookDescriptorWord(0, kLookDescriptorBlock)]);
    }
    // The setters and the parser limit the identifier to 1024 bytes, so in "VKX3" it ends at or
    // before byte 1280, where the items begin.
    if (ccmLength != 0)
        std::memcpy(buffer + kVkx4HeaderSize, lookFile.ccmIdentifier().data(), ccmLength);

    // The model's items are rebuilt from exactly what is written, with each value narrowed to
    // float.
    lookFile.items().clear();
    p = buffer + header[kLookWordItemOffset];
    for (const auto& parameter : parameters) {
        if (!isStoredLookParameter(*parameter, multicam, allGroups))
            continue;
        const LookParameterItem item{static_cast<uint32_t>(parameter->id), static_cast<float>(parameter->value)};
        p = writeF32(writeU32(p, item.id), item.value);
        lookFile.items().push_back(item);
    }
    if (header[kLookWordMccOffset] != 0 && header[kLookWordMccCount] != 0) {
        p = buffer + header[kLookWordMccOffset];
        for (const multicam_mode::MccSegment& segment : core.getMccController().getSegments()) {
            p = writeU32(writeU32(p, static_cast<uint32_t>(segment.segment)), segment.enabled != 0 ? 1 : 0);
            for (float value : {segment.hue, segment.width, segment.softness, segment.chromaLimit, segment.hueShift,
                                segment.saturation, segment.luma})
                p = writeF32(p, value);
        }
    }
    // The sections may be written in any order because every offset was fixed in planning.
    if (!isVkx4)
        writeDesignData(lookFile, buffer, 0);
    const uint32_t lutMode = header[kLookWordLutMode];
    if (lutMode == 1 || lutMode == 3) {
        writeLutBlock(core, lookFile, buffer, 0, isVkx4);
        if (isVkx4)
            writeDesignData(lookFile, buffer, 0);
    }
    if (lutMode == 2 || lutMode == 3) {
        for (int slot = 1; slot < kLookLutSlotCount; ++slot) {
            writeLutBlock(core, lookFile, buffer, slot, isVkx4);
            writeDesignData(lookFile, buffer, slot);
        }
    }
    size = header[kLookWordSize];
    // The CRC goes over the finished buffer and is kept in the header image too.
    header[kLookWordCrc] = storeCrc32(buffer, size, 4, 3);
}

} // namespace camera_image_core::QuorLookFile4Handler
