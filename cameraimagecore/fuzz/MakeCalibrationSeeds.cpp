// Writes the seed corpus shared by the calibration fuzzers: the embedded white-balance texts of a
// few camera types, a unit-calibration JSON text, colour-correction blobs and ND-filter correction
// datasets of the tests' builders. Each fuzzer takes any bytes, so every seed suits all of them.
#include "NdFilterTestDatasets.h"
#include "TbccTestBlobs.h"
#include "calibration/cicEmbeddedWhiteBalanceTexts.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void writeSeed(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        unsigned type;
        bool withTbcc;
    } texts[] = {{2, true}, {2, false}, {4, false}, {8, true}, {11, true}};
    for (const auto& text : texts) {
        const char* source = camera_image_core::embeddedWhiteBalanceText(text.type, 0, text.withTbcc);
        writeSeed(folder + "/text" + std::to_string(text.type) + (text.withTbcc ? "t" : "n"), source,
                  std::strlen(source));
    }
    const std::string json =
        R"({"CameraSn":"1","Date":"2024","white-balance-tables":{"0":{"2000":[0.7,3.6,2.1],"5600":[2.0,1.6,0.9]},)"
        R"("1":{"3200":[1.4,2.4,1.4]}}})";
    writeSeed(folder + "/unit.json", json.data(), json.size());
    const std::vector<uint8_t> small = TestSupport::makeTbccBlob({2000, 5600}, 2);
    writeSeed(folder + "/tbcc2", small.data(), small.size());
    const std::vector<uint8_t> version1 = TestSupport::makeTbccBlob({3000}, 1);
    writeSeed(folder + "/tbcc1", version1.data(), version1.size());
    // ND-filter corrections of the tests' unit table: one that applies, one with a temperature
    // that matches no row and one of a single row.
    const std::vector<double> rows[] = {
        {2000, 1.1, 0.9, 1.0, 5600, 1.0, 1.0, 0.5}, {2000, 1, 1, 1, 5601, 1, 1, 1}, {2000, 1, 1, 1}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::vector<uint8_t> correction =
            TestSupport::makeNdFilterCorrection(rows[i], static_cast<uint32_t>(rows[i].size() / 4));
        writeSeed(folder + "/ndfilter" + std::to_string(i), correction.data(), correction.size());
    }
    return 0;
}
