#pragma once

#include "QuorImageSdk/Platform/IComputeDeviceManager.h"

namespace QuorImageSdkTransforms::Cuda {

// The one compute platform CUDA, whose devices are those the CUDA runtime counted when the
// manager was made. It holds no CUDA resource; the devices it creates do not refer to it.
// Platform checks come before index checks.
class CudaComputeDeviceManager final : public QuorImageSdk::Platform::IComputeDeviceManager {
public:
    // Throws std::runtime_error "CudaComputeDeviceManager: cuda error: <error name>" when the
    // devices cannot be counted.
    CudaComputeDeviceManager();

    CudaComputeDeviceManager(const CudaComputeDeviceManager&) = delete;
    CudaComputeDeviceManager& operator=(const CudaComputeDeviceManager&) = delete;
    ~CudaComputeDeviceManager() = default;

    void destroy() override;
    size_t getPlatformCount() const override;
    const QuorImageSdk::Types::UUID& getPlatformId(size_t index) const override;
    bool supportsPlatform(const QuorImageSdk::Types::UUID& platform) const override;
    size_t getDeviceCount(const QuorImageSdk::Types::UUID& platform) const override;
    // ResultCodeInvalidValue "Platform not supported, only Cuda" or "Invalid deviceIndex".
    QuorImageSdk::Result createDevice(const QuorImageSdk::Types::UUID& platform, size_t index,
                                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice>& device) override;
    // Always ResultCodeOperationNotSupported.
    QuorImageSdk::Result
    createDeviceFromExternalContext(const QuorImageSdk::Types::UUID& platform, void* context, size_t further,
                                    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice>& device) override;
    // ResultCodeInvalidValue as createDevice; ResultCodeUnknownError "unknown error occurred"
    // (after an error line in the log) when the device cannot be queried. The name is cut to 15
    // characters, the clock given in MHz.
    QuorImageSdk::Result getDeviceInfo(const QuorImageSdk::Types::UUID& platform, size_t index,
                                       QuorImageSdk::Platform::DeviceInfo& info) override;

private:
    // A ResultCodeInvalidValue for a platform other than CUDA or an index past the devices, else success.
    QuorImageSdk::Result checkDevice(const QuorImageSdk::Types::UUID& platform, size_t index) const;

    int m_deviceCount = 0;
};

} // namespace QuorImageSdkTransforms::Cuda
