#pragma once

namespace QuorImageSdkTransforms::Cuda {

// Makes a CUDA device current for the calling thread for the guard's scope and restores the
// device that was current before, also during unwinding. The CUDA current device is a setting
// of each host thread, so guards on different threads do not disturb each other.
class CudaDeviceGuard {
public:
    // Throws std::runtime_error "Couldn't get cuda device: <error name>" when the current device
    // cannot be read and "Couldn't set cuda device: <error name>" when wanted cannot be selected.
    explicit CudaDeviceGuard(int wanted);
    // Selects the previous device again when the guard switched; a failure there is logged and
    // taken off the thread.
    ~CudaDeviceGuard();

    CudaDeviceGuard(const CudaDeviceGuard&) = delete;
    CudaDeviceGuard& operator=(const CudaDeviceGuard&) = delete;

private:
    // -1 when wanted was current already and nothing is to be restored.
    int m_previous = -1;
};

} // namespace QuorImageSdkTransforms::Cuda
