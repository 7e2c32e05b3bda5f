// Writes the seed corpus of the container fuzzer: small RAW containers (with and without the
// sub-header, with trailer sections) and DPX files of both byte orders, each prefixed by the
// byte that picks the part count and the accept-corrupted flag.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "DruFrameBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    using namespace TestSupport;
    auto frame = [](uint8_t bits, uint32_t seed) {
        return FrameBuilder::fromPlanes(makePlanes(8, 2, bits, seed), bits).build().bytes;
    };
    std::vector<std::vector<uint8_t>> files;
    RawContainerSpec bare;
    bare.variant = 5;
    files.push_back(buildRawContainer(bare, frame(12, 1)));
    RawContainerSpec withSubHeader;
    withSubHeader.magic = "HLVQ";
    withSubHeader.subHeader = true;
    withSubHeader.subHeaderFormat = 68;
    for (int s = 0; s < 4; ++s)
        withSubHeader.sections[s] = std::vector<uint8_t>(3 + s, static_cast<uint8_t>(s));
    files.push_back(buildRawContainer(withSubHeader, frame(13, 2)));
    files.push_back(buildDpx({true, userDataWithText("ZibbCAM", 8, 32), 12, 0x8012}, frame(12, 3)));
    files.push_back(buildDpx({false, vorinUserData(1), 10, 18}, frame(10, 4)));
    files.push_back(buildDpx({false, userDataWithText("Pellcam35", 4, 24), 12, 18}, frame(12, 5)));

    int index = 0;
    for (const std::vector<uint8_t>& file : files) {
        std::ofstream out(std::string(argv[1]) + "/container" + std::to_string(index), std::ios::binary);
        out.put(static_cast<char>(index % 2 == 0 ? 0x81 : 0x02));
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        ++index;
    }
    return 0;
}
