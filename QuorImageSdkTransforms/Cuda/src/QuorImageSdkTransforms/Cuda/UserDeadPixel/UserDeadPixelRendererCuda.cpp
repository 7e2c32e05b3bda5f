/*
 * Corrects user-marked pixels of 16-bit frames in place on a CUDA stream. configure refuses null
 * parameters and otherwise defers to the base; onConfigure then discards any staged records.
 * updateFrame stages the configuration's records once, into a store bound to a device of the
 * frame's queue. renderSample takes the device copy and launches the kernel over the input block,
 * passing that block and its metadata on as the output. A configuration without records skips both
 * staging and the kernel.
 */
#include "QuorImageSdkTransforms/Cuda/UserDeadPixel/UserDeadPixelRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/UserDeadPixelKernel.h"

#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::UserDeadPixel {

using Common::UserDeadPixel::UserDeadPixelConfig;
using Common::UserDeadPixel::UserDeadPixelStruct;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

namespace {

// The records are uploaded as one flat table of uint16_t values, so each record counts as
// sizeof(record) / 2 elements; for example, an 8-byte record counts 4.
constexpr size_t kRecordElements = sizeof(UserDeadPixelStruct) / sizeof(uint16_t);

} // namespace

Result UserDeadPixelRendererCuda::configure(SharedPtr<IMetaElement> inputDescriptor, SharedPtr<IMetaElement> parameters)
{
    // Refused here, before the base configure is reached.
    if (!parameters) {
        return Result(QuorImageSdk::ResultCodeInvalidState,
                      "UserDeadPixelRendererCuda requires non-empty parameters for initialization.");
    }
    return CudaRendererBase::configure(std::move(inputDescriptor), std::move(parameters));
}

void UserDeadPixelRendererCuda::onConfigure(UserDeadPixelConfig&)
{
    // Records staged for an earlier configuration are not this one's.
    m_recordStore = Common::LutStore<uint16_t>();
}

bool UserDeadPixelRendererCuda::updateFrame(const MetaElementPtr&, Queue* queue, bool)
{
    prepareRecords(queue);
    // The records go up with the next render, also when the push that staged them was refused.
    return m_recordStore.hasPendingTable();
}

void UserDeadPixelRendererCuda::prepareRecords(QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    const UserDeadPixelConfig& records = config();
    // A store already bound to a device keeps its records until onConfigure replaces it, so
    // staging happens once per configuration.
    if (m_recordStore.getDevice() || records.size() == 0) {
        return;
    }
    // The device exists only with records to upload: it refuses a queue of another platform.
    auto device = std::make_shared<CudaBufferLutDevice>(*queue, 0);
    QuorImageSdk::Platform::IMemoryAllocator* hostAllocator = device->getHostAllocator();
    Common::LutStore<uint16_t> store;
    store.setUp(std::move(device));
    // The records are read as one contiguous run starting at record 0, which the size check above
    // guarantees exists; for example, 10 records of 4 elements stage 40 values.
    store.store(reinterpret_cast<const uint16_t*>(&records.at(0)), {records.size() * kRecordElements}, hostAllocator);
    m_recordStore = std::move(store);
}

void UserDeadPixelRendererCuda::renderSample(Sample input, Queue* queue, Allocator&, Allocator&, BlockPtr& outMemBlock,
                                             MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    const UserDeadPixelConfig& records = config();
    SharedPtr<IMetaElement> metadata = input->getMetadata();
    SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block = input->getBuffer();
    // Without records, neither the stream nor the record store is touched.
    if (records.size() != 0) {
        const cudaStream_t stream = requireCudaQueue(queue, traits()).getStream();
        const auto pitch = metadata->getRequiredPropertyAs<int32_t>(QuorImageSdk::Metadata::metaKeyPitch());
        const void* deviceRecords = m_recordStore.getDeviceData(*queue, keepAlive);
        launchUserDeadPixel(static_cast<uint16_t*>(block->data()), pitch, deviceRecords, records.size(), stream);
        // A failed launch is reported under this transform's kernel label.
        checkKernelLaunch(traits().kernelLabel);
    }
    outMemBlock = std::move(block);
    outputMetadata = std::move(metadata);
}

} // namespace QuorImageSdkTransforms::Cuda::UserDeadPixel
