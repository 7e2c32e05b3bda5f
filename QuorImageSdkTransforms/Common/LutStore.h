#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/ILutDevice.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Common {

// One look-up table of a renderer on its way to the GPU. The store is bound once to a LUT
// device; each stored table is copied into a fresh pinned-host block and stays pending until
// the next getDeviceData uploads it on that frame's queue. Every frame's keep-alive list gets
// the device block, and the frame that uploads also gets the host block, so both live until
// the frames that use them are done. Failures are thrown as Result. Not thread-safe: a store
// is used by its renderer only.
template <typename T>
class LutStore {
public:
    using KeepAlive = std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>;

    // Binds the store; an empty device unbinds it. Throws ResultCodeUnknownError "LutStore already set up."
    // when a device is bound and newDevice is not empty (the bound one stays).
    void setUp(std::shared_ptr<ILutDevice>&& newDevice)
    {
        if (m_device && newDevice) {
            throw QuorImageSdk::Result(QuorImageSdk::ResultCodeUnknownError, "LutStore already set up.");
        }
        m_device = std::move(newDevice);
    }

    // Copies the product of dims elements of source (one for no dims) into a new block of
    // hostAllocator and keeps it pending; takes dims, leaving the caller's vector empty. Throws
    // ResultCodeUnknownError "No one got last data" while a table is pending,
    // ResultCodeInvalidArgument for dims whose bytes do not fit in 64 bits and the allocator's
    // failure; the store is then unchanged.
    void store(const T* source, std::vector<size_t>&& dims, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
    {
        if (m_pendingHostBlock) {
            throw QuorImageSdk::Result(QuorImageSdk::ResultCodeUnknownError, "No one got last data");
        }
        const uint64_t bytes = sizeof(T) * elementCount(dims);
        QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
        QuorImageSdk::throwIfFailed(hostAllocator->allocate(bytes, block));
        if (bytes != 0) {
            std::memcpy(block->data(), source, bytes);
        }
        m_pendingHostBlock = std::move(block);
        m_dims = std::exchange(dims, {});
    }

    // As above with the table's values; no dims stand for {table.size()}. Throws ResultCodeInvalidArgument when
    // the table holds fewer elements than its dims.
    void store(const std::vector<T>& table, std::vector<size_t>&& dims,
               QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
    {
        if (dims.empty()) {
            dims.push_back(table.size());
        }
        const uint64_t count = elementCount(dims);
        if (table.size() < count) {
            throw invalidArgument("The table is shorter than its dims: " + std::to_string(table.size()) + " < " +
                                  std::to_string(count));
        }
        store(table.data(), std::move(dims), hostAllocator);
    }

    // Stores the rows one after another as a table of dims {row length, row count}. Throws
    // ResultCodeInvalidArgument for no rows or rows of unequal length.
    void storeRows(const std::vector<std::vector<float>>& rows,
                   QuorImageSdk::Platform::IMemoryAllocator* hostAllocator) requires std::is_same_v<T, float>
    {
        if (rows.empty()) {
            throw invalidArgument("No rows to store");
        }
        std::vector<float> table;
        table.reserve(rows.size() * rows.front().size());
        for (const std::vector<float>& row : rows) {
            if (row.size() != rows.front().size()) {
                throw invalidArgument("Rows of unequal length: " + std::to_string(row.size()) +
                                      " != " + std::to_string(rows.front().size()));
            }
            table.insert(table.end(), row.begin(), row.end());
        }
        store(table.data(), {rows.front().size(), rows.size()}, hostAllocator);
    }

    // Uploads the pending table on queue (its host block then goes to keepAlive), appends the
    // device block to keepAlive and returns that block's data(): the table's device pointer for a
    // buffer device, the address of its TextureHandles for a texture device. Throws the failure
    // of the upload (the table stays pending, so the next call tries again) and ResultCodeInvalidState when
    // the store is unbound or no table was ever stored.
    void* getDeviceData(QuorImageSdk::Platform::ICommandQueueProvider& queue, KeepAlive& keepAlive)
    {
        if (!m_device) {
            throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidState, "LutStore is not set up.");
        }
        if (m_pendingHostBlock) {
            QuorImageSdk::throwIfFailed(m_device->upload(queue, m_pendingHostBlock, m_deviceBlock, m_dims, keepAlive));
            keepAlive.push_back(std::move(m_pendingHostBlock));
        }
        if (!m_deviceBlock) {
            throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidState, "LutStore holds no data.");
        }
        keepAlive.push_back(m_deviceBlock);
        return m_deviceBlock->data();
    }

    // The dims of the last stored table, innermost first.
    const std::vector<size_t>& getDims() const noexcept { return m_dims; }

    // Whether a stored table still waits for its upload.
    bool hasPendingTable() const noexcept { return static_cast<bool>(m_pendingHostBlock); }
    // The bound device; empty while unbound.
    const std::shared_ptr<ILutDevice>& getDevice() const noexcept { return m_device; }

private:
    static QuorImageSdk::Result invalidArgument(const std::string& message)
    {
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidArgument, message.c_str());
    }

    static uint64_t elementCount(const std::vector<size_t>& dims)
    {
        uint64_t count = 1;
        for (const size_t dim : dims) {
            if (__builtin_mul_overflow(count, dim, &count) || count > UINT64_MAX / sizeof(T)) {
                throw invalidArgument("LUT dims are too large");
            }
        }
        return count;
    }

    std::shared_ptr<ILutDevice> m_device;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> m_pendingHostBlock;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> m_deviceBlock;
    std::vector<size_t> m_dims;
};

// How renderers stage a table: store's arguments after the store. A frame that fails between a
// table's store and its upload leaves that table pending, and the store would then refuse every
// later table. The pending table is of no use once a newer one is staged, so the store starts
// afresh on the same device before storing.
template <typename T, typename... StoreArgs>
void stageTable(LutStore<T>& store, StoreArgs&&... storeArgs)
{
    if (store.hasPendingTable()) {
        std::shared_ptr<ILutDevice> device = store.getDevice();
        store = LutStore<T>();
        store.setUp(std::move(device));
    }
    store.store(std::forward<StoreArgs>(storeArgs)...);
}

} // namespace QuorImageSdkTransforms::Common
