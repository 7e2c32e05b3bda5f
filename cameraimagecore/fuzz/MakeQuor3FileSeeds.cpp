// Writes the seed corpus of the third-generation look and texture targets: a "VKX3" look, a
// "VKX4" look with multicam colour correction and three LUTs with design data, a "TXQ2" texture
// with note and parameter sets, made with the tests' stand-in cores.
#include <string>
#include <string_view>
#include <vector>

#include "Quor3LookTestCore.h"
#include "Quor3TextureTestCore.h"
#include "SeedCorpus.h"

#include "lookAndTexture/cicQuorTextureFileHandler.h"

int main(int argc, char** argv)
{
    const std::string folder = TestSupport::corpusFolder(argc, argv);
    std::vector<std::vector<uint8_t>> files;
    {
        TestSupport::Quor3LookTestCore core;
        camera_image_core::QuorLookFile4 look;
        core.installLut(0, 3, 1023, 11, 1);
        const uint8_t design[] = {1, 2, 3, 4};
        look.setLutDesignData(0, design, sizeof design);
        files.push_back(TestSupport::saveLook4(core, look, false));
        core.setMulticam(1);
        core.installLut(1, 2, 4095, 0, 7);
        core.installLut(2, 2, 4095, 6, 9);
        look.setLutDesignData(2, design, sizeof design);
        files.push_back(TestSupport::saveLook4(core, look, false));
    }
    {
        TestSupport::Quor3TextureTestCore core;
        camera_image_core::txq::QuorTextureFile texture;
        texture.setTextureNote(reinterpret_cast<const uint8_t*>("seed"), 4);
        const double sets[6] = {1, 2, 3, 4, 5, 6};
        texture.setIdealNoiseLutRenoiserParams(sets, 2);
        texture.setIdealNoiseLutAfaParams(sets, 1);
        for (int which = 0; which < 4; ++which)
            texture.setFilterbankId(static_cast<camera_image_core::txq::TextureFilterbank>(which),
                                    core.active.at(static_cast<size_t>(which)));
        std::vector<uint8_t> buffer(camera_image_core::kTextureFileBufferSize);
        size_t size = 0;
        camera_image_core::QuorTextureFileHandler::write(core, texture, buffer.data(), size, false);
        buffer.resize(size);
        files.push_back(buffer);
    }
    std::vector<std::string_view> texts;
    for (const std::vector<uint8_t>& file : files)
        texts.emplace_back(reinterpret_cast<const char*>(file.data()), file.size());
    return TestSupport::writeSeeds(folder, texts);
}
