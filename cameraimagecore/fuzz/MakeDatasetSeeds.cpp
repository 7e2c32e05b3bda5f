// Writes the seed corpus of the dataset fuzzer: the payloads of the embedded defaults and of the
// tests' QUORCORE dataset behind their kind's selector byte, and two whole containers.
#include "DatasetTestContainers.h"
#include "datasets/cicDatasetHeader.h"
#include "datasets/cicEmbeddedDatasets.h"

#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace camera_image_core;

void writeSeed(const std::string& path, uint8_t selector, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::span<const uint8_t> defaults[] = {embeddedSarnDataset0(), embeddedNoise4dLutDataset(),
                                                 embeddedFilterbanksDataset()};
    const uint8_t selectors[] = {0, 1, 2};
    for (size_t i = 0; i < 3; ++i) {
        writeSeed(folder + "/payload" + std::to_string(i), selectors[i], defaults[i].subspan(DatasetHeader::kSize));
    }
    const std::vector<uint8_t> quorcore = TestSupport::makeContainer(64, 16, TestSupport::makeQuorcoreMessage());
    writeSeed(folder + "/payload3", 3, std::span(quorcore).subspan(DatasetHeader::kSize));
    writeSeed(folder + "/container0", 0xFF, embeddedFilterbanksDataset());
    writeSeed(folder + "/container1", 0xFF, quorcore);
    return 0;
}
