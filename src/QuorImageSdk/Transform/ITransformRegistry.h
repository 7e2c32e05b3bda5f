#pragma once

#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdk/Types/UUID.h"

#include <cstddef>

namespace QuorImageSdk::Transform {

// The transforms that plug-in modules registered, and the creation of their factories.
// No base and no destroy: its owner keeps it. The order of the virtual operations is fixed
// (slots 0 to 3).
class ITransformRegistry {
public:
    // Slot 0.
    virtual size_t getTransformCount() const = 0;
    // Slot 1: the all-zero UUID for an index at or past the count.
    virtual Types::UUID getTransformId(size_t index) const = 0;
    // Slot 2.
    virtual bool isRegistered(const Types::UUID& transformId) const = 0;
    // Slot 3: a new factory of the transform; empty when the transform is not registered or no
    // factory could be made (memory was short, say). Throws nothing.
    virtual SharedPtr<ITransformFactory> createFactory(const Types::UUID& transformId) = 0;

protected:
    ITransformRegistry() = default;
    ITransformRegistry(const ITransformRegistry&) = default;
    ITransformRegistry& operator=(const ITransformRegistry&) = default;
    ~ITransformRegistry() = default;
};

} // namespace QuorImageSdk::Transform
