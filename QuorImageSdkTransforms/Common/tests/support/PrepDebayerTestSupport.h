#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"

#include <cstdint>
#include <memory>
#include <string>

// Bayer clips, parameters and frames of the PrepDebayer transform, and image cores that answer
// its maximum-signal and gain queries as a test chooses.

namespace TestSupport {

struct BayerClip {
    std::string model = "ImageProcessingGen2"; // or "ImageProcessingGen3"
    std::string dataSet = "P3M2";              // Gen3 clips: "P4M1-MXND"
    std::string pixelFormat = "bayer/rggb/ushort";
    uint32_t width = 38;
    uint32_t height = 22;
    uint32_t maxSampleValue = 4095;
};

// The clip as an uncompressed picture track descriptor.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> bayerDescriptor(const BayerClip& clip);

inline BayerClip gen3BayerClip()
{
    BayerClip clip;
    clip.model = "ImageProcessingGen3";
    clip.dataSet = "P4M1-MXND";
    return clip;
}

// An empty "PrepDebayerParameters" element.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> prepDebayerParameters();

// A frame capture set with ND filter 0, exposure index 800, 5600 K, tint 0 and the pitch.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> bayerFrame(uint32_t pitch);

// What the adopted cores answer: node 201 (the linear value of the clip's maximum code) gives
// decodedSignal, nodes 200 and 205 give node x 1000 so that a test sees which node was asked;
// the white-balance gains are the core's own with green replaced by greenGain.
struct AdoptedCoreAnswers {
    unsigned decodedSignal = 65536;
    double greenGain = 1.0;
    int generationMade = -1;
};

// While it lives, every image-core bridge adopts a core of the clip's generation that answers
// as answers says (shared, so a test may change it between calls).
class AdoptedCores {
public:
    explicit AdoptedCores(std::shared_ptr<AdoptedCoreAnswers> answers = std::make_shared<AdoptedCoreAnswers>());

    AdoptedCoreAnswers& answers() { return *m_answers; }

private:
    std::shared_ptr<AdoptedCoreAnswers> m_answers;
    QuorImageSdkTransforms::Common::CicManager::ScopedCoreOverride m_override;
};

} // namespace TestSupport
