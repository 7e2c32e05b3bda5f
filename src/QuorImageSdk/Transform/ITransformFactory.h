#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Transform {

// Turns metadata and parameters into transform abstractions of one transform type.
// The order of the virtual operations is fixed (slots 0 to 12).
class ITransformFactory : public IInterfaceObject {
public:
    // Slot 2: the metadata last accepted, still owned by the factory; null before.
    virtual Metadata::IMetaElement* getMetadata() const = 0;
    // Slot 3.
    virtual Result getMetadataConstraints(SharedPtr<Metadata::IMetaElement>& constraints) = 0;
    // Slot 4.
    virtual Result setMetadata(const SharedPtr<Metadata::IMetaElement>& metadata) = 0;
    // Slot 5: the parameters in force, still owned by the factory.
    virtual Metadata::IMetaElement* getParameters() const = 0;
    // Slot 6.
    virtual Result getParameterConstraints(SharedPtr<Metadata::IMetaElement>& constraints) = 0;
    // Slot 7.
    virtual Result setParameters(const SharedPtr<Metadata::IMetaElement>& parameters) = 0;
    // Slot 8: why the factory cannot create a transform yet, or success.
    virtual Result getStatus() const = 0;
    // Slot 9: whether an output capability exists.
    virtual bool isValid() const = 0;
    // Slot 10.
    virtual Result getOutputCapability(uint64_t index, SharedPtr<Metadata::IMetaElement>& capability) = 0;
    // Slot 11: on success writes a new abstraction for the chosen output capability.
    virtual Result createTransform(Metadata::IMetaElement* capability, SharedPtr<ITransformAbstraction>& transform) = 0;
    // Slot 12.
    virtual Result createTransformSequence(Metadata::IMetaElement* capability,
                                           SharedPtr<IInterfaceObject>& sequence) = 0;

protected:
    ITransformFactory() = default;
    ITransformFactory(const ITransformFactory&) = default;
    ITransformFactory& operator=(const ITransformFactory&) = default;
    ~ITransformFactory() = default;
};

// What a plug-in module registers per transform to create its factories: takes the builder
// through which the factory's abstractions create their instances and returns a new factory
// (ownership passes to the caller), or null when none can be made (memory was short, say). No
// exception may leave it: it is called across the plug-in interface.
using TransformFactoryCreator = ITransformFactory* (*)(SharedPtr<ITransformInstanceBuilder> builder);

} // namespace QuorImageSdk::Transform
