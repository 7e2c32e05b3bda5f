/*
 * setMetadata and setParameters store their element and run validate. validate asks the derived
 * describeOutput for the output descriptor and records either that descriptor with success, or an
 * InvalidState failure as the status. getOutputCapability hands out that single descriptor.
 * createTransform turns a capability matching it into a TransformAbstraction carrying the current
 * descriptor, parameters, weight and builder. Each public operation runs inside
 * guardInterfaceCall, so a thrown Result is returned.
 */
#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/Types/UUID.h"
#include "QuorImageSdkTransforms/Common/TransformAbstraction.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// m_parameters is initialized from m_defaultParameters, which relies on the defaults being
// declared first. The status starts as InvalidValue with no output descriptor, so isValid is false
// until a validation succeeds. traits is held by reference and must outlive the factory.
TransformFactoryBase::TransformFactoryBase(SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder,
                                           const TransformTraits& traits)
    : m_traits(traits)
    , m_builder(std::move(builder))
    , m_defaultParameters(makeDefaultParameters(traits))
    , m_parameters(m_defaultParameters)
    , m_status(QuorImageSdk::ResultCodeInvalidValue, traits.initialStatus)
{
}

TransformFactoryBase::~TransformFactoryBase() = default;

void TransformFactoryBase::destroy()
{
    delete this;
}

IMetaElement* TransformFactoryBase::getMetadata() const
{
    return m_metadata.get();
}

Result TransformFactoryBase::getMetadataConstraints(MetaElementPtr&)
{
    return QuorImageSdk::guardInterfaceCall([]() -> Result {
        throw Result(QuorImageSdk::ResultCodeNotImplemented, "Metadata constraints are not implemented.");
    });
}

Result TransformFactoryBase::setMetadata(const MetaElementPtr& metadata)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        if (!metadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, m_traits.emptyDescriptorMessage);
        }
        // The descriptor is stored before validating. If validation fails with a code other than
        // InvalidState, the call fails but the new descriptor stays, alongside the previous status
        // and output.
        m_metadata = metadata;
        validate();
    });
}

IMetaElement* TransformFactoryBase::getParameters() const
{
    return m_parameters.get();
}

Result TransformFactoryBase::getParameterConstraints(MetaElementPtr&)
{
    return QuorImageSdk::guardInterfaceCall([]() -> Result {
        throw Result(QuorImageSdk::ResultCodeNotImplemented, "Parameters constraints are not implemented.");
    });
}

Result TransformFactoryBase::setParameters(const MetaElementPtr& parameters)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // A null element restores the defaults. A non-null one goes through effectiveParameters,
        // and if that throws nothing is assigned. Without a descriptor there is nothing to
        // validate yet.
        m_parameters = parameters ? effectiveParameters(parameters) : m_defaultParameters;
        if (m_metadata) {
            validate();
        }
    });
}

Result TransformFactoryBase::getStatus() const
{
    // The copy of a failed status takes memory.
    return QuorImageSdk::guardInterfaceCall([&] { return m_status; });
}

bool TransformFactoryBase::isValid() const
{
    return static_cast<bool>(m_outputDescriptor);
}

Result TransformFactoryBase::getOutputCapability(uint64_t index, MetaElementPtr& capability)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // Only index 0 exists, and only while an output descriptor does. Any other case gives
        // IndexOutOfBounds.
        if (index != 0 || !m_outputDescriptor) {
            throw Result(QuorImageSdk::ResultCodeIndexOutOfBounds,
                         outputCapabilityIndexMessage(m_traits, index).c_str());
        }
        capability = m_outputDescriptor;
    });
}

Result TransformFactoryBase::createTransform(IMetaElement* capability,
                                             SharedPtr<QuorImageSdk::Transform::ITransformAbstraction>& transform)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // Without an output there is nothing a capability could select.
        if (!capability || !m_outputDescriptor || !selectsOutput(*capability)) {
            throw Result(QuorImageSdk::ResultCodeInvalidArgument, m_traits.selectionMessage);
        }
        const int32_t weight = weightFor(*capability);
        MetaElementPtr parameters = parametersFor(*capability);
        // These are copies, so the moves below leave the factory's own descriptor and builder in
        // place.
        MetaElementPtr metadata = m_metadata;
        SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder = m_builder;
        transform = SharedPtr<QuorImageSdk::Transform::ITransformAbstraction>(new TransformAbstraction(
            std::move(metadata), std::move(parameters), QuorImageSdk::Types::UUID(m_traits.transformId()),
            m_traits.streaming, weight, std::move(builder)));
    });
}

Result TransformFactoryBase::createTransformSequence(IMetaElement*, SharedPtr<QuorImageSdk::IInterfaceObject>&)
{
    // Returned rather than thrown, so the guard passes UnknownError through and this version never
    // creates a sequence.
    return QuorImageSdk::guardInterfaceCall(
        [&]() -> Result { return Result(QuorImageSdk::ResultCodeUnknownError, m_traits.sequenceMessage); });
}

void TransformFactoryBase::preCheck(const IMetaElement&) {}

TransformFactoryBase::MetaElementPtr TransformFactoryBase::effectiveParameters(const MetaElementPtr& given)
{
    // Without defaults, the given element is kept as is, with no clone, merge or adjustParameters.
    // Otherwise it is merged into a clone, so the defaults never change, and a failed merge is
    // thrown.
    if (!m_defaultParameters) {
        return given;
    }
    MetaElementPtr merged = m_defaultParameters->clone(nullptr);
    QuorImageSdk::throwIfFailed(QuorImageSdk::Metadata::mergeMetaElements(*merged, *given));
    adjustParameters(*merged);
    return merged;
}

void TransformFactoryBase::adjustParameters(IMetaElement&) {}

bool TransformFactoryBase::readyToValidate()
{
    // Only rows naming a missing-elements status check this. Others validate with whatever
    // elements are stored.
    if (m_traits.missingElementsStatus && (!m_metadata || !m_parameters)) {
        setInvalid(Result(QuorImageSdk::ResultCodeInvalidValue, m_traits.missingElementsStatus));
        return false;
    }
    return true;
}

bool TransformFactoryBase::selectsOutput(const IMetaElement& capability)
{
    return QuorImageSdk::Metadata::computeMetaElementHash(capability) ==
           QuorImageSdk::Metadata::computeMetaElementHash(*m_outputDescriptor);
}

int32_t TransformFactoryBase::weightFor(const IMetaElement&)
{
    return m_traits.weight;
}

TransformFactoryBase::MetaElementPtr TransformFactoryBase::parametersFor(const IMetaElement&)
{
    return m_parameters;
}

void TransformFactoryBase::validate()
{
    if (!readyToValidate()) {
        return;
    }
    try {
        if (m_metadata) {
            preCheck(*m_metadata);
        }
        setValid(describeOutput(m_metadata, m_parameters));
    } catch (const Result& failure) {
        // Only InvalidState becomes the status. Any other code reaches the operation's guard and
        // leaves the previous output descriptor and status untouched.
        if (failure.getCode() != QuorImageSdk::ResultCodeInvalidState) {
            throw;
        }
        setInvalid(failure);
    }
}

void TransformFactoryBase::setValid(MetaElementPtr outputDescriptor)
{
    m_outputDescriptor = std::move(outputDescriptor);
    m_status = Result::success();
}

void TransformFactoryBase::setInvalid(Result status)
{
    m_outputDescriptor = {};
    m_status = std::move(status);
}

} // namespace QuorImageSdkTransforms::Common
