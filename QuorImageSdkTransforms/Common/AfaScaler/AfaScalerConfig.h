#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Types/Rational.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerData.h"
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerFilterBanks.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <array>
#include <cstdint>

namespace QuorImageSdkTransforms::Common::AfaScaler {

// What the AfaScaler needs to resample a developed frame (one or three float channels) to its
// output size: the output geometry and orientation and, when built for rendering, one or two
// stages with their kernel records, the sixteen filter banks from the image core and the
// RGB/YCbCr matrices.
//
// A ratio of display to output size above 2.0 on either axis splits the work into a first stage
// of ratio 2 on that axis and a second stage for the rest. An axis that then grows is scaled in
// the second stage alone (1/1 in the first), so that the intermediate image is never larger than
// the input; an axis that shrinks by 2 or less is scaled in the first stage. Third-generation
// material takes the first stage's texture and smooth banks from the core's adaptive main scaler
// and every other bank from its linear second-stage scaler; other material takes one linear bank
// from its cores' down-scaler for every role. Each scaler is given a stage's reduced ratio of input to
// output samples, or, when a term exceeds what the core's parameters take (8000 or 8192), the
// nearest ratio whose terms they take (fitScalerTerms): every output size is reached, and the
// kernels scale by the exact ratio. Every failure is thrown as a Result; a display window that
// does not start inside the stored picture, or ends past the kernels' mirror of it, and crop
// offsets that move the renoise origin out of 32 bits are refused with ResultCodeInvalidState.
class AfaScalerConfig final : public TransformConfigBase {
public:
    using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;

    // forRendering false reads and checks the descriptor and parameters only; true also builds the
    // image cores and computes the stages, banks and matrices.
    AfaScalerConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering);
    ~AfaScalerConfig() override;

    bool isGen3() const { return m_gen3; }
    bool isMonochrome() const { return m_monochrome; }
    bool isTwoStage() const { return m_twoStage; }
    int32_t getOutputWidth() const { return m_outputWidth; }
    int32_t getOutputHeight() const { return m_outputHeight; }
    float getMaxCodeValue() const { return m_maxCodeValue; }
    uint32_t getClipStartFrameNumber() const { return m_clipStartFrameNumber; }

    // The input descriptor with the output size, the texture overrides of the parameters and the
    // flip and flop that the scaler applies cleared.
    MetaElementPtr makeOutputDescriptor() const;

    // The stage records; the renderer fills in the per-frame fields (pointers, pitches, frame
    // number). The second record is used only with two stages.
    AfaScaler_data& first() { return m_first; }
    AfaScaler_data& second() { return m_second; }
    const AfaScaler_data& first() const { return m_first; }
    const AfaScaler_data& second() const { return m_second; }

    const CudaConversionMatrix& getRgbToYcbcr() const { return m_rgbToYcbcr; }
    const CudaConversionMatrix& getYcbcrToRgb() const { return m_ycbcrToRgb; }

    // The banks per axis and stage, each texture luma, smooth luma, texture chroma, smooth chroma.
    const FilterBankSet& getHorizontalFirst() const { return m_horizontalFirst; }
    const FilterBankSet& getVerticalFirst() const { return m_verticalFirst; }
    const FilterBankSet& getHorizontalSecond() const { return m_horizontalSecond; }
    const FilterBankSet& getVerticalSecond() const { return m_verticalSecond; }

    // The cores the configuration was built with (generation 2 while not built for rendering; the
    // second core only for material other than third-generation).
    const CicManager& getMainCic() const { return m_mainCic; }
    const CicManager& getSecondCic() const { return m_secondCic; }

    // What the renderer does with the configuration per frame.

    // Hands a frame's parameters (exposure index, white balance) to the image cores.
    void updateFrameParameters(const QuorImageSdk::Metadata::IMetaElement& frameMetadata);

    // The eight bank stores of one stage: store 2k holds horizontal bank k and store 2k + 1
    // vertical bank k, in the bank order texture luma, smooth luma, texture chroma, smooth chroma.
    using StageBankStores = std::array<LutStore<float>, 8>;
    // Stages the banks of stage 0 (first) or 1 (second) into the stores, each as a table of 288
    // floats; a table that a failed frame left pending is dropped first.
    void storeFilterBanks(StageBankStores& stores, int stage,
                          QuorImageSdk::Platform::IMemoryAllocator* hostAllocator) const;

    // The renoise tables of a third-generation core, each staged only when it is new to this
    // configuration: the luma renoise levels (65536 floats) and the reciprocal noise sigmas
    // (3 x 65536 floats, entry 3i + c for channel c) when the change count of their core node has
    // moved, the renoise patch (1024 floats) once. True when a table was staged. An image-core
    // failure is thrown as ResultCodeUnknownError; the table is then tried again at the next call.
    bool uploadYcbcrRenoiseLut(LutStore<float>& store, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);
    bool uploadRenoisePatch(LutStore<float>& store, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);
    bool uploadScalerNoiseLuts(LutStore<float>& store, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);

private:
    void initImageCore();
    void computeStages();
    FilterBankSet fetchScalerFilters(const QuorImageSdk::Types::Rational& ratio, bool vertical, bool secondStage);
    FilterBankSet fetchAfaFilters(const QuorImageSdk::Types::Rational& ratio, bool vertical);
    FilterBankSet fetchLifaFilters(const QuorImageSdk::Types::Rational& ratio, bool vertical);
    FilterBankSet fetchDownScalerFilters(const QuorImageSdk::Types::Rational& ratio, bool secondStage);
    void fetchConversionMatrices();
    camera_image_core::Quor3SDKImageCore& renoiseCore() const;

    CicManager m_mainCic;
    CicManager m_secondCic;
    FilterBankSet m_horizontalFirst;
    FilterBankSet m_verticalFirst;
    FilterBankSet m_horizontalSecond;
    FilterBankSet m_verticalSecond;
    int32_t m_sensorId = 2;
    bool m_gen3 = false;
    bool m_monochrome = false;
    int32_t m_outputWidth = 0;
    int32_t m_outputHeight = 0;
    bool m_applyVFlip = false;
    bool m_applyHFlop = false;
    bool m_disableTexture = false;
    AfaScaler_data m_first;
    AfaScaler_data m_second;
    float m_maxCodeValue = 0.0f;
    uint32_t m_clipStartFrameNumber = 0;
    CudaConversionMatrix m_rgbToYcbcr{};
    CudaConversionMatrix m_ycbcrToRgb{};
    // The change counts of the core nodes behind the staged renoise tables, and the patches
    // staged; -1 until the first one.
    int32_t m_lumaRenoiseLutCounter = -1;
    int32_t m_renoisePatchCount = -1;
    int32_t m_noiseSigmaLutCounter = -1;
    bool m_twoStage = false;
};

} // namespace QuorImageSdkTransforms::Common::AfaScaler
