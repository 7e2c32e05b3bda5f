// Writes the seed corpus of the display calibration fuzzer: blobs of the tests' builder, one of
// each version and level count that the reader tells apart.
#include "DisplayCalibrationBlobs.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    const std::string folder = argv[1];
    const TestSupport::CalibrationBlobFields fields[] = {{}, {927, 0, 1, 4}, {927, 11, 2, 4}, {927, 10, 3, 3}};
    for (size_t i = 0; i < std::size(fields); ++i) {
        const std::vector<uint8_t> blob = TestSupport::makeCalibrationBlob(fields[i]);
        std::ofstream out(folder + "/calibration" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    }
    return 0;
}
