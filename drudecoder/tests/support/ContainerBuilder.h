// Test-side builders of the container files that carry DRU frames: the RAW container (with or
// without the "DXQR" sub-header, trailer sections 1 to 4) and DPX files of either byte order, laid
// out by the decoder's ContainerLayout.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ContainerLayout.h"

namespace TestSupport {

void putLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putBe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void putBe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
uint32_t getLe32(const std::vector<uint8_t>& bytes, size_t offset);
uint32_t getBe32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t getLe16(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t getBe16(const std::vector<uint8_t>& bytes, size_t offset);

struct RawContainerSpec {
    std::string magic = "QUOR";
    std::string pattern = "RGGB";
    uint32_t formatCode = dru::FormatCode::kDruCoded;
    uint32_t variant = 0;
    bool subHeader = false;
    uint32_t subHeaderFormat = dru::FormatCode::kPacked12Le;
    uint32_t number1 = 0x11223344;
    uint32_t number2 = 0x55667788;
    // Contents of trailer sections 1 to 4, in this order after the image data; empty = absent.
    std::array<std::vector<uint8_t>, 4> sections;
};

// The header, the image data (the sub-header, if any, and the frame) and the trailer sections.
std::vector<uint8_t> buildRawContainer(const RawContainerSpec& spec, const std::vector<uint8_t>& frame);

struct DpxSpec {
    bool bigEndian = false;
    std::vector<uint8_t> userData;
    uint8_t bitSize = 12;
    uint16_t packing = dru::DpxHeader::kDruPacking;
};

std::vector<uint8_t> buildDpx(const DpxSpec& spec, const std::vector<uint8_t>& frame);
// User data of the "VORIN_RAW" layout with the given phase byte.
std::vector<uint8_t> vorinUserData(uint8_t phase);
// `size` bytes of user data holding `text` at `offset`.
std::vector<uint8_t> userDataWithText(const std::string& text, size_t offset = 40, size_t size = 200);

} // namespace TestSupport
