#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuTypes.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::LuMaTaLu {

// What the LuMaTaLu transform derives from a debayered clip and its parameters: the output
// transfer curve (Telu3 on the first-generation image core, Telu4 on the second), the input LUT
// that takes the debayered codes back to linear light, the exposure index and white-balance
// overrides, and the tables and matrices the kernels read. The image-core tables follow the
// cores' node change counts: each update method re-reads and re-stages its table only when the
// count moved (formula tables once per configuration) and reports whether it stored. Failures
// are thrown as Result.
class LuMaTaLuConfig final : public TransformConfigBase {
public:
    using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;
    using Allocator = QuorImageSdk::Platform::IMemoryAllocator;

    // forRendering: the renderer's configuration, which needs "transferCurveOverride" and the
    // descriptor's "maxSampleValue".
    LuMaTaLuConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering);

    // The descriptors the factory offers: the configuration's own curve first, and for a non-Gen3
    // clip without an override the other curve second.
    std::vector<MetaElementPtr> buildOutputCapabilities() const;
    // A clone of the frame with the overrides set; ResultCodeInvalidValue when the frame's exposure index
    // differs from the descriptor's static one.
    MetaElementPtr prepareFrameMetadata(const MetaElementPtr& frame) const;
    // Hands the prepared frame's exposure index with the frame's own colour temperature and tint
    // to the image core.
    void updateImageCoreFrame(const QuorImageSdk::Metadata::IMetaElement& prepared,
                              const QuorImageSdk::Metadata::IMetaElement& frame);

    // Input LUT(s) into the red, green and blue stores (a single LUT goes to the first).
    bool updateInputLuts(std::array<LutStore<float>*, 3> stores, Allocator* hostAllocator);
    bool updateOutputLut(LutStore<float>& store, Allocator* hostAllocator);
    // Writes the desaturation on every call; the two tables and the luma correction when the
    // correction node changed.
    bool updateTbcc(float& tbccDesaturation, LutStore<float>& redTable, LutStore<float>& greenTable,
                    Allocator* hostAllocator);
    colormatrix getColorMatrix() const;
    colormatrix getTbccMatrix() const;

    bool isMonochrome() const { return m_monochrome; }
    bool usesColorMatrix() const { return m_isTelu3 && !m_monochrome; }
    bool usesTbccMatrix() const { return m_nonGen3Telu4 && !m_monochrome; }
    bool usesTbcc() const { return !m_isTelu3 && !m_monochrome; }

    float getBlackOffset() const { return m_blackOffset; }
    const lumacorr& getLumaCorrection() const { return m_lumaCorrection; }
    uint32_t getInputLutLimit() const { return m_inputLutLimit; }
    uint32_t getMaxSignalValue() const { return m_maxSignalValue; }
    uint32_t getOutputLutLimit() const { return m_outputLutLimit; }
    bool isTelu3() const { return m_isTelu3; }
    bool isTelu4() const { return m_isTelu4; }
    const std::string& getInputLut() const { return m_inputLut; }
    const CicManager& getCicManager() const { return m_cicManager; }

private:
    void readExposureIndex(const QuorImageSdk::Metadata::IMetaElement& descriptor);
    void chooseInputLut(const QuorImageSdk::Metadata::IMetaElement& descriptor, bool gen3);
    // Applies the white-balance overrides to the second-generation core.
    void applyWhiteBalanceOverrides();
    bool storeSingleInputLut(LutStore<float>& store, Allocator* hostAllocator);
    bool storeInverseDliLuts(std::array<LutStore<float>*, 3> stores, Allocator* hostAllocator);
    uint32_t maximumSignalValue(int node, uint32_t value) const;
    // The maximum signal value after the TBCC node, the highest output LUT position the colour
    // kernels read; for colour frames ResultCodeInvalidState naming the descriptor's "maxSampleValue" and model
    // when it is not above the black offset or past the output LUT.
    uint32_t checkedOutputLutLimit() const;

    float m_blackOffset = 256.0f;
    lumacorr m_lumaCorrection{{0.0f, 0.0f, 0.0f, 1.0f}};
    uint32_t m_inputLutLimit = UINT32_MAX;
    uint32_t m_maxSampleValue = 0;
    uint32_t m_maxSignalValue = UINT32_MAX;
    uint32_t m_outputLutLimit = UINT32_MAX;
    bool m_monochrome = false;
    bool m_isTelu3 = false;
    bool m_nonGen3Telu4 = false;
    bool m_transferCurveOverridden = false;
    bool m_isTelu4 = false;
    std::string m_inputLut;
    std::optional<uint32_t> m_exposureIndex;
    std::optional<uint32_t> m_exposureIndexOverride;
    std::optional<uint32_t> m_cctOverride;
    std::optional<float> m_tintOverride;
    CicManager m_cicManager;
    int m_inputLutChangeCount = -1;
    int m_outputLutChangeCount = -1;
    int m_tbccChangeCount = -1;
};

} // namespace QuorImageSdkTransforms::Common::LuMaTaLu
