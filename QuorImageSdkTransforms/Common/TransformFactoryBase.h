#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common {

// The factory every transform derives from: it keeps the descriptor, the parameters in force,
// the single output capability and the status, and validates by building the transform's
// configuration. Every operation returns what its body throws as a Result. A validation that
// throws ResultCodeInvalidState becomes the status (the factory is then not valid) and the operation succeeds;
// any other code is returned and the status and output capability stay as they were.
//
// A transform supplies its row of the transform table and describeOutput; the other hooks have
// the common behaviour and are overridden where a transform departs from it.
class TransformFactoryBase : public QuorImageSdk::Transform::ITransformFactory {
public:
    using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;

    TransformFactoryBase(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder,
                         const TransformTraits& traits);

    TransformFactoryBase(const TransformFactoryBase&) = delete;
    TransformFactoryBase& operator=(const TransformFactoryBase&) = delete;

    void destroy() override;
    QuorImageSdk::Metadata::IMetaElement* getMetadata() const override;
    QuorImageSdk::Result getMetadataConstraints(MetaElementPtr& constraints) override;
    QuorImageSdk::Result setMetadata(const MetaElementPtr& metadata) override;
    QuorImageSdk::Metadata::IMetaElement* getParameters() const override;
    QuorImageSdk::Result getParameterConstraints(MetaElementPtr& constraints) override;
    QuorImageSdk::Result setParameters(const MetaElementPtr& parameters) override;
    QuorImageSdk::Result getStatus() const override;
    bool isValid() const override;
    QuorImageSdk::Result getOutputCapability(uint64_t index, MetaElementPtr& capability) override;
    QuorImageSdk::Result
    createTransform(QuorImageSdk::Metadata::IMetaElement* capability,
                    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformAbstraction>& transform) override;
    QuorImageSdk::Result
    createTransformSequence(QuorImageSdk::Metadata::IMetaElement* capability,
                            QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>& sequence) override;

protected:
    virtual ~TransformFactoryBase();

    // Builds the transform's configuration from the two elements (for validation only) and returns
    // the output descriptor it gives. Failures are thrown as Result.
    virtual MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) = 0;

    // Checks of the descriptor that run before every validation (an overscan fit, the pixel
    // formats a transform takes). Throws Result. None by default.
    virtual void preCheck(const QuorImageSdk::Metadata::IMetaElement& metadata);

    // The parameters in force after setParameters with a non-null element: by default a clone of
    // the defaults with the given element merged in and then adjusted (factories without
    // defaults keep the given element). Throws Result.
    virtual MetaElementPtr effectiveParameters(const MetaElementPtr& given);
    // Changes a freshly merged parameter element before it is stored. Nothing by default.
    virtual void adjustParameters(QuorImageSdk::Metadata::IMetaElement& merged);

    // Whether both elements needed for a validation are there; factories whose row names a
    // missing-elements status report it (ResultCodeInvalidValue, no output) and skip the validation.
    virtual bool readyToValidate();

    // Whether capability selects this factory's output: by default its hash equals the output
    // descriptor's. Called only with a capability and an output descriptor.
    virtual bool selectsOutput(const QuorImageSdk::Metadata::IMetaElement& capability);
    // The weight and parameters of the abstraction created for a selected capability.
    virtual int32_t weightFor(const QuorImageSdk::Metadata::IMetaElement& capability);
    virtual MetaElementPtr parametersFor(const QuorImageSdk::Metadata::IMetaElement& capability);

    // Runs the validation rule with the stored elements; for use inside the operations.
    void validate();
    // Stores a validation outcome: a descriptor and success, or no descriptor and a status.
    void setValid(MetaElementPtr outputDescriptor);
    void setInvalid(QuorImageSdk::Result status);

    const TransformTraits& traits() const noexcept { return m_traits; }
    const MetaElementPtr& metadata() const noexcept { return m_metadata; }
    const MetaElementPtr& parameters() const noexcept { return m_parameters; }
    const MetaElementPtr& defaultParameters() const noexcept { return m_defaultParameters; }
    const MetaElementPtr& outputDescriptor() const noexcept { return m_outputDescriptor; }
    void storeMetadata(MetaElementPtr metadata) { m_metadata = std::move(metadata); }
    void storeParameters(MetaElementPtr parameters) { m_parameters = std::move(parameters); }
    void releaseOutputDescriptor() { m_outputDescriptor = {}; }

private:
    const TransformTraits& m_traits;
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> m_builder;
    MetaElementPtr m_defaultParameters;
    MetaElementPtr m_metadata;
    MetaElementPtr m_parameters;
    MetaElementPtr m_outputDescriptor;
    QuorImageSdk::Result m_status;
};

} // namespace QuorImageSdkTransforms::Common
