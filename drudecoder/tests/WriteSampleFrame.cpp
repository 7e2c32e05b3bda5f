// Writes a small encoder-made frame and its decoded image in 16-bit output, for programs that
// check the installed decoder: write_sample_frame <frame file> <image file> [widest]. With "widest"
// the image is 40 x 32 and every group takes the longest record the coding allows, which makes the
// longest frame of that size (5429 bytes).
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "DruFrameBuilder.h"
#include "ReferencePackers.h"
#include "holva_dru.h"

namespace {

bool writeFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    const bool widest = argc == 4 && std::string_view(argv[3]) == "widest";
    if (argc != 3 && !widest) {
        std::cerr << "usage: " << argv[0] << " <frame file> <image file> [widest]\n";
        return 2;
    }
    using namespace TestSupport;
    // 12-bit planes of 20 x 6 samples (20 x 16 for the widest): a 40 x 12 (40 x 32) image.
    const Planes planes = makePlanes(20, widest ? 16 : 6, 12, 7);
    const EncodeOptions options{widest ? GroupCoding::Widest : GroupCoding::Auto};
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(planes, 12, 0, options).build().bytes;
    const std::vector<uint8_t> image = referenceImage(HOLVA_DRU_IMAGE_16BIT, false, planes);
    if (!writeFile(argv[1], frame) || !writeFile(argv[2], image)) {
        std::cerr << "cannot write " << argv[1] << " or " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
