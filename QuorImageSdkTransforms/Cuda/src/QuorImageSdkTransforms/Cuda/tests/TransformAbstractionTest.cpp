// The transform abstraction and the single-instance builder behind it.
#include "QuorImageSdkTransforms/Common/TransformAbstraction.h"
#include "QuorImageSdkTransforms/Common/SingleInstanceBuilder.h"
#include "TransformTestDoubles.h"

#include <functional>

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using QuorImageSdk::Platform::cpuPlatformId;
using QuorImageSdk::Platform::cudaPlatformId;
using QuorImageSdk::Transform::ITransformAbstraction;
using QuorImageSdk::Transform::ITransformInstance;
using QuorImageSdk::Transform::ITransformInstanceBuilder;
using QuorImageSdk::Types::UUID;

const UUID kTransformId("19dafec0-1374-11eb-adc1-0242ac120002");

class TransformAbstractionTest : public GpuTest {
protected:
    // The probe is captured by shared pointer, so every renderer made later, one per instance,
    // reports into this fixture's probe.
    SharedPtr<ITransformInstanceBuilder> makeBuilder()
    {
        std::shared_ptr<RendererProbe> probe = m_probe;
        return SharedPtr<ITransformInstanceBuilder>(
            new SingleInstanceBuilder(std::make_shared<QuorImageSdkTransforms::Cuda::TransformPlatformToolsCuda>(),
                                      [probe] { return std::make_unique<TestRenderer>(probe); }));
    }

    // Every abstraction gets kTransformId and weight 80; the descriptor defaults to the
    // uncompressed one.
    SharedPtr<ITransformAbstraction> makeAbstraction(SharedPtr<IMetaElement> parameters, bool streaming = false,
                                                     SharedPtr<IMetaElement> descriptor = uncompressedDescriptor())
    {
        return SharedPtr<ITransformAbstraction>(new TransformAbstraction(std::move(descriptor), std::move(parameters),
                                                                         kTransformId, streaming, 80, makeBuilder()));
    }

    static SharedPtr<IMetaElement> parameters(int32_t strength)
    {
        // Builds a parameter element carrying a single factorK value, so two strengths give
        // different parameter hashes.
        auto element = QuorImageSdk::Metadata::createMetaElement("denoiseParameters");
        element->setPropertyAs("factorK", strength);
        return element;
    }

    std::shared_ptr<RendererProbe> m_probe = std::make_shared<RendererProbe>();
};

TEST_F(TransformAbstractionTest, HashCombinesDescriptorAndParameters)
{
    const uint64_t descriptorHash = QuorImageSdk::Metadata::computeMetaElementHash(*uncompressedDescriptor());
    const uint64_t parametersHash = QuorImageSdk::Metadata::computeMetaElementHash(*parameters(3));
    // With no parameters, the hash is just the descriptor's hash.
    EXPECT_EQ(makeAbstraction({})->getHash(), descriptorHash);
    // Mixes the parameter hash with the descriptor hash shifted left 6 and right 2, then XORs the
    // result into the descriptor hash.
    const uint64_t combined =
        descriptorHash ^ (parametersHash + 0x9e3779b9u + (descriptorHash << 6) + (descriptorHash >> 2));
    EXPECT_EQ(makeAbstraction(parameters(3))->getHash(), combined);
    EXPECT_EQ(makeAbstraction(parameters(3))->getInstanceHash(), combined);
    // A different factorK changes the combined hash.
    EXPECT_NE(makeAbstraction(parameters(4))->getHash(), combined);
}

TEST_F(TransformAbstractionTest, PlatformsAreTheBuildersOne)
{
    auto abstraction = makeAbstraction({});
    EXPECT_EQ(abstraction->getTransformId(), kTransformId);
    EXPECT_EQ(abstraction->getWeight(), 80);
    EXPECT_EQ(abstraction->getProcessingPlatformCount(), 1u);
    EXPECT_EQ(abstraction->getProcessingPlatformId(0), cudaPlatformId());
    // Index 7 is past the single platform and still yields CUDA.
    EXPECT_EQ(abstraction->getProcessingPlatformId(7), cudaPlatformId());
    EXPECT_TRUE(abstraction->supportsProcessingPlatform(cudaPlatformId()));
    EXPECT_FALSE(abstraction->supportsProcessingPlatform(cpuPlatformId()));
    // Both the input and processing platforms must be CUDA.
    EXPECT_TRUE(abstraction->supportsPlatforms(cudaPlatformId(), cudaPlatformId()));
    EXPECT_FALSE(abstraction->supportsPlatforms(cudaPlatformId(), cpuPlatformId()));
    EXPECT_FALSE(abstraction->supportsPlatforms(cpuPlatformId(), cpuPlatformId()));
    EXPECT_FALSE(abstraction->hasDecompressionPart());
}

