#include "QuorImageSdkTransforms/Cuda/CudaTaskFuture.h"

#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"
#include "QuorImageSdkTransforms/Cuda/CudaDeviceGuard.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::Platform::TaskStatus;

namespace {

// A failed event call, reported as a Result. CUDA also keeps the error as the thread's last
// error; it is taken off the thread, so that a later launch check does not report it again.
Result eventFailure(const char* text, cudaError_t error)
{
    cudaGetLastError();
    return Result(QuorImageSdk::ResultCodeUnknownError, withCudaError(text, error).c_str());
}

} // namespace

CudaTaskFuture::CudaTaskFuture(int deviceIndex)
{
    cudaError_t created = cudaSuccess;
    {
        const CudaDeviceGuard guard(deviceIndex);
        created = cudaEventCreateWithFlags(&m_event, cudaEventBlockingSync | cudaEventDisableTiming);
    }
    if (created != cudaSuccess) {
        m_event = nullptr;
        throw eventFailure("Error creating cuda event: ", created);
    }
}

CudaTaskFuture::~CudaTaskFuture()
{
    if (m_event) {
        checkCleanUpCall(cudaEventDestroy(m_event), "Error destroying cuda event: ");
    }
}

Result CudaTaskFuture::record(ICudaCommandQueueProvider& queue)
{
    const cudaError_t recorded = cudaEventRecord(m_event, queue.getStream());
    if (recorded != cudaSuccess) {
        return eventFailure("Error recording cuda event: ", recorded);
    }
    return Result::success();
}

void CudaTaskFuture::destroy()
{
    delete this;
}

const QuorImageSdk::Types::UUID& CudaTaskFuture::getInterfaceId() const
{
    return interfaceId();
}

TaskStatus CudaTaskFuture::getStatus() const
{
    const cudaError_t state = cudaEventQuery(m_event);
    if (state == cudaSuccess) {
        return TaskStatus::Done;
    }
    if (state == cudaErrorNotReady) {
        return TaskStatus::Queued;
    }
    // The status is the whole report: the error is taken off the thread.
    cudaGetLastError();
    return TaskStatus::Failed;
}

Result CudaTaskFuture::getResult() const
{
    return QuorImageSdk::guardInterfaceCall([&] {
        const cudaError_t state = cudaEventQuery(m_event);
        if (state == cudaSuccess || state == cudaErrorNotReady) {
            return Result::success();
        }
        return Result(QuorImageSdk::ResultCodeUnknownError, withCudaError("Cuda Error: ", cudaGetLastError()).c_str());
    });
}

TaskStatus CudaTaskFuture::wait()
{
    if (cudaEventSynchronize(m_event) != cudaSuccess) {
        // The status is the whole report: the error is taken off the thread.
        cudaGetLastError();
        return TaskStatus::Failed;
    }
    return TaskStatus::Done;
}

cudaEvent_t CudaTaskFuture::getEvent() const
{
    return m_event;
}

} // namespace QuorImageSdkTransforms::Cuda
