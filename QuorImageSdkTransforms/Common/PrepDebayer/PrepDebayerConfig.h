#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <array>
#include <cstdint>
#include <string>

namespace QuorImageSdkTransforms::Common::PrepDebayer {

// What the PrepDebayer transform derives from a Bayer clip and its parameters: the image core of
// the clip, the maximum signal value that bounds the prepared samples, whether the green
// crosstalk correction applies, the white-balance gains of each frame, and the tables the
// renderer uploads (input LUT, output LUT, crosstalk curve and correction tables). Each table is
// stored once per configuration; a table builder that fails leaves it unstored, so the next call
// tries again. Failures are thrown as Result.
class PrepDebayerConfig final : public TransformConfigBase {
public:
    using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;

    // Builds the image core for the descriptor (the second-generation one for any clip whose
    // parameters ask for "Telu4"; a Gen3 clip takes no other transfer curve: ResultCodeInvalidState) and reads
    // the maximum signal value (ResultCodeInvalidState when it is 0). forRendering: the renderer's configuration,
    // which alone may enable the crosstalk correction.
    PrepDebayerConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering);

    uint32_t getMaxSignalValue() const { return m_maxSignalValue; }
    bool isXtcEnabled() const { return m_xtcEnabled; }
    bool isGen3() const { return m_gen3; }

    // The image core's gains: red, green (exactly 1, else ResultCodeInvalidValue), blue, and the black offset
    // 256.
    std::array<float, 4> getWhiteBalanceGains() const;

    // The frame's metadata as the output frame carries it: the very frame handle when there are
    // no parameters and the pitch is unchanged, else a clone with the output pitch and the
    // colour temperature and tint overrides of the parameters.
    MetaElementPtr prepareFrameMetadata(MetaElementPtr frame, uint32_t outputPitch) const;
    // Hands the output frame's exposure, ND filter and white balance to the image core.
    void updateImageCoreFrame(const QuorImageSdk::Metadata::IMetaElement& outputMetadata);

    // The descriptor with the maximum sample value of the output LUT's code domain.
    MetaElementPtr buildOutputDescriptor() const;

    // Whether a table this configuration needs has not been stored yet.
    bool hasUnstoredTables() const;

    void storeInputLut(LutStore<float>& store, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);
    void storeOutputLut(LutStore<short>& store, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);
    void storeXtcTables(LutStore<float>& curveStore, LutStore<short>& upperStore, LutStore<short>& lowerStore,
                        QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);

private:
    // The "outputLut" parameter when it is a text, else empty.
    std::string outputLutParameter() const;
    uint32_t maximumSignalValue(int node, uint32_t value) const;

    uint32_t m_maxSignalValue = 0;
    bool m_xtcEnabled = false;
    bool m_gen3 = false;
    CicManager m_cicManager;
    int32_t m_inputLutStoreCount = -1;
    int32_t m_outputLutStoreCount = -1;
    int32_t m_xtcStoreCount = -1;
};

} // namespace QuorImageSdkTransforms::Common::PrepDebayer
