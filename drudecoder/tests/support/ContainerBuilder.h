// Test-side builders of the container files that carry DRU frames: the RAW container (with or
// without the "DXQR" sub-header, trailer sections 1 to 4) and DPX files of either byte order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

void putLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putBe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void putBe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
uint32_t getLe32(const std::vector<uint8_t>& bytes, size_t offset);
uint32_t getBe32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t getLe16(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t getBe16(const std::vector<uint8_t>& bytes, size_t offset);

// Header field offsets of the RAW container.
namespace raw {
inline constexpr size_t kFormatCode = 28, kImageOffset = 68, kImageSize = 72;
inline constexpr size_t kSection1Presence = 236, kSection1Offset = 240, kSection1Size = 244;
inline constexpr size_t kNumber1 = 308, kNumber2 = 312, kPattern = 316;
inline constexpr size_t kSection2Presence = 320, kSection2Offset = 324, kSection2Size = 328;
inline constexpr size_t kVariant = 356;
inline constexpr size_t kSection3Flag = 2076, kSection3Offset = 2080, kSection3Size = 2084;
inline constexpr size_t kSection4Flag = 2088, kSection4Offset = 2092, kSection4Size = 2096;
inline constexpr size_t kHeaderSize = 4096;
} // namespace raw

struct RawContainerSpec {
    std::string magic = "QUOR";
    std::string pattern = "RGGB";
    uint32_t formatCode = 6; // DRU-coded
    uint32_t variant = 0;
    bool subHeader = false;
    uint32_t subHeaderFormat = 66; // 1, 66 or 68
    uint32_t number1 = 0x11223344;
    uint32_t number2 = 0x55667788;
    // Contents of trailer sections 1 to 4, in this order after the image data; empty = absent.
    std::array<std::vector<uint8_t>, 4> sections;
};

// The header, the image data (the sub-header, if any, and the frame) and the trailer sections.
std::vector<uint8_t> buildRawContainer(const RawContainerSpec& spec, const std::vector<uint8_t>& frame);

// Header field offsets of DPX files.
namespace dpx {
inline constexpr size_t kImageOffset = 4, kFileSize = 16, kUserDataSize = 32, kElements = 770, kBitSize = 803,
                        kPacking = 804, kElementOffset = 808, kUserData = 2048;
} // namespace dpx

struct DpxSpec {
    bool bigEndian = false;
    std::vector<uint8_t> userData;
    uint8_t bitSize = 12;
    uint16_t packing = 18;
};

std::vector<uint8_t> buildDpx(const DpxSpec& spec, const std::vector<uint8_t>& frame);
// User data of the "VORIN_RAW" layout with the given phase byte.
std::vector<uint8_t> vorinUserData(uint8_t phase);
// `size` bytes of user data holding `text` at `offset`.
std::vector<uint8_t> userDataWithText(const std::string& text, size_t offset = 40, size_t size = 200);

} // namespace TestSupport
