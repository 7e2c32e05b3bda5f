// Writes a small encoder-made frame and its decoded image in 16-bit output, for programs that
// check the installed decoder: write_sample_frame <frame file> <image file>.
#include <cstdint>
#include <fstream>
#include <iostream>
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
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <frame file> <image file>\n";
        return 2;
    }
    using namespace TestSupport;
    // 12-bit planes of 20 x 6 samples: a 40 x 12 image.
    const Planes planes = makePlanes(20, 6, 12, 7);
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(planes, 12).build().bytes;
    const std::vector<uint8_t> image = referenceImage(HOLVA_DRU_IMAGE_16BIT, false, planes);
    if (!writeFile(argv[1], frame) || !writeFile(argv[2], image)) {
        std::cerr << "cannot write " << argv[1] << " or " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
