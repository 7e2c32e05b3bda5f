// Writes the seed corpus of the metadata-atom target: the atom of each of the seven handlers of a
// look with a user LUT, design data, texts and a target other than colour space 0, each prefixed
// by the byte that picks its handler; and the RAW atom of a look without a user LUT.
#include <string>
#include <string_view>
#include <vector>

#include "Quor2TestCore.h"
#include "SeedCorpus.h"

namespace {

std::vector<uint8_t> seedOf(uint8_t handlerIndex, camera_image_core::Quor2MetaDataHandler& handler)
{
    std::vector<uint8_t> seed = {handlerIndex};
    const std::vector<uint8_t> atom = TestSupport::writeAtom(handler);
    seed.insert(seed.end(), atom.begin(), atom.end());
    return seed;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = TestSupport::corpusFolder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    TestSupport::Quor2TestCore plain;
    seeds.push_back(seedOf(6, plain.rawVideoLutHandler));

    TestSupport::Quor2TestCore core;
    TestSupport::setDistinctParameters(core);
    TestSupport::installUserLut(core, 3);
    core.getLookFile().setLutFileName("seed.cube", 9);
    core.getLookFile().setLookNote("seed", 4);
    const uint8_t design[] = {9, 8, 7, 6};
    core.setUserLutDesignDataKey(reinterpret_cast<const uint8_t*>("org.example.key"), 15);
    core.setUserLutDesignData(design, sizeof design);
    core.getLookFile().setTargetColorSpace(3);
    camera_image_core::Quor2MetaDataHandler* const handlers[] = {
        &core.lookParamHandler,    &core.videoLutHandler,    &core.videoCdlLutHandler, &core.cdlParamHandler,
        &core.lookFileInfoHandler, &core.lookParamV2Handler, &core.rawVideoLutHandler,
    };
    for (uint8_t index = 0; index < std::size(handlers); ++index) {
        seeds.push_back(seedOf(index, *handlers[index]));
    }
    std::vector<std::string_view> texts;
    for (const std::vector<uint8_t>& seed : seeds) {
        texts.emplace_back(reinterpret_cast<const char*>(seed.data()), seed.size());
    }
    return TestSupport::writeSeeds(folder, texts);
}
