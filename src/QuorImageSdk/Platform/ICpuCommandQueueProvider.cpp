/*
 * Defines the identifier of the CPU command-queue interface and the cast, through interfaceCast,
 * from a generic queue to that interface.
 */
#include "QuorImageSdk/Platform/ICpuCommandQueueProvider.h"

namespace QuorImageSdk::Platform::Cpu {

const Types::UUID& ICpuCommandQueueProvider::interfaceId()
{
    static const Types::UUID id("353ffc1d-3e6b-4075-9462-b38db743cd1d");
    return id;
}

ICpuCommandQueueProvider* asCpuCommandQueueProvider(ICommandQueueProvider* queue)
{
    return interfaceCast<ICpuCommandQueueProvider>(queue);
}

} // namespace QuorImageSdk::Platform::Cpu
