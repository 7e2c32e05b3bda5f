#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "QuorImageSdkTransforms/Common/Denoise/SarnKernelParams.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <cstdint>
#include <memory>

namespace QuorImageSdkTransforms::Common::Denoise {

// How frames are denoised: SARN-1 with a fixed noise model for pictures with a first-generation
// texture element, Sarn2 with the image core's settings for those with a second-generation one.
enum DenoiseMode : int {
    DenoiseModeNone = 0,
    DenoiseModeSarn1 = 1,
    DenoiseModeSarn2 = 2,
};

// Entries of the Sarn2 noise table and of its neighbour weight table.
inline constexpr size_t kSarn2NoiseLutSize = 8192;
inline constexpr size_t kSarn2WeightCount = 13;

// The image-core node whose settings Sarn2 uses.
inline constexpr unsigned kSarn2Node = 21;

// What the Denoise kernels need of a picture track descriptor and the "DenoiseParameters": the
// mode, the kernels' parameter records and the tables, staged into the renderer's stores. Built
// for validation by the factory and for rendering by the renderer, which alone gets an image
// core. Failures are thrown as Result.
class DenoiseConfig final : public TransformConfigBase {
public:
    // Validates the descriptor and parameters and chooses the mode; with forRendering a Sarn2
    // configuration builds its image core.
    DenoiseConfig(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                  QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters, bool forRendering);
    ~DenoiseConfig() override;

    DenoiseConfig(const DenoiseConfig&) = delete;
    DenoiseConfig& operator=(const DenoiseConfig&) = delete;

    int getMode() const { return m_mode; }

    // The renderer's stores the tables go to; they outlive the configuration.
    void setNoiseLutStore(LutStore<int16_t>* store) { m_noiseLutStore = store; }
    void setSarn2NoiseLutStore(LutStore<float>* store) { m_sarn2NoiseLutStore = store; }
    void setSarn2WeightStore(LutStore<int32_t>* store) { m_sarn2WeightStore = store; }

    const Sarn1KernelParams* getSarn1Params() const { return &m_sarn1Params; }
    const Sarn2KernelParams* getSarn2Params() const { return &m_sarn2Params; }

    // Before each frame's launch: SARN-1 stages its noise table once; Sarn2 hands the frame's
    // parameters to the image core and stages new tables whenever the core's denoiser settings
    // changed. Tables are staged in hostAllocator.
    void updateFrameLuts(const QuorImageSdk::Metadata::IMetaElement& frameMetadata,
                         QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);

    // The output capability: the input descriptor with its texture element marked temporally
    // processed (a first-generation one also tells the strength and mode).
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> buildOutputDescriptor() const;

private:
    void storeSarn1NoiseLut(QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);
    void fetchSarn2Parameters(QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);

    uint16_t m_blackOffset = 0;
    DenoiseMode m_mode = DenoiseModeNone;
    bool m_noiseLutReady = false;
    Sarn1KernelParams m_sarn1Params{};
    LutStore<int16_t>* m_noiseLutStore = nullptr;
    Sarn2KernelParams m_sarn2Params{};
    LutStore<float>* m_sarn2NoiseLutStore = nullptr;
    LutStore<int32_t>* m_sarn2WeightStore = nullptr;
    std::unique_ptr<CicManager> m_cicManager;
    int m_sarnNodeChangeCount = -1;
};

} // namespace QuorImageSdkTransforms::Common::Denoise
