#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Transform {

// Creates the runnable instances of transforms on the processing platforms it serves.
// The order of the virtual operations is fixed (slots 0 to 5).
class ITransformInstanceBuilder : public IInterfaceObject {
public:
    // Slot 2: a new instance of the transform on the platform; failures are thrown as Result.
    virtual SharedPtr<ITransformInstance> createInstance(const Types::UUID& transformId, const Types::UUID& platformId,
                                                         SharedPtr<Metadata::IMetaElement> inputMetadata,
                                                         SharedPtr<Metadata::IMetaElement> parameters,
                                                         uint64_t streamLength, bool streaming, uint64_t hash) = 0;
    // Slot 3.
    virtual bool supportsPlatform(const Types::UUID& transformId, const Types::UUID& platformId) const = 0;
    // Slot 4.
    virtual uint64_t getPlatformCount(const Types::UUID& transformId) const = 0;
    // Slot 5.
    virtual const Types::UUID& getPlatformId(const Types::UUID& transformId, uint64_t index) const = 0;

protected:
    ITransformInstanceBuilder() = default;
    ITransformInstanceBuilder(const ITransformInstanceBuilder&) = default;
    ITransformInstanceBuilder& operator=(const ITransformInstanceBuilder&) = default;
    ~ITransformInstanceBuilder() = default;
};

} // namespace QuorImageSdk::Transform
