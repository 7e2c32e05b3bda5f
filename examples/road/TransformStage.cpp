#include "TransformStage.h"

#include "MemoryShortage.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/Transform/Sample.h"

#include <chrono>
#include <string>
#include <utility>

namespace Road {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Types::UUID;

namespace {

constexpr int32_t kForward = 1;
constexpr int32_t kBackward = 2;

SharedPtr<QuorImageSdk::Transform::ITransformFactory> createFactory(const char* transformId)
{
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> factory =
        QuorImageSdk::getHost().createFactory(UUID(transformId));
    if (!factory && !QuorImageSdk::getHost().isRegistered(UUID(transformId))) {
        throw Result(QuorImageSdk::ResultCodeNotFound,
                     (std::string("Transform not registered: ") + transformId).c_str());
    }
    // The module's factories need nothing but memory: a registered transform gives none only when
    // memory was short (the SDK logs the reason).
    if (!factory) {
        throw Result::outOfMemory();
    }
    return factory;
}

// The factory of the transform with the input and parameters set; throws a Result led by the
// stage's name when it refuses them.
SharedPtr<QuorImageSdk::Transform::ITransformFactory> configuredFactory(const std::string& name,
                                                                        const char* transformId,
                                                                        const MetaElementPtr& input,
                                                                        const MetaElementPtr& parameters)
{
    const auto factory = createFactory(transformId);
    check(factory->setMetadata(input));
    if (parameters) {
        check(factory->setParameters(parameters));
    }
    if (!factory->isValid()) {
        // The stage's name leads the reason, unless the transform's message already starts with it.
        const Result status = factory->getStatus();
        const std::string prefix = name + ": ";
        const std::string message = status.getMessage();
        throw Result(status.getCode(), (message.starts_with(prefix) ? message : prefix + message).c_str());
    }
    return factory;
}

} // namespace

void checkStageInput(const std::string& name, const char* transformId, const MetaElementPtr& input,
                     const MetaElementPtr& parameters)
{
    configuredFactory(name, transformId, input, parameters);
}

bool isRegistered(const char* transformId)
{
    return QuorImageSdk::getHost().isRegistered(UUID(transformId));
}

uint32_t defaultParameter(const char* transformId, const char* key)
{
    const auto factory = createFactory(transformId);
    const QuorImageSdk::Metadata::IMetaElement* parameters = factory->getParameters();
    uint32_t value = 0;
    return parameters && parameters->getPropertyAs(key, value) ? value : 0;
}

TransformStage::TransformStage(std::string name, const char* transformId, const MetaElementPtr& input,
                               const MetaElementPtr& parameters, uint64_t streamLength)
    : m_name(std::move(name))
    , m_streamLength(streamLength)
{
    const auto factory = configuredFactory(m_name, transformId, input, parameters);
    check(factory->getOutputCapability(0, m_output));
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    check(factory->createTransform(m_output.get(), transform));
    const UUID& cuda = QuorImageSdk::Platform::cudaPlatformId();
    check(transform->createSinglePlatformInstance(cuda, cuda, cuda, streamLength, m_instance));
}

std::vector<int64_t> TransformStage::startAt(int64_t position)
{
    // An instance asked for the position and direction it stands at keeps its state and hands out
    // what is left of its precharge; asked for the other direction, it resets. Asked backward first,
    // it resets at one of the two calls (at the first where it turns forward at once, at position 0).
    SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator> referenced;
    check(m_instance->getReferencedSamples(position, kBackward, referenced));
    check(m_instance->getReferencedSamples(position, kForward, referenced));
    return shortageAsResult([&referenced] {
        std::vector<int64_t> positions;
        int64_t next = 0;
        while (referenced && referenced->next(next)) {
            positions.push_back(next);
        }
        return positions;
    });
}

SamplePtr TransformStage::push(const SamplePtr& input, CudaSession& session)
{
    const auto start = std::chrono::steady_clock::now();
    SamplePtr output;
    check(m_instance->push(input, &session.queue(), session.deviceAllocator(), session.deviceAllocator(), output));
    if (output) {
        waitFor(output->getTaskFuture());
    }
    m_milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return output;
}

SamplePtr makeSample(int64_t position, const MetaElementPtr& metadata,
                     SharedPtr<QuorImageSdk::Platform::IMemoryBlock> buffer)
{
    MetaElementPtr sampleMetadata = metadata;
    SamplePtr sample;
    check(QuorImageSdk::Transform::createSample(position, QuorImageSdk::Types::Rational(24, 1),
                                                std::move(sampleMetadata), std::move(buffer), sample));
    return sample;
}

} // namespace Road
