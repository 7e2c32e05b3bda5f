/*
 * Wraps one configured transform. The constructor stores the descriptor, parameters, transform id,
 * streaming flag, weight and builder, and computes one hash from the descriptor and parameters.
 * Platform queries and instance creation defer to the builder, keyed by the transform id. The
 * stored hash is reported as both the abstraction's hash and the instance hash, and it is passed
 * to each instance the builder makes. Only a single platform is accepted per instance, and objects
 * are deleted through destroy.
 */
#include "QuorImageSdkTransforms/Common/TransformAbstraction.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <utility>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Transform::ITransformInstance;
using QuorImageSdk::Types::UUID;

namespace {

uint64_t combinedHash(const IMetaElement& inputDescriptor, const IMetaElement* parameters)
{
    uint64_t hash = QuorImageSdk::Metadata::computeMetaElementHash(inputDescriptor);
    if (parameters) {
        const uint64_t parametersHash = QuorImageSdk::Metadata::computeMetaElementHash(*parameters);
        // The shifts feed the running hash back into the mix, so swapping the descriptor and
        // parameter trees generally changes the result. Unsigned overflow wraps modulo 2^64. With
        // no parameters, the result is the descriptor's tree hash alone.
        hash ^= parametersHash + 0x9e3779b9u + (hash << 6) + (hash >> 2);
    }
    return hash;
}

} // namespace

// m_hash is computed here from m_inputDescriptor and m_parameters, which works because both are
// declared before m_hash. inputDescriptor must not be null, since it is dereferenced.
TransformAbstraction::TransformAbstraction(SharedPtr<IMetaElement>&& inputDescriptor,
                                           SharedPtr<IMetaElement>&& parameters, const UUID& transformId,
                                           bool streaming, int32_t weight,
                                           SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder>&& builder)
    : m_inputDescriptor(std::move(inputDescriptor))
    , m_parameters(std::move(parameters))
    , m_transformId(transformId)
    , m_hash(combinedHash(*m_inputDescriptor, m_parameters.get()))
    , m_streaming(streaming)
    , m_weight(weight)
    , m_builder(std::move(builder))
{
}

// The destructor is private, so this is the only way the object is deleted, and nothing may use it
// after the call.
void TransformAbstraction::destroy()
{
    delete this;
}

const UUID& TransformAbstraction::getTransformId() const
{
    return m_transformId;
}

uint64_t TransformAbstraction::getHash() const
{
    return m_hash;
}

bool TransformAbstraction::isStreaming() const
{
    return m_streaming;
}

uint64_t TransformAbstraction::getProcessingPlatformCount() const
{
    return m_builder->getPlatformCount(m_transformId);
}

const UUID& TransformAbstraction::getProcessingPlatformId(uint64_t index) const
{
    return m_builder->getPlatformId(m_transformId, index);
}

bool TransformAbstraction::supportsProcessingPlatform(const UUID& platform) const
{
    return m_builder->supportsPlatform(m_transformId, platform);
}

bool TransformAbstraction::supportsPlatforms(const UUID& first, const UUID& second) const
{
    // Both must be the same UUID and supported by the builder. A pair of different platforms is
    // rejected without asking the builder.
    return first == second && m_builder->supportsPlatform(m_transformId, first);
}

int32_t TransformAbstraction::getWeight() const
{
    return m_weight;
}

Result TransformAbstraction::createInstance(const UUID& inputPlatform, const UUID& processingPlatform,
                                            const UUID& outputPlatform, uint64_t streamLength,
                                            SharedPtr<ITransformInstance>& instance)
{
    // Cleared first, so every failed return leaves the caller holding no instance.
    instance.reset();
    if (!(inputPlatform == processingPlatform) || !(processingPlatform == outputPlatform)) {
        return QuorImageSdk::failedResult(
            QuorImageSdk::ResultCodeInvalidArgument,
            "TransformAbstraction does not support input, processing and output platforms being different.");
    }
    // What the renderer's configure or the instance's constructor throws is returned, so that a
    // descriptor the instance cannot take fails the call instead of leaving the module.
    return QuorImageSdk::guardInterfaceCall([&] {
        instance = m_builder->createInstance(m_transformId, processingPlatform, m_inputDescriptor, m_parameters,
                                             streamLength, m_streaming, m_hash);
    });
}

bool TransformAbstraction::hasDecompressionPart() const
{
    return false;
}

Result TransformAbstraction::createDecompressionInstance(const UUID&, SharedPtr<ITransformInstance>& instance)
{
    instance.reset();
    return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeNotImplemented,
                                      "TransformAbstraction doesn't have decompression part");
}

uint64_t TransformAbstraction::getInstanceHash() const
{
    return m_hash;
}

// The input and output platform arguments are ignored and platform is passed three times. This
// means createInstance's equal-platforms check always passes, and only the builder can refuse.
Result TransformAbstraction::createSinglePlatformInstance(const UUID&, const UUID& platform, const UUID&,
                                                          uint64_t streamLength,
                                                          SharedPtr<ITransformInstance>& instance)
{
    return createInstance(platform, platform, platform, streamLength, instance);
}

} // namespace QuorImageSdkTransforms::Common
