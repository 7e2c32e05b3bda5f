#pragma once

#include "quor/cicPipelineParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {

namespace txq {
class QuorTextureFile;
}

// What the texture file reader and writer use of their image core: parameters, the RGB-to-YCbCr
// matrix, the filterbanks of the main scalers and the noise model version of its Noise 4D LUT
// dataset. Effects are 1 texture, 2 smooth; channels 1 luma, 2 chroma. Operations returning int
// return an ErrorCode.
class Quor3TextureCore {
public:
    virtual ~Quor3TextureCore() = default;
    virtual const std::vector<std::shared_ptr<PipelineParameter>>& getParameters() = 0;
    virtual int countParametersInGroup(bool anyGroup, int group) = 0;
    virtual int setParamClamped(unsigned id, double value) = 0;
    virtual int getMatrix(unsigned nodeId, double* out) = 0;
    virtual int getActiveFilterbankId(unsigned node, int channel, int effect, std::string& id) = 0;
    virtual bool isValidFilterbankIdForMainScalers(int effect, int channel, const std::string& id) = 0;
    virtual int setActiveFilterbankIds(txq::QuorTextureFile& textureFile) = 0;
    // The noise model version of the loaded Noise 4D LUT dataset; CicSignal 6 when none is loaded.
    virtual uint32_t getNoiseModelVersion() = 0;
};

} // namespace camera_image_core
