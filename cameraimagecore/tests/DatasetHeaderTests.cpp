/*
 * Checks that DatasetHeader parses and writes the fixed header in front of a dataset payload.
 * Containers come from makeContainer or from the embedded default datasets. Each is parsed into a
 * fresh DatasetHeader. Its getters, the CicSignal raised on refusal and the bytes of serialise are
 * then compared with the values that built it.
 */
#include "DatasetTestContainers.h"
#include "ExpectCicSignal.h"
#include "datasets/cicDatasetHeader.h"
#include "datasets/cicEmbeddedDatasets.h"
#include "encoding/cicCrc32.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;
using TestSupport::makeContainer;

TEST(DatasetHeader, VersionsAndMagics)
{
    struct Case {
        const char* name;
        uint32_t version;
        bool reversedMagic;
        int code; // 0: read
    };
    // The payload "xyz" makes the expected payload size 3. Only the version and the order of the
    // four magic bytes change between rows.
    const Case cases[] = {
        {"version 0 reads like version 1", 0, false, 0},
        {"version 1", 1, false, 0},
        {"version 2 is unknown", 2, false, ErrorCodeUnknownVersion},
        {"magic written as a big-endian word", 1, true, ErrorCodeWrongMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = makeContainer(16, 32, std::string("xyz"), 1, c.version);
        // Swapping byte 0 with 3 and byte 1 with 2 reverses the four magic bytes, so the word
        // reads back in the opposite byte order.
        if (c.reversedMagic) {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
        DatasetHeader header;
        if (c.code == 0) {
            header.parse(bytes.data());
            EXPECT_EQ(header.getVersion(), c.version);
            EXPECT_EQ(header.getPayloadSize(), 3u);
            EXPECT_EQ(header.getType(), 16);
            EXPECT_EQ(header.getSubtype(), 32);
        } else {
            expectCicSignal([&] { header.parse(bytes.data()); }, c.code,
                            c.code == ErrorCodeWrongMagic ? "Dataset header with invalid magic word!"
                                                          : "Unknown dataset header version!");
            EXPECT_EQ(header.getMagic(), 0u); // a refusal leaves the record as it was
            // Even the version 2 row, whose magic is valid, must leave magic and version at 0.
            EXPECT_EQ(header.getVersion(), 0u);
        }
    }
}

TEST(DatasetHeader, ReservedBytesAreIgnoredAndOtherFlagBitsKept)
{
    // An empty payload makes the container the 32-byte header alone, so bytes 24 to 31 are its
    // reserved tail.
    std::vector<uint8_t> bytes = makeContainer(64, 16, std::string(), 0x80000003u);
    for (size_t i = 24; i < 32; ++i) {
        bytes[i] = 0xA5;
    }
    DatasetHeader header;
    header.parse(bytes.data());
    EXPECT_EQ(header.getFlags(), 0x80000003u);
    const std::vector<uint8_t> written = header.serialise();
    // serialise writes zeros in the reserved bytes whatever parse read there, while every bit of
    // 0x80000003, high and low, survives in the flags.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 24, written.end()), std::vector<uint8_t>(8, 0));
}

TEST(DatasetHeader, EmbeddedDefaultsHaveTheStatedHeadersAndSerialiseBack)
{
    struct Default {
        const char* name;
        std::span<const uint8_t> bytes;
        uint16_t type;
        uint16_t subtype;
    };
    const Default defaults[] = {
        {"Sarn 0", embeddedSarnDataset0(), 16, 16},
        {"Sarn 1", embeddedSarnDataset1(), 16, 16},
        {"Noise 4D LUT", embeddedNoise4dLutDataset(), 16, 32},
        {"filter banks", embeddedFilterbanksDataset(), 32, 16},
    };
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.name);
        // Each default must hold more than a header, so its payload has at least one byte.
        ASSERT_GT(d.bytes.size(), DatasetHeader::kSize);
        EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.begin() + 4), "QIPD");
        DatasetHeader header;
        header.parse(d.bytes.data());
        EXPECT_EQ(header.getVersion(), 1u);
        EXPECT_EQ(header.getPayloadSize(), d.bytes.size() - DatasetHeader::kSize);
        EXPECT_EQ(header.getCrc(), crc32(d.bytes.data() + DatasetHeader::kSize, header.getPayloadSize()));
        EXPECT_EQ(header.getType(), d.type);
        EXPECT_EQ(header.getSubtype(), d.subtype);
        EXPECT_EQ(header.getFlags(), 1u);
        // Writing the parsed header back must reproduce the stored header byte for byte.
        EXPECT_EQ(header.serialise(), std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + DatasetHeader::kSize));
    }
}

} // namespace
} // namespace camera_image_core
