#pragma once

#include "lookAndTexture/cicQuor3TextureCore.h"
#include "lookAndTexture/cicQuorTextureFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// A third-generation core reduced to what the texture file reader and writer use: texture
// parameters 1201 (Sarn2 preset strength, which resets 1202 and 1203 to its own value), 1202,
// 1203, a look parameter 10006 and an internal one; a fixed matrix; supported filterbank IDs per
// effect and channel; the active IDs; and an optional noise model version.
class Quor3TextureTestCore : public camera_image_core::Quor3TextureCore {
public:
    Quor3TextureTestCore();

    const std::vector<std::shared_ptr<camera_image_core::PipelineParameter>>& getParameters() override
    {
        return m_parameters;
    }
    int countParametersInGroup(bool anyGroup, int group) override;
    int setParamClamped(unsigned id, double value) override;
    int getMatrix(unsigned nodeId, double* out) override;
    int getActiveFilterbankId(unsigned node, int channel, int effect, std::string& id) override;
    bool isValidFilterbankIdForMainScalers(int effect, int channel, const std::string& id) override;
    int setActiveFilterbankIds(camera_image_core::txq::QuorTextureFile& textureFile) override;
    uint32_t getNoiseModelVersion() override;

    double param(unsigned id) const;
    void setNoiseModelVersion(int version) { m_noiseModelVersion = version; }
    // Adds plain texture parameters 5000, 5001, ... until there are count of them.
    void addTextureParameters(int count);
    // Active IDs: texture luma, texture chroma, smooth luma, smooth chroma.
    std::array<std::string, 4> active{"tl", "tc", "sl", "sc"};
    std::set<std::pair<int, std::string>> supported{{11, "tl"},  {12, "tc"},  {21, "sl"},  {22, "sc"},
                                                    {11, "tl2"}, {12, "tc2"}, {21, "sl2"}, {22, "sc2"}};

private:
    std::vector<std::shared_ptr<camera_image_core::PipelineParameter>> m_parameters;
    int m_noiseModelVersion = 4;
};

} // namespace TestSupport
