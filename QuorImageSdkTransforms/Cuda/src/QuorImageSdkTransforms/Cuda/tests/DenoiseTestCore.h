// A third-generation core whose noise-reduction settings a Denoise test can count and change.
#pragma once

#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "noiseReduction/cicSarn2.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <functional>
#include <memory>

namespace TestSupport {

class DenoiseTestCore final : public camera_image_core::Quor3SDKImageCore {
public:
    using Quor3SDKImageCore::Quor3SDKImageCore;

    void getDenoiserNode(unsigned nodeId, camera_image_core::Sarn2& out) override
    {
        ++reads;
        Quor3SDKImageCore::getDenoiserNode(nodeId, out);
        if (adjust) {
            adjust(out);
        }
    }

    // Reads of the settings so far.
    int reads = 0;
    // Changes the settings handed out (or throws in their place).
    std::function<void(camera_image_core::Sarn2&)> adjust;
};

// Settings that read their noise table from record rather than from the clip's dataset, which
// the test clips leave empty. Assigned over the settings a core hands out.
class Sarn2WithNoiseTable final : public camera_image_core::Sarn2 {
public:
    Sarn2WithNoiseTable(const camera_image_core::Sarn2& settings, const camera_image_core::SarnDatasetRecord* record)
        : Sarn2(settings)
    {
        m_dataset = record;
    }
};

// While it lives, every third-generation core the bridges build is a DenoiseTestCore, the last
// of which core() gives.
class DenoiseCoreOverride {
public:
    DenoiseCoreOverride()
        : m_override([this](int32_t, int cameraType) {
            auto core = std::make_unique<DenoiseTestCore>(cameraType);
            m_core = core.get();
            return core;
        })
    {
    }
    DenoiseTestCore& core() const { return *m_core; }

private:
    DenoiseTestCore* m_core = nullptr;
    QuorImageSdkTransforms::Common::CicManager::ScopedCoreOverride m_override;
};

} // namespace TestSupport
