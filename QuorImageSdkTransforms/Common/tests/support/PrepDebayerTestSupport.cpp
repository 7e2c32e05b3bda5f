/*
 * Builds Bayer-clip descriptors, PrepDebayer parameters and frames, and installs image cores whose
 * answers a test controls. AdoptedCores registers a core override for as long as it exists. The
 * override makes a third- or first-generation core subclass, and both read one shared
 * AdoptedCoreAnswers. Because of that, a test can change the answers through
 * AdoptedCores::answers() between calls, and the changes reach every core already made.
 */
#include "PrepDebayerTestSupport.h"

#include "CicTestMetadata.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "TestClips.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <utility>

namespace TestSupport {

namespace {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// The pipeline type of the SDK's first-generation cores.
constexpr int kSdkPipelineType = 2;

// Node 201 returns the configured decodedSignal, and any other node returns node x 1000, so node
// 200 gives 200000 and node 205 gives 205000.
unsigned answerSignal(const AdoptedCoreAnswers& answers, int node)
{
    return node == 201 ? answers.decodedSignal : static_cast<unsigned>(node) * 1000;
}

// Built with the first-generation pipeline type, and only the maximum-signal and gain queries are
// overridden.
class AdoptedFirstGenerationCore final : public camera_image_core::Quor2SDKImageCore {
public:
    AdoptedFirstGenerationCore(int cameraType, std::shared_ptr<AdoptedCoreAnswers> answers)
        : Quor2SDKImageCore(cameraType, kSdkPipelineType)
        , m_answers(std::move(answers))
    {
    }
    // The second argument is ignored, and the call always reports status 0.
    int getMaximumSignalValue(int node, unsigned, unsigned& out) const override
    {
        out = answerSignal(*m_answers, node);
        return 0;
    }
    // The base gains are computed first, and then only index 1, the green gain, is replaced, so
    // red and blue keep the core's own values.
    void do_getRgbGainOffset(unsigned node, double* gainOffset) override
    {
        Quor2SDKImageCore::do_getRgbGainOffset(node, gainOffset);
        gainOffset[1] = m_answers->greenGain;
    }

private:
    std::shared_ptr<AdoptedCoreAnswers> m_answers;
};

class AdoptedThirdGenerationCore final : public camera_image_core::Quor3SDKImageCore {
public:
    AdoptedThirdGenerationCore(int cameraType, std::shared_ptr<AdoptedCoreAnswers> answers)
        : Quor3SDKImageCore(cameraType)
        , m_answers(std::move(answers))
    {
    }
    int getMaximumSignalValue(int node, unsigned, unsigned& out) const override
    {
        out = answerSignal(*m_answers, node);
        return 0;
    }
    // As with the first-generation core, the base call fills every channel before green is
    // overwritten.
    void do_getRgbGain(unsigned node, camera_image_core::RgbGain& gain) override
    {
        Quor3SDKImageCore::do_getRgbGain(node, gain);
        gain.green = m_answers->greenGain;
    }

private:
    std::shared_ptr<AdoptedCoreAnswers> m_answers;
};

} // namespace

// Unlike the debayered descriptor, maxSampleValue is always written because it is not optional
// here, and the descriptor has no colour space element.
SharedPtr<IMetaElement> bayerDescriptor(const BayerClip& clip)
{
    const bool gen3 = clip.model == "ImageProcessingGen3";
    return readMetadataXml(
        element("uncompressedPictureTrackDescriptor",
                xmlProperty("pixelFormat", clip.pixelFormat) + xmlProperty("storedWidth", std::to_string(clip.width)) +
                    xmlProperty("storedHeight", std::to_string(clip.height)) +
                    xmlProperty("maxSampleValue", std::to_string(clip.maxSampleValue)) +
                    xmlProperty("colorimetricDataSetIdentifier", clip.dataSet) +
                    xmlProperty("imageProcessingModel", clip.model) + (gen3 ? textureGen2() : textureGen1("0", "0"))));
}

SharedPtr<IMetaElement> prepDebayerParameters()
{
    return QuorImageSdk::Metadata::createMetaElement(QuorImageSdkTransforms::Common::prepDebayerParametersTag());
}

// The frame is parsed first, and the pitch is then set as a typed property on the parsed element
// rather than added to the XML.
SharedPtr<IMetaElement> bayerFrame(uint32_t pitch)
{
    SharedPtr<IMetaElement> capture = readMetadataXml(frame("0", "800", "5600", "0"));
    capture->setPropertyAs(QuorImageSdk::Metadata::metaKeyPitch(), pitch);
    return capture;
}

// Both the member and the lambda capture copies of the same shared pointer, so the answers outlive
// the override and every core it makes. The generation of each request is stored in
// generationMade. Generation 1 gives a third-generation core, and any other value gives a
// first-generation core.
AdoptedCores::AdoptedCores(std::shared_ptr<AdoptedCoreAnswers> answers)
    : m_answers(answers)
    , m_override([answers](int32_t generation, int cameraType) -> std::unique_ptr<camera_image_core::CameraImageCore> {
        answers->generationMade = generation;
        if (generation == 1) {
            return std::make_unique<AdoptedThirdGenerationCore>(cameraType, answers);
        }
        return std::make_unique<AdoptedFirstGenerationCore>(cameraType, answers);
    })
{
}

} // namespace TestSupport
