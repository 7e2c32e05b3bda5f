// Writes the seed corpus of the look-file target: saved looks without and with a user LUT and
// design data, and the processing parameter set, made with the tests' builders.
#include <string>
#include <string_view>
#include <vector>

#include "Quor2TestCore.h"
#include "SeedCorpus.h"

int main(int argc, char** argv)
{
    const std::string folder = TestSupport::corpusFolder(argc, argv);
    TestSupport::Quor2TestCore core;
    TestSupport::setDistinctParameters(core);
    core.getLookFile().setLutFileName("seed.cube", 9);
    core.getLookFile().setLookNote("seed note", 9);
    core.getLookFile().setTargetColorSpace(5);
    std::vector<std::vector<uint8_t>> files;
    files.push_back(TestSupport::saveLook(core));
    files.push_back(TestSupport::saveLook(core, true));
    TestSupport::installUserLut(core, 1);
    const uint8_t design[] = {1, 2, 3, 4, 5, 6, 7, 8};
    core.setUserLutDesignDataKey(reinterpret_cast<const uint8_t*>("org.example.key"), 15);
    core.setUserLutDesignData(design, sizeof design);
    files.push_back(TestSupport::saveLook(core));
    std::vector<std::string_view> texts;
    for (const std::vector<uint8_t>& file : files) {
        texts.emplace_back(reinterpret_cast<const char*>(file.data()), file.size());
    }
    return TestSupport::writeSeeds(folder, texts);
}
