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
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuorImageSdkTransforms::Common::AfaScaler {

// What the AfaScaler needs to resample a developed frame (one or three float channels) to its
// output size: the output geometry and orientation and, when built for rendering, its stages with
// their kernel records and filter banks from the image core, and the RGB/YCbCr matrices.
//
// A ratio of display to output size up to 2.0 on both axes is done in one stage. Above, the work
// is a cascade of stages, none of which shrinks an axis by more than 2, so that every shrink
// low-passes the whole picture: an axis of ratio r, 2^(k-1) < r <= 2^k, takes k stages, the first
// of r/2^(k-1) and the rest of 2. An axis that needs fewer stages than the other is done in its
// first ones and kept (1/1) after them; an axis that grows is kept before the last stage and
// grown in it, so that no intermediate image is larger than the input. Each axis is shaped once
// by the banks a single stage would give it, those of the core's main scaler (for
// third-generation material the adaptive texture and smooth banks, for other material the first
// core's down-scaler): in the first stage, or in the last for an axis that grows. Its other stages
// take the banks of the second-stage scaler (the linear second-stage bank, or the second core's
// down-scaler with sharpening 0), which keep an axis of 1/1 unchanged. Each scaler is given a
// stage's reduced ratio of input to output samples, or, when a term exceeds what the core's
// parameters take (8000 or 8192), the nearest ratio whose terms they take (fitScalerTerms): every
// output size is reached, and the kernels scale by the exact ratio. Every failure is thrown as a
// Result; a display window that does not start inside the stored picture, or ends past the
// kernels' mirror of it, and crop offsets that move the renoise origin out of 32 bits are refused
// with ResultCodeInvalidState.
class AfaScalerConfig final : public TransformConfigBase {
public:
    using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;

    // forRendering false reads and checks the descriptor and parameters only; true also builds the
    // image cores and computes the stages, banks and matrices.
    AfaScalerConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering);
    ~AfaScalerConfig() override;

    bool isGen3() const { return m_gen3; }
    bool isMonochrome() const { return m_monochrome; }
    // The stages a frame passes through (1 until built for rendering).
    size_t getStageCount() const { return m_stageCount; }
    int32_t getOutputWidth() const { return m_outputWidth; }
    int32_t getOutputHeight() const { return m_outputHeight; }
    float getMaxCodeValue() const { return m_maxCodeValue; }
    uint32_t getClipStartFrameNumber() const { return m_clipStartFrameNumber; }

    // The input descriptor with the output size, the texture overrides of the parameters and the
    // flip and flop that the scaler applies cleared.
    MetaElementPtr makeOutputDescriptor() const;

    // The stage records, at least two, of which the first getStageCount() are run; the renderer
    // fills in the per-frame fields (pointers, pitches, frame number) of its copies. With one stage
    // the second record keeps its initial values.
    const AfaScaler_data& stage(size_t index) const { return m_stages.at(index); }
    const AfaScaler_data& first() const { return m_stages[0]; }
    const AfaScaler_data& second() const { return m_stages[1]; }

    const CudaConversionMatrix& getRgbToYcbcr() const { return m_rgbToYcbcr; }
    const CudaConversionMatrix& getYcbcrToRgb() const { return m_ycbcrToRgb; }

    // The banks per axis and stage, each texture luma, smooth luma, texture chroma, smooth chroma
    // (empty for a stage that is not run).
    const FilterBankSet& getHorizontalBanks(size_t stage) const { return m_horizontalBanks.at(stage); }
    const FilterBankSet& getVerticalBanks(size_t stage) const { return m_verticalBanks.at(stage); }
    const FilterBankSet& getHorizontalFirst() const { return m_horizontalBanks[0]; }
    const FilterBankSet& getVerticalFirst() const { return m_verticalBanks[0]; }
    const FilterBankSet& getHorizontalSecond() const { return m_horizontalBanks[1]; }
    const FilterBankSet& getVerticalSecond() const { return m_verticalBanks[1]; }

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
    // Stages the banks of a stage (0 is the first) into the stores, each as a table of 288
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
    // The banks of one axis in a stage, from the ratios of that axis in every stage.
    FilterBankSet stageFilters(const std::vector<QuorImageSdk::Types::Rational>& ratios, size_t stage, bool vertical);
    FilterBankSet fetchScalerFilters(const QuorImageSdk::Types::Rational& ratio, bool vertical, bool secondStage);
    FilterBankSet fetchAfaFilters(const QuorImageSdk::Types::Rational& ratio, bool vertical);
    FilterBankSet fetchLifaFilters(const QuorImageSdk::Types::Rational& ratio, bool vertical);
    FilterBankSet fetchDownScalerFilters(const QuorImageSdk::Types::Rational& ratio, bool secondStage);
    void fetchConversionMatrices();
    camera_image_core::Quor3SDKImageCore& renoiseCore() const;

    CicManager m_mainCic;
    CicManager m_secondCic;
    std::vector<FilterBankSet> m_horizontalBanks = std::vector<FilterBankSet>(2);
    std::vector<FilterBankSet> m_verticalBanks = std::vector<FilterBankSet>(2);
    int32_t m_sensorId = 2;
    bool m_gen3 = false;
    bool m_monochrome = false;
    int32_t m_outputWidth = 0;
    int32_t m_outputHeight = 0;
    bool m_applyVFlip = false;
    bool m_applyHFlop = false;
    bool m_disableTexture = false;
    std::vector<AfaScaler_data> m_stages;
    float m_maxCodeValue = 0.0f;
    uint32_t m_clipStartFrameNumber = 0;
    CudaConversionMatrix m_rgbToYcbcr{};
    CudaConversionMatrix m_ycbcrToRgb{};
    // The change counts of the core nodes behind the staged renoise tables, and the patches
    // staged; -1 until the first one.
    int32_t m_lumaRenoiseLutCounter = -1;
    int32_t m_renoisePatchCount = -1;
    int32_t m_noiseSigmaLutCounter = -1;
    size_t m_stageCount = 1;
};

} // namespace QuorImageSdkTransforms::Common::AfaScaler
