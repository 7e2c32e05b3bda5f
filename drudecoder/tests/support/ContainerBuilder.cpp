#include "ContainerBuilder.h"

#include <cstring>

namespace TestSupport {

void putLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}
void putBe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}
void putLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}
void putBe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes.at(offset) = static_cast<uint8_t>(value >> 8);
    bytes.at(offset + 1) = static_cast<uint8_t>(value);
}
uint32_t getLe32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes.at(offset + i);
    return value;
}
uint32_t getBe32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | bytes.at(offset + i);
    return value;
}
uint16_t getLe16(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}
uint16_t getBe16(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint16_t>((bytes.at(offset) << 8) | bytes.at(offset + 1));
}

namespace {

void putText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text)
{
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

void append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

} // namespace

std::vector<uint8_t> buildRawContainer(const RawContainerSpec& spec, const std::vector<uint8_t>& frame)
{
    std::vector<uint8_t> file(raw::kHeaderSize, 0);
    putText(file, 0, spec.magic);
    file[4] = 0x12, file[5] = 0x34, file[6] = 0x56, file[7] = 0x78;
    putLe32(file, 8, 4096);
    putLe32(file, 12, 3);
    putLe32(file, raw::kFormatCode, spec.formatCode);
    putLe32(file, raw::kImageOffset, 4096);
    putText(file, raw::kPattern, spec.pattern);
    putLe32(file, raw::kVariant, spec.variant);

    if (spec.subHeader) {
        std::vector<uint8_t> sub(24, 0);
        putText(sub, 0, "DXQR");
        putBe32(sub, 4, 16);
        putBe32(sub, 12, spec.subHeaderFormat);
        putBe32(sub, 16, spec.number1);
        putBe32(sub, 20, spec.number2);
        append(file, sub);
    }
    append(file, frame);
    putLe32(file, raw::kImageSize, static_cast<uint32_t>(file.size() - raw::kHeaderSize));

    // Section fields: presence or flag, offset, size; absent sections as a camera leaves them.
    const size_t fields[4][3] = {{raw::kSection1Presence, raw::kSection1Offset, raw::kSection1Size},
                                 {raw::kSection2Presence, raw::kSection2Offset, raw::kSection2Size},
                                 {raw::kSection3Flag, raw::kSection3Offset, raw::kSection3Size},
                                 {raw::kSection4Flag, raw::kSection4Offset, raw::kSection4Size}};
    const uint32_t presentMark[4] = {1, 0x10000000, 1, 1};
    for (int s = 0; s < 4; ++s) {
        if (spec.sections[s].empty()) {
            if (s >= 2)
                putLe32(file, fields[s][2], 0xFFFFFFFF);
            continue;
        }
        putLe32(file, fields[s][0], presentMark[s]);
        putLe32(file, fields[s][1], static_cast<uint32_t>(file.size()));
        putLe32(file, fields[s][2], static_cast<uint32_t>(spec.sections[s].size()));
        append(file, spec.sections[s]);
    }
    return file;
}

std::vector<uint8_t> buildDpx(const DpxSpec& spec, const std::vector<uint8_t>& frame)
{
    const size_t headerSize = dpx::kUserData + spec.userData.size();
    std::vector<uint8_t> file(headerSize, 0);
    auto put32 = [&](size_t offset, uint32_t v) {
        spec.bigEndian ? putBe32(file, offset, v) : putLe32(file, offset, v);
    };
    auto put16 = [&](size_t offset, uint16_t v) {
        spec.bigEndian ? putBe16(file, offset, v) : putLe16(file, offset, v);
    };
    putText(file, 0, spec.bigEndian ? "SDPX" : "XPDS");
    put32(dpx::kImageOffset, static_cast<uint32_t>(headerSize));
    putText(file, 8, std::string("V2.0\0", 5));
    put32(dpx::kFileSize, static_cast<uint32_t>(headerSize + frame.size()));
    put32(24, 1664);
    put32(28, 384);
    put32(dpx::kUserDataSize, static_cast<uint32_t>(spec.userData.size()));
    put16(dpx::kElements, 1);
    file[dpx::kBitSize] = spec.bitSize;
    put16(dpx::kPacking, spec.packing);
    put32(dpx::kElementOffset, static_cast<uint32_t>(headerSize));
    std::memcpy(file.data() + dpx::kUserData, spec.userData.data(), spec.userData.size());
    append(file, frame);
    return file;
}

std::vector<uint8_t> vorinUserData(uint8_t phase)
{
    std::vector<uint8_t> user(160, 0);
    putText(user, 0, "VORIN_RAW");
    user[35] = phase;               // file byte 2083
    putText(user, 101, "KVT X900"); // file bytes 2149 to 2156
    return user;
}

std::vector<uint8_t> userDataWithText(const std::string& text, size_t offset, size_t size)
{
    std::vector<uint8_t> user(size, 0);
    putText(user, offset, text);
    return user;
}

} // namespace TestSupport