TEST_F(TransformAbstractionTest, InstancesNeedOnePlatformAndFollowTheStreamingFlag)
{
    SharedPtr<ITransformInstance> instance;
    const UUID& cuda = cudaPlatformId();
    // Mixed platforms are refused with code 5 and leave the handle empty.
    EXPECT_EQ(makeAbstraction({})->createInstance(cuda, cuda, cpuPlatformId(), 0, instance),
              Result(5, "TransformAbstraction does not support input, processing and output platforms being "
                        "different."));
    EXPECT_FALSE(instance);

    ASSERT_TRUE(makeAbstraction({})->createInstance(cuda, cuda, cuda, 0, instance).isSuccess());
    EXPECT_FALSE(instance->isStreaming());
    // The instance carries the abstraction's hash.
    EXPECT_EQ(instance->getHash(), makeAbstraction({})->getHash());

    // The first and third platforms of a single-platform instance are not read.
    ASSERT_TRUE(makeAbstraction({}, true)
                    ->createSinglePlatformInstance(cpuPlatformId(), cuda, UUID(), 100, instance)
                    .isSuccess());
    EXPECT_TRUE(instance->isStreaming());
    // Creating an instance configures the renderer without pushing any frame to it.
    EXPECT_EQ(m_probe->firstFrames.size(), 0u);

    // The handle was filled before this call, so the refusal with code 9 also empties it.
    EXPECT_EQ(makeAbstraction({})->createDecompressionInstance(cuda, instance),
              Result(9, "TransformAbstraction doesn't have decompression part"));
    EXPECT_FALSE(instance);
}

TEST_F(TransformAbstractionTest, ConfigurationAndConstructionFailuresAreReturnedWithoutAnInstance)
{
    const UUID& cuda = cudaPlatformId();
    auto frameSet = QuorImageSdk::Metadata::createMetaElement("uncompressedFrameCaptureSet");
    struct Row {
        const char* behaviour;
        Result configured;
        bool configureThrows;
        SharedPtr<IMetaElement> descriptor;
        bool streaming;
        Result expected;
    };
    const Row rows[] = {
        {"configure returns a failure", Result(8, "needs parameters"), false, uncompressedDescriptor(), false,
         Result(8, "needs parameters")},
        {"configure throws", Result(), true, uncompressedDescriptor(), false, Result(7, "configure threw")},
        {"the instance refuses the descriptor's tag", Result(), false, frameSet, false,
         Result(7, "TransformInstance: Invalid Metadata tag.")},
        // A row of 2^31 16-bit samples: its pitch does not fit in 32 bits.
        {"the intra instance cannot size a row", Result(), false, uncompressedDescriptor(1u << 31, 1), false,
         Result(7, "Plane pitch of '4294967296' bytes for pixel format: monochrome/ushort does not fit in 32 bits.")},
        {"the stream instance cannot size a row", Result(), false, uncompressedDescriptor(1u << 31, 1), true,
         Result(7, "Plane pitch of '4294967296' bytes for pixel format: monochrome/ushort does not fit in 32 bits.")},
    };
    // A handle the caller passes in filled is emptied by the failure.
    const auto filled = [&] {
        m_probe->configureResult = Result();
        m_probe->configureThrows = false;
        SharedPtr<ITransformInstance> instance;
        EXPECT_TRUE(makeAbstraction({})->createInstance(cuda, cuda, cuda, 0, instance).isSuccess());
        return instance;
    };
    // The probe's behaviour is set after filled(), because filled() resets it so that the first
    // instance succeeds.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.behaviour);
        auto abstraction = makeAbstraction({}, row.streaming, row.descriptor);
        SharedPtr<ITransformInstance> instance = filled();
        m_probe->configureResult = row.configured;
        m_probe->configureThrows = row.configureThrows;
        EXPECT_EQ(abstraction->createInstance(cuda, cuda, cuda, 0, instance), row.expected);
        EXPECT_FALSE(instance);
        instance = filled();
        m_probe->configureResult = row.configured;
        m_probe->configureThrows = row.configureThrows;
        // The single-platform path must fail the same way and with the same Result.
        EXPECT_EQ(abstraction->createSinglePlatformInstance(cuda, cuda, cuda, 4, instance), row.expected);
        EXPECT_FALSE(instance);
    }
    m_probe->destroyed = 0;
    m_probe->configureResult = Result();
    m_probe->configureThrows = true;
    SharedPtr<ITransformInstance> instance;
    EXPECT_FALSE(makeAbstraction({})->createInstance(cuda, cuda, cuda, 0, instance).isSuccess());
    // The renderer whose configure threw is destroyed exactly once and not kept.
    EXPECT_EQ(m_probe->destroyed, 1) << "a refused renderer is destroyed";

    // An empty RendererMaker cannot make a renderer.
    SharedPtr<ITransformInstanceBuilder> withoutMaker(new SingleInstanceBuilder(
        std::make_shared<QuorImageSdkTransforms::Cuda::TransformPlatformToolsCuda>(), RendererMaker()));
    // The bad_function_call escapes as an exception instead of being turned into a Result, unlike
    // a configure that throws.
    EXPECT_THROW(withoutMaker->createInstance(kTransformId, cuda, uncompressedDescriptor(), {}, 0, false, 0),
                 std::bad_function_call);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
