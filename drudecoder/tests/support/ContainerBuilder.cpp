/*
 * Builds container files around a DRU frame for tests, plus byte-order helpers that write and read
 * fields in place. buildRawContainer writes a zeroed fixed-size header and then the image data,
 * which is an optional big-endian sub-header followed by the frame. It then appends any trailer
 * sections and patches their offsets and sizes into the header. buildDpx writes a header in either
 * byte order, ending in the user data, so the frame starts right after it. The put helpers
 * overwrite bytes and do not append, so the vector must already be long enough.
 */
#include "ContainerBuilder.h"

#include <cstring>

#include "ByteWriter.h"

using namespace dru;

namespace TestSupport {

// Every put and get helper goes through at(), so a field reaching past the vector end throws
// std::out_of_range and never grows the vector.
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
    // Gathers from the highest byte down, so bytes 78 56 34 12 at the offset give 0x12345678.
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

// Copies the characters only, with no terminating zero; the caller must leave text.size() bytes of
// room past offset.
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
    std::vector<uint8_t> file(RawHeader::kSize, 0);
    putText(file, RawHeader::kMagic, spec.magic);
    putText(file, RawHeader::kByteOrderMark, std::string(RawHeader::kByteOrderMarkBytes));
    putLe32(file, RawHeader::kHeaderSizeField, RawHeader::kSize);
    putLe32(file, RawHeader::kHeaderFormat, RawHeader::kHeaderFormatValue);
    putLe32(file, RawHeader::kFormatCode, spec.formatCode);
    // The image data follows the header directly, so its offset is the header size.
    putLe32(file, RawHeader::kImageOffset, RawHeader::kSize);
    putText(file, RawHeader::kPattern, spec.pattern);
    putLe32(file, RawHeader::kVariant, spec.variant);

    if (spec.subHeader) {
        std::vector<uint8_t> sub(SubHeader::kSize, 0);
        // Sub-header fields are big-endian, unlike the little-endian main header; bytes past the
        // fields written here stay zero.
        ByteWriter fields(sub.data(), sub.size(), ByteOrder::Big);
        fields.text("DXQR");
        fields.u32(SubHeader::kSizeFieldValue);
        fields.u32(0); // reserved
        fields.u32(spec.subHeaderFormat);
        fields.u32(spec.number1);
        fields.u32(spec.number2);
        append(file, sub);
    }
    append(file, frame);
    // Taken before any trailer section is appended, so it counts only the sub-header and frame;
    // e.g. no sub-header and a 1000-byte frame give 1000.
    putLe32(file, RawHeader::kImageSize, static_cast<uint32_t>(file.size() - RawHeader::kSize));

    // Section fields: presence or flag, offset, size; absent sections as a camera leaves them.
    const size_t fields[4][3] = {{RawHeader::kSection1Presence, RawHeader::kSection1Offset, RawHeader::kSection1Size},
                                 {RawHeader::kSection2Presence, RawHeader::kSection2Offset, RawHeader::kSection2Size},
                                 {RawHeader::kSection3Flag, RawHeader::kSection3Offset, RawHeader::kSection3Size},
                                 {RawHeader::kSection4Flag, RawHeader::kSection4Offset, RawHeader::kSection4Size}};
    // Value written to a present section's presence or flag field, by section index.
    const uint32_t presentMark[4] = {1, RawHeader::kSection2PresentMark, RawHeader::kSectionFlagSet,
                                     RawHeader::kSectionFlagSet};
    for (int s = 0; s < 4; ++s) {
        if (spec.sections[s].empty()) {
            // Absent sections 3 and 4 get kAbsent in their size field; absent sections 1 and 2
            // keep all three fields zero.
            if (s >= 2)
                putLe32(file, fields[s][2], RawHeader::kAbsent);
            continue;
        }
        putLe32(file, fields[s][0], presentMark[s]);
        // The current file length is where the section starts, counted from the file's beginning,
        // since it is appended right after.
        putLe32(file, fields[s][1], static_cast<uint32_t>(file.size()));
        putLe32(file, fields[s][2], static_cast<uint32_t>(spec.sections[s].size()));
        append(file, spec.sections[s]);
    }
    return file;
}

std::vector<uint8_t> buildDpx(const DpxSpec& spec, const std::vector<uint8_t>& frame)
{
    // The user data ends the header, so the frame starts at headerSize; both the image offset and
    // the element offset point there.
    const size_t headerSize = DpxHeader::kUserData + spec.userData.size();
    std::vector<uint8_t> file(headerSize, 0);
    auto put32 = [&](size_t offset, uint32_t v) {
        // Multi-byte fields follow spec.bigEndian; the magic's letters are written in reverse
        // order for little-endian files.
        spec.bigEndian ? putBe32(file, offset, v) : putLe32(file, offset, v);
    };
    auto put16 = [&](size_t offset, uint16_t v) {
        spec.bigEndian ? putBe16(file, offset, v) : putLe16(file, offset, v);
    };
    putText(file, DpxHeader::kMagic, spec.bigEndian ? "SDPX" : "XPDS");
    put32(DpxHeader::kImageOffset, static_cast<uint32_t>(headerSize));
    putText(file, DpxHeader::kVersion, std::string(DpxHeader::kVersionText));
    put32(DpxHeader::kFileSize, static_cast<uint32_t>(headerSize + frame.size()));
    put32(DpxHeader::kGenericHeaderSize, DpxHeader::kGenericHeaderSizeValue);
    put32(DpxHeader::kIndustryHeaderSize, DpxHeader::kIndustryHeaderSizeValue);
    put32(DpxHeader::kUserDataSize, static_cast<uint32_t>(spec.userData.size()));
    put16(DpxHeader::kElements, 1);
    // A single byte, so it needs no byte order.
    file[DpxHeader::kBitSize] = spec.bitSize;
    put16(DpxHeader::kPacking, spec.packing);
    put32(DpxHeader::kElementOffset, static_cast<uint32_t>(headerSize));
    std::memcpy(file.data() + DpxHeader::kUserData, spec.userData.data(), spec.userData.size());
    append(file, frame);
    return file;
}

std::vector<uint8_t> vorinUserData(uint8_t phase)
{
    std::vector<uint8_t> user(160, 0);
    putText(user, VorinUserData::kSignature, "VORIN_RAW");
    user[VorinUserData::kPhase] = phase;                                          // file byte 2083
    putText(user, VorinUserData::kModel, std::string(VorinUserData::kModelText)); // file bytes 2149 to 2156
    return user;
}

std::vector<uint8_t> userDataWithText(const std::string& text, size_t offset, size_t size)
{
    // The text must fit within size bytes from offset; with the defaults it starts at byte 40 of
    // 200.
    std::vector<uint8_t> user(size, 0);
    putText(user, offset, text);
    return user;
}

} // namespace TestSupport
