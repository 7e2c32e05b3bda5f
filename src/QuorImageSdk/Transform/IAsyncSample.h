#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Types/Rational.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Transform {

// One frame in flight between transforms: its position in the clip, a Rational that travels
// with it uninterpreted, its metadata, the block that holds its pixels and the future that
// completes when those pixels are ready. A sample never changes, so any number of threads may
// read it at once. The handle getters add one reference per call. The order of the virtual
// operations is fixed (slots 0 to 6).
class IAsyncSample : public IInterfaceObject {
public:
    // Slot 2: -1 stands for an invalid position.
    virtual int64_t getDisplayPosition() const = 0;
    // Slot 3.
    virtual Types::Rational getRational() const = 0;
    // Slot 4: never empty.
    virtual SharedPtr<Metadata::IMetaElement> getMetadata() const = 0;
    // Slot 5: never empty.
    virtual SharedPtr<Platform::IMemoryBlock> getBuffer() const = 0;
    // Slot 6: may be empty; the buffer's contents may be read once it has completed.
    virtual SharedPtr<Platform::ITaskFuture> getTaskFuture() const = 0;

protected:
    IAsyncSample() = default;
    IAsyncSample(const IAsyncSample&) = default;
    IAsyncSample& operator=(const IAsyncSample&) = default;
    ~IAsyncSample() = default;
};

} // namespace QuorImageSdk::Transform
