// Writes the fuzz seed corpus: small encoder-made frames in both layouts with mixed group
// codings, each prefixed by an output-type byte and a part-count byte.
#include <fstream>
#include <iostream>
#include <string>

#include "DruFrameBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    using namespace TestSupport;
    // Each entry gives the sample depth, the output-type byte, the plane width and the group
    // coding; all type bytes are below 12, so the decode fuzzer's modulo leaves them unchanged.
    const struct {
        uint8_t bits;
        uint8_t type;
        uint32_t width;
        GroupCoding coding;
    } seeds[] = {
        {8, 8, 16, GroupCoding::Auto},  {10, 7, 5, GroupCoding::Table}, {12, 0, 8, GroupCoding::Explicit},
        {12, 1, 6, GroupCoding::Raw},   {13, 2, 20, GroupCoding::Auto}, {16, 3, 17, GroupCoding::Auto},
        {15, 5, 9, GroupCoding::Table}, {10, 10, 4, GroupCoding::Auto}, {14, 11, 33, GroupCoding::Explicit},
    };
    int index = 0;
    for (const auto& seed : seeds) {
        // Every entry is written in layouts 0 and 1, giving 18 files, and each file passes its own
        // index + 1 to makePlanes.
        for (uint8_t layout : {0, 1}) {
            FrameBuilder builder = FrameBuilder::fromPlanes(makePlanes(seed.width, 3, seed.bits, index + 1), seed.bits,
                                                            layout, {seed.coding, true});
            // Files 0, 3, 6 and so on get the HVS0 profile.
            if (index % 3 == 0)
                builder.header.profile = 0x48565330; // "HVS0"
            const std::vector<uint8_t> frame = builder.build().bytes;
            std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(index++), std::ios::binary);
            // index was already advanced while the name was built, so seed0 gets part byte 1,
            // which the decode fuzzer reads as 1 + 1 % 8 = 2 parts.
            out.put(static_cast<char>(seed.type)).put(static_cast<char>(index % 4));
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        }
    }
    return 0;
}
