#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionWindow.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"
#include "quorcore/cicQuorcore.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {

// A reconstruction filter of ratio 2/1: one row of taps per output phase, and the position of
// the first tap relative to the output sample.
struct QuorcoreFilterKernel {
    std::vector<std::vector<float>> rows;
    float firstFilteringPosition = 0.0f;
};

// The filters of one band, red, green, blue.
using QuorcoreBandKernels = std::array<QuorcoreFilterKernel, 3>;

// The taps of an HF prediction filter.
constexpr size_t kHfPredictionTaps = 5;
// HF prediction filters: red, green, blue high-pass, then red, green, blue low-pass.
using QuorcoreHfPredictionFilters = std::array<std::array<float, kHfPredictionTaps>, 6>;

// The hyperplane weights e^(-tightness t^2) end where they no longer make a difference to a float
// sum (2^-23); the weight table's radius is the first whole t whose weight is not above that,
// plus one.
inline constexpr float kHyperplaneWeightFloor = 1.1920929e-07f;
// The widest radius of the weight table: it is kept as a float, which holds every whole number
// only up to 2^24.
inline constexpr int32_t kMaxHyperplaneWeightRadius = 1 << 24;

// What the development of QUORCORE frames needs: the base image size, the picture window with
// its overscan and proxy scaling, and, when built for rendering, the reconstruction and HF
// prediction filters of the third-generation image core and (after updateDithering) its inverse
// dithering data.
//
// Construction checks that the base image is half the picture, then (with parameters) computes
// the window. Refused with ResultCodeInvalidState: an unknown proxy mode, a window the overrides leave empty or
// push outside the stored picture, an empty output, and an odd source start when the detail is
// reconstructed (the base image holds pixel pairs). Refused with ResultCodeInvalidValue: an overscan pad not
// smaller than the picture extent it mirrors; when built for rendering, a hyperplane tightness
// that is not finite and positive or so small that the weights would not reach their floor within
// kMaxHyperplaneWeightRadius. Every failure is thrown as a Result.
class QuorcoreReconstructionConfig final : public TransformConfigBase {
public:
    using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;

    // forRendering false computes the geometry only; true also reads the filters from the core,
    // which must be of the third generation (ResultCodeInvalidValue otherwise).
    QuorcoreReconstructionConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering);
    ~QuorcoreReconstructionConfig() override;

    // Reads the inverse dithering noise for the first frame's sigma and saturation and the line
    // offsets from the core, and turns dithering off for a proxy mode or missing dithering data
    // (never on again). Needs a configuration built for rendering (ResultCodeInvalidState otherwise).
    void updateDithering(float ditherSigma, float ditherSaturation);

    // The input descriptor as an RGB float picture of the output size.
    MetaElementPtr createOutputDescriptor() const;
    // The frame metadata of an output frame: the input's with the output pitch, without its
    // "internal" decoding values.
    MetaElementPtr createOutputFrameMetadata(const QuorImageSdk::Metadata::IMetaElement& frameMetadata,
                                             uint32_t outputPitch) const;

    const QuorcoreBandKernels& highPassKernels() const { return m_highPassKernels; }
    const QuorcoreBandKernels& lowPassKernels() const { return m_lowPassKernels; }
    float hyperplaneWeightRadius() const { return m_hyperplaneWeightRadius; }
    // The renderer sets the radius once it has built the weight table.
    void setHyperplaneWeightRadius(float radius) { m_hyperplaneWeightRadius = radius; }
    float hyperplaneTightness() const { return m_hyperplaneTightness; }
    const QuorcoreHfPredictionFilters& hfPredictionFilters() const { return m_hfPredictionFilters; }
    const std::string& proxyMode() const { return m_proxyMode; }
    bool ditheringEnabled() const { return m_ditheringEnabled; }
    uint32_t baseImageStoredWidth() const { return m_baseImageStoredWidth; }
    uint32_t baseImageStoredHeight() const { return m_baseImageStoredHeight; }
    int32_t windowWidth() const { return m_windowWidth; }
    int32_t windowHeight() const { return m_windowHeight; }
    int32_t horizontalOverscan() const { return m_horizontalOverscan; }
    int32_t verticalOverscan() const { return m_verticalOverscan; }
    int32_t displayXOffsetOverride() const { return m_displayXOffsetOverride; }
    int32_t displayYOffsetOverride() const { return m_displayYOffsetOverride; }
    const QuorcoreReconstructionWindow& window() const { return m_window; }
    const CicManager& cicManager() const { return m_cicManager; }
    const std::vector<camera_image_core::ColorPoint<int16_t>>& inverseDitheringNoise() const
    {
        return m_inverseDitheringNoise;
    }
    const std::vector<uint16_t>& ditheringLineOffsets() const { return m_ditheringLineOffsets; }
    const std::vector<uint16_t>& ditheringLineOffsetIndexLookup() const { return m_ditheringLineOffsetIndexLookup; }

private:
    void checkHalfSizeBase(const QuorImageSdk::Metadata::IMetaElement& descriptor);
    void computeWindow(const QuorImageSdk::Metadata::IMetaElement& descriptor,
                       const QuorImageSdk::Metadata::IMetaElement& parameters);
    void readFilters();

    QuorcoreBandKernels m_highPassKernels;
    QuorcoreBandKernels m_lowPassKernels;
    float m_hyperplaneWeightRadius = 0.0f;
    float m_hyperplaneTightness = 0.0f;
    QuorcoreHfPredictionFilters m_hfPredictionFilters{};
    std::string m_proxyMode;
    bool m_ditheringEnabled = true;
    uint32_t m_baseImageStoredWidth = 0;
    uint32_t m_baseImageStoredHeight = 0;
    int32_t m_windowWidth = 0;
    int32_t m_windowHeight = 0;
    int32_t m_horizontalOverscan = 0;
    int32_t m_verticalOverscan = 0;
    int32_t m_displayXOffsetOverride = 0;
    int32_t m_displayYOffsetOverride = 0;
    QuorcoreReconstructionWindow m_window;
    CicManager m_cicManager;
    std::vector<camera_image_core::ColorPoint<int16_t>> m_inverseDitheringNoise;
    std::vector<uint16_t> m_ditheringLineOffsets;
    std::vector<uint16_t> m_ditheringLineOffsetIndexLookup;
};

} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction
