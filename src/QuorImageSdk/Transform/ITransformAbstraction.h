#pragma once

#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Transform {

// One configured transform: its type, a hash of its metadata and parameters, and the platforms
// on which it can create instances. Immutable. The order of the virtual operations is fixed
// (slots 0 to 14).
class ITransformAbstraction : public IInterfaceObject {
public:
    // Slot 2.
    virtual const Types::UUID& getTransformId() const = 0;
    // Slot 3.
    virtual uint64_t getHash() const = 0;
    // Slot 4: whether instances need frames in stream order.
    virtual bool isStreaming() const = 0;
    // Slots 5 to 8: the processing platforms.
    virtual uint64_t getProcessingPlatformCount() const = 0;
    virtual const Types::UUID& getProcessingPlatformId(uint64_t index) const = 0;
    virtual bool supportsProcessingPlatform(const Types::UUID& platform) const = 0;
    virtual bool supportsPlatforms(const Types::UUID& first, const Types::UUID& second) const = 0;
    // Slot 9.
    virtual int32_t getWeight() const = 0;
    // Slot 10: on success writes a new instance into instance.
    virtual Result createInstance(const Types::UUID& inputPlatform, const Types::UUID& processingPlatform,
                                  const Types::UUID& outputPlatform, uint64_t streamLength,
                                  SharedPtr<ITransformInstance>& instance) = 0;
    // Slot 11.
    virtual bool hasDecompressionPart() const = 0;
    // Slot 12.
    virtual Result createDecompressionInstance(const Types::UUID& platform,
                                               SharedPtr<ITransformInstance>& instance) = 0;
    // Slot 13.
    virtual uint64_t getInstanceHash() const = 0;
    // Slot 14: an instance whose input, processing and output platform is platform.
    virtual Result createSinglePlatformInstance(const Types::UUID& inputPlatform, const Types::UUID& platform,
                                                const Types::UUID& outputPlatform, uint64_t streamLength,
                                                SharedPtr<ITransformInstance>& instance) = 0;

protected:
    ITransformAbstraction() = default;
    ITransformAbstraction(const ITransformAbstraction&) = default;
    ITransformAbstraction& operator=(const ITransformAbstraction&) = default;
    ~ITransformAbstraction() = default;
};

} // namespace QuorImageSdk::Transform
