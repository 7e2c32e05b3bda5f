/*
 * Checks a look file buffer and decodes its header into a header image, placing the legacy "VKX3"
 * fields at their "VKX4" word positions; it also offers a light read of what a browser shows.
 * parseLookFileHeader checks the magic, version, stated size, CRC, CCM length, LUT mode,
 * descriptor offsets and the multicam/MCC fields in that order, and throws CicSignal on the first
 * failure. getLookFileBasicInfo runs checkLookFileBuffer before it parses, then reads the CCM
 * identifier and the item table through the same little-endian ByteView.
 */
#include "lookAndTexture/cicQuorLookFile4BasicParser.h"

#include "encoding/cicByteView.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"

#include <string>

namespace camera_image_core {

namespace {

constexpr char kOverrun[] = "Illegal offset or length of a look file section!";
// The parameter item id whose value is reported as the LUT intensity.
constexpr uint32_t kLutIntensityId = 10006;

[[noreturn]] void refuse(const char* location, const char* message)
{
    throw CicSignal(ErrorCodeIllegalValue, location, message);
}

} // namespace

void checkLookFileBuffer(const void* data, size_t size)
{
    if (data == nullptr)
        refuse(CIC_LOCATION, "Look file buffer is nullptr!");
    // 256 bytes is the "VKX4" header size and also the offset where the CCM identifier starts in
    // both formats.
    if (size < kVkx4HeaderSize)
        refuse(CIC_LOCATION, "Illegal size of look file buffer!");
}

bool parseLookFileHeader(const uint8_t* data, size_t size, LookHeaderImage& header, BoundedByteBuffer* log2LogKey)
{
    const ByteView file(data, size, ByteOrder::Little, kOverrun);
    const uint32_t magic = file.u32(0);
    if (magic != kMagicVkx3 && magic != kMagicVkx4)
        throw CicSignal(ErrorCodeWrongMagic, CIC_LOCATION, "Magic word does not identify an VKX-4 file!");
    const bool isVkx4 = magic == kMagicVkx4;
    header[kLookWordMagic] = magic;
    const uint32_t version = file.u32(4);
    // Only versions newer than 7 are refused; every older version is accepted.
    if (version > kLookFileLatestVersion)
        throw CicSignal(ErrorCodeUnknownVersion, CIC_LOCATION,
                        "Unknown VKX-4 version! Supported version: " + std::to_string(kLookFileLatestVersion) +
                            ", Version in file: " + std::to_string(version));
    header[kLookWordVersion] = version;
    header[kLookWordSize] = file.u32(8);
    // The stated size must equal the buffer size exactly, so trailing bytes also fail.
    if (header[kLookWordSize] != size)
        refuse(CIC_LOCATION, "Illegal size of look file!");
    header[kLookWordCrc] = file.u32(12);
    // The CRC is checked only after the size matches.
    if (!verifyCrc32(data, size, 4, 3))
        throw CicSignal(ErrorCodeCrcMismatch, CIC_LOCATION, "CRC error!");
    header[kLookWordCcmLength] = file.u32(16);
    // Both formats allow 1024 bytes here; the writer applies its own limit of 32 to "VKX4" files.
    if (header[kLookWordCcmLength] > kCcmIdentifierMaxLength)
        refuse(CIC_LOCATION,
               isVkx4 ? "Illegal value for length of CCM Identifier!" : "Illegal value for length of Look Note!");
    header[kLookWordItemOffset] = file.u32(20);
    header[kLookWordItemCount] = file.u32(24);
    if (isVkx4) {
        header[kLookWordLutMode] = file.u32(28);
    } else {
        // "VKX3" keeps the 64-byte Log2Log design-data key at byte 28, followed by the design
        // offset at 92, the design length at 96 and the LUT mode at 100.
        if (log2LogKey != nullptr)
            log2LogKey->setField(file.bytes(28, kLookFieldLength), kLookFieldLength);
        header[lookDescriptorWord(0, kLookDescriptorDesignOffset)] = file.u32(92);
        header[lookDescriptorWord(0, kLookDescriptorDesignLength)] = file.u32(96);
        header[kLookWordLutMode] = file.u32(100);
    }
    const uint32_t lutMode = header[kLookWordLutMode];
    // The LUT mode works as bits: 1 Log2Log, 2 DRTs, 3 both.
    if (lutMode > 3)
        refuse(CIC_LOCATION, "Illegal value for number of LUTs!");
    // A "VKX3" file can only be 0 or 1.
    if (!isVkx4 && lutMode >= 2)
        refuse(CIC_LOCATION, "Number of LUTs is not supported for file versions below 5!");
    // These stay zero for "VKX3" files and for "VKX4" files older than version 6 or 7.
    header[kLookWordMulticam] = 0;
    header[kLookWordMccOffset] = 0;
    header[kLookWordMccCount] = 0;
    if (lutMode != 0) {
        // The Log2Log block offset is at byte 32 (word 8) in "VKX4" and at byte 104 in "VKX3".
        header[lookDescriptorWord(0, kLookDescriptorBlock)] = file.u32(isVkx4 ? 32 : 104);
        // "VKX3" stops here, so it skips the multicam checks and keeps zeros in those words.
        if (!isVkx4)
            return false;
        // Mode 2 means DRTs only, so a Log2Log block offset there is contradictory.
        if (lutMode == 2 && header[lookDescriptorWord(0, kLookDescriptorBlock)] != 0)
            refuse(CIC_LOCATION, "Number of LUTs indicates no Log2Log LUT but related offset is not 0!");
        // Fields 1..4 are at bytes 36..48, which is four times the descriptor word, as for the DRT
        // slots below.
        for (int field = 1; field < 5; ++field)
            header[lookDescriptorWord(0, field)] = file.u32(32 + 4 * static_cast<uint64_t>(field));
        if (lutMode >= 2) {
            // The SDR and HDR descriptors are words 13..22, at bytes 52..88.
            for (int slot = 1; slot < kLookLutSlotCount; ++slot) {
                for (int field = 0; field < 5; ++field)
                    header[lookDescriptorWord(slot, field)] =
                        file.u32(4 * static_cast<uint64_t>(lookDescriptorWord(slot, field)));
                // Each DRT slot must give a non-zero block offset.
                if (header[lookDescriptorWord(slot, kLookDescriptorBlock)] == 0)
                    refuse(CIC_LOCATION, "Wrong offset for DRT LUT data!");
            }
        }
    } else if (!isVkx4) {
        return false;
    }
    // These bytes 92..100 are the same bytes that "VKX3" uses for its design and mode fields, but
    // this code is reached only for "VKX4".
    if (version >= 6)
        header[kLookWordMulticam] = file.u32(92);
    if (version >= 7) {
        header[kLookWordMccOffset] = file.u32(96);
        header[kLookWordMccCount] = file.u32(100);
    }
    const bool hasOffset = header[kLookWordMccOffset] != 0;
    const bool hasCount = header[kLookWordMccCount] != 0;
    // With multicam on, offset and count must both be set or both be zero; with it off, both must
    // be zero. For example, multicam 1 with offset 300 and count 0 is refused.
    if (header[kLookWordMulticam] != 0) {
        if (hasOffset != hasCount)
            refuse(CIC_LOCATION, "Erroneous combination of MCC parameter fields!");
    } else if (hasOffset || hasCount) {
        refuse(CIC_LOCATION, "Erroneous combination of multicam mode and MCC parameter fields!");
    }
    return true;
}

void getLookFileBasicInfo(const uint8_t* data, size_t size, bool& hasLog2LogLut, bool& hasDrts,
                          std::vector<uint8_t>& ccmIdentifier, LookFileIntensity& lutIntensity, bool& multicam)
{
    checkLookFileBuffer(data, size);
    LookHeaderImage header{};
    header[kLookWordMagic] = kMagicVkxPlaceholder;
    // The format result is not used: "VKX3" files get the same summary.
    parseLookFileHeader(data, size, header, nullptr);
    const uint32_t lutMode = header[kLookWordLutMode];
    hasLog2LogLut = lutMode == 1 || lutMode == 3;
    hasDrts = lutMode == 2 || lutMode == 3;
    const ByteView file(data, size, ByteOrder::Little, kOverrun);
    ccmIdentifier.clear();
    // The identifier is returned only when DRTs are present; otherwise it stays empty even if a
    // length is stated.
    if (hasDrts) {
        const uint8_t* identifier = file.bytes(kVkx4HeaderSize, header[kLookWordCcmLength]);
        ccmIdentifier.assign(identifier, identifier + header[kLookWordCcmLength]);
    }
    lutIntensity = LookFileIntensity{};
    // sub() places the whole item table inside the file: each item is 8 bytes, a u32 id followed
    // by an f32 value.
    const ByteView items = file.sub(header[kLookWordItemOffset], 8ULL * header[kLookWordItemCount]);
    // The first intensity item wins; without one, found stays false and the value stays 1.0.
    for (uint64_t k = 0; k < header[kLookWordItemCount]; ++k) {
        if (items.u32(8 * k) == kLutIntensityId) {
            lutIntensity = {true, items.f32(8 * k + 4)};
            break;
        }
    }
    multicam = header[kLookWordMulticam] != 0;
}

} // namespace camera_image_core
