/*
 * Tests the host's in-process registries without loading any module. The first registry holds
 * compute device managers, registered by pointer and seen through the aggregated manager the host
 * hands out. The second holds transform factories, registered per transform and platform with a
 * creator and an instance builder. createFactory calls the creator of the first registration of a
 * transform and gives it a builder that sends each instance request to the builder registered for
 * the requested platform. The tests check refusals by code and message, the log lines, and that
 * the builder table outlives the host while a factory holds it.
 */
#include "CapturingLogger.h"
#include "PluginTestDoubles.h"
#include "ThrownResult.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Plugin/Host.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

namespace QuorImageSdk::Plugin {
namespace {

using Platform::cpuPlatformId;
using Platform::cudaPlatformId;
using Platform::metalPlatformId;
using TestSupport::BuilderCall;
using TestSupport::CapturingLogger;
using TestSupport::StubDeviceManager;
using TestSupport::StubInstanceBuilder;
using TestSupport::StubTransformFactory;
using TestSupport::thrownResult;

// Two transform ids: only kTransform is ever registered in these tests, so every lookup of
// kOtherTransform goes down the unknown-transform paths.
const Types::UUID kTransform("d1941b1a-1373-11eb-adc1-0242ac120002");
const Types::UUID kOtherTransform("884c5ba5-1374-11eb-adc1-0242ac120002");

// Texts expected wherever the host names cpuPlatformId() and cudaPlatformId() in a message or log
// line; the tests compare whole strings against them.
const char* const kCpuText = "6a4378d6-6ed5-11ea-bc55-0242ac130003";
const char* const kCudaText = "fa7d96e2-6d19-11ea-bc55-0242ac130003";

// Wraps a new StubInstanceBuilder for the platform in a SharedPtr. When call is given, it is
// passed to the stub so the instance request the stub receives can be inspected. When destroyed is
// given, the callback handed to the stub sets it, and the tests read it as the builder's release.
SharedPtr<Transform::ITransformInstanceBuilder> builderFor(const Types::UUID& platform, BuilderCall* call = nullptr,
                                                           bool* destroyed = nullptr)
{
    return SharedPtr<Transform::ITransformInstanceBuilder>(new StubInstanceBuilder(platform, call, [destroyed] {
        // The lambda captures the pointer by value, so with a null destroyed the callback does
        // nothing.
        if (destroyed) {
            *destroyed = true;
        }
    }));
}

// Creators that tell which one made a factory.
int g_lastCreator = 0;
// Records 1 in g_lastCreator before handing the builder to the stub factory, so a test can tell
// whose creator createFactory called.
Transform::ITransformFactory* firstCreator(SharedPtr<Transform::ITransformInstanceBuilder> builder)
{
    g_lastCreator = 1;
    return StubTransformFactory::create(std::move(builder));
}
// Same as firstCreator but records 2; the tests register it for a second platform of a transform
// that already has firstCreator.
Transform::ITransformFactory* secondCreator(SharedPtr<Transform::ITransformInstanceBuilder> builder)
{
    g_lastCreator = 2;
    return StubTransformFactory::create(std::move(builder));
}

// Creators of a module that cannot make a factory: one throws (as a module of an earlier build may),
// one reports it by null.
Transform::ITransformFactory* throwingShortageCreator(SharedPtr<Transform::ITransformInstanceBuilder>)
{
    // Nothing is allocated; the exception only stands for a module that runs out of memory while
    // making its factory.
    throw std::bad_alloc();
}
Transform::ITransformFactory* throwingResultCreator(SharedPtr<Transform::ITransformInstanceBuilder>)
{
    throw Result(ResultCodeInvalidState, "no factory");
}
Transform::ITransformFactory* nullCreator(SharedPtr<Transform::ITransformInstanceBuilder>)
{
    return nullptr;
}

// Asserts that the logger captured exactly these texts in order, each at level 4, each with the
// host's prefix and each from Host.cpp. A failing ASSERT_EQ on the count returns from this helper
// only, so the calling test goes on.
void expectInformationLines(const CapturingLogger& logger, const std::vector<std::string>& texts)
{
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(lines[i].level, 4);
        EXPECT_EQ(lines[i].text, "[QUOR Image SDK]" + texts[i]);
        // ends_with keeps the check independent of the absolute path the build records for the
        // source file.
        EXPECT_TRUE(lines[i].sourceFile.ends_with("src/QuorImageSdk/Plugin/Host.cpp")) << lines[i].sourceFile;
    }
}

// No exception of a creator leaves createFactory: the caller gets an empty handle, and the reason
// goes to the log.
TEST(PluginHostTransforms, ACreatorThatMakesNoFactoryGivesAnEmptyHandle)
{
    // Each case pairs a creator with the text expected after the failure line's fixed start: a
    // std::exception and a thrown Result are each turned into one logged reason, while the null
    // creator gets none.
    const struct {
        Transform::TransformFactoryCreator creator;
        std::string logged; // empty: nothing logged
    } cases[] = {
        {&throwingShortageCreator, "UNKNOWN_ERROR: std::exception 'std::bad_alloc' occurred"},
        {&throwingResultCreator, "INVALID_STATE: no factory"},
        {&nullCreator, ""},
    };
    // A fresh logger and host per case keep the count at one registration line plus at most one
    // failure line.
    for (const auto& refusing : cases) {
        CapturingLogger logger;
        Host host;
        ASSERT_TRUE(
            host.registerTransformFactory(kTransform, cpuPlatformId(), refusing.creator, builderFor(cpuPlatformId()))
                .isSuccess());
        SharedPtr<Transform::ITransformFactory> factory;
        // EXPECT_NO_THROW checks that the host catches the creator's exception instead of passing
        // it to the caller.
        EXPECT_NO_THROW(factory = host.createFactory(kTransform));
        EXPECT_FALSE(factory);
        const auto lines = logger.lines();
        if (refusing.logged.empty()) {
            EXPECT_EQ(lines.size(), 1u) << "only the registration is logged";
            continue;
        }
        // The first captured line is the registration, the second the failure, naming the
        // transform and the reason.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].text, "[QUOR Image SDK]Cannot create the factory of transform '" +
                                     std::string(kTransform.toString().c_str()) + "': " + refusing.logged);
    }
}

// The first manager registered for a platform is kept. A null manager, a manager that reports
// other than one platform and a second manager for a taken platform are each refused with their
// own code and message. Only the registration and the unregistration are logged.
TEST(PluginHostDeviceManagers, RegisterRefusalsAndUnregister)
{
    CapturingLogger logger;
    Host host;
    StubDeviceManager cpu(cpuPlatformId());
    StubDeviceManager secondCpu(cpuPlatformId());
    StubDeviceManager none(cudaPlatformId(), 0);
    StubDeviceManager two(cudaPlatformId(), 2);

    struct Refusal {
        Platform::IComputeDeviceManager* manager;
        int32_t code;
        std::string message;
    };
    ASSERT_TRUE(host.registerComputeDeviceManager(&cpu).isSuccess());
    // The refusals are tried after cpu is registered, so the secondCpu case meets a platform that
    // is already taken.
    const Refusal refusals[] = {
        {nullptr, 5, "Cannot register null device manager."},
        {&none, 5, "Plug-in device manager shall support a single compute platform."},
        {&two, 5, "Plug-in device manager shall support a single compute platform."},
        {&secondCpu, 8,
         std::string("PluginHost has already registered device manager for platform '") + kCpuText + "'."},
    };
    for (const Refusal& refusal : refusals) {
        Result result = host.registerComputeDeviceManager(refusal.manager);
        EXPECT_EQ(result.getCode(), refusal.code);
        EXPECT_EQ(result.getMessage(), refusal.message);
    }
    auto& aggregated = host.getComputeDeviceManager();
    ASSERT_EQ(aggregated.getPlatformCount(), 1u);
    // The aggregated manager forwards the count to the kept cpu stub.
    EXPECT_EQ(aggregated.getDeviceCount(cpuPlatformId()), 2u);
    EXPECT_EQ(cpu.calls, 1) << "the first manager is kept";

    // Unregistering a platform that has no manager is refused with code 8, the same code as the
    // duplicate registration.
    Result missing = host.unregisterComputeDeviceManager(cudaPlatformId());
    EXPECT_EQ(missing.getCode(), 8);
    EXPECT_STREQ(missing.getMessage(), "PluginHost does not have provided device manager registered.");
    EXPECT_TRUE(host.unregisterComputeDeviceManager(cpuPlatformId()).isSuccess());
    // aggregated was taken before the unregistration and still reflects the host's current
    // managers, so the reference stays usable.
    EXPECT_EQ(aggregated.getPlatformCount(), 0u);

    // The refused registrations and the refused unregistration write no log line; only the two
    // successes appear.
    expectInformationLines(logger, {std::string("Registered device manager for platform '") + kCpuText + "'.",
                                    std::string("Unregistered device manager for platform '") + kCpuText + "'."});
}

// The aggregated manager answers out-of-range indexes with the nil UUID and unknown platforms with
// zero counts. It forwards device calls to the manager of the named platform and returns that
// manager's Result unchanged. For an unregistered platform it returns code 8, naming the platform.
TEST(PluginHostDeviceManagers, AggregatedManagerRoutesByPlatform)
{
    Host host;
    auto& aggregated = host.getComputeDeviceManager();
    SharedPtr<Platform::IComputeDevice> device;
    Platform::DeviceInfo info{};

    EXPECT_EQ(aggregated.getPlatformCount(), 0u);
    // Index 0 of an empty list gives a default-constructed UUID, not an error.
    EXPECT_EQ(aggregated.getPlatformId(0), Types::UUID());
    Result result = aggregated.createDevice(cudaPlatformId(), 0, device);
    EXPECT_EQ(result.getCode(), 8);
    EXPECT_EQ(result.getMessage(),
              std::string("PluginHost does not have implementation for platform '") + kCudaText + "' registered.");

    StubDeviceManager cpu(cpuPlatformId(), 1, 1);
    StubDeviceManager cuda(cudaPlatformId(), 1, 4);
    // Makes the cuda stub's createDevice return this Result, so the test can see the Result passed
    // through unchanged.
    cuda.createDeviceResult = Result(7, "from the cuda manager");
    host.registerComputeDeviceManager(&cpu);
    host.registerComputeDeviceManager(&cuda);

    // Platforms are listed in registration order.
    EXPECT_EQ(aggregated.getPlatformId(0), cpuPlatformId());
    EXPECT_EQ(aggregated.getPlatformId(1), cudaPlatformId());
    EXPECT_EQ(aggregated.getPlatformId(2), Types::UUID());
    EXPECT_TRUE(aggregated.supportsPlatform(cudaPlatformId()));
    EXPECT_FALSE(aggregated.supportsPlatform(metalPlatformId()));
    EXPECT_EQ(aggregated.getDeviceCount(cudaPlatformId()), 4u);
    EXPECT_EQ(aggregated.getDeviceCount(metalPlatformId()), 0u);
    EXPECT_EQ(aggregated.createDevice(cudaPlatformId(), 0, device), Result(7, "from the cuda manager"));
    EXPECT_EQ(aggregated.createDeviceFromExternalContext(metalPlatformId(), nullptr, 0, device).getCode(), 8);
    EXPECT_TRUE(aggregated.getDeviceInfo(cpuPlatformId(), 0, info).isSuccess());
    EXPECT_STREQ(info.name, "stub");
    // The counters match one forwarded call to cpu (getDeviceInfo) and two to cuda (getDeviceCount
    // and createDevice).
    EXPECT_EQ(cpu.calls, 1);
    EXPECT_EQ(cuda.calls, 2);

    // The aggregated manager belongs to the host: its destroy() throws a Result instead of freeing
    // it, and thrownResult catches that Result and returns it.
    EXPECT_EQ(thrownResult([&] { aggregated.destroy(); }), Result(1, "Can't destroy static object."));
}

// Registrations are keyed by transform and platform. A second platform for the same transform adds
// no transform, and a duplicate pair is refused with code 8 and its builder released. The
// transform stays registered until its last platform is unregistered.
TEST(PluginHostTransforms, RegisterAndUnregisterTable)
{
    CapturingLogger logger;
    Host host;
    bool duplicateReleased = false;

    ASSERT_TRUE(host.registerTransformFactory(kTransform, cpuPlatformId(), &firstCreator, builderFor(cpuPlatformId()))
                    .isSuccess());
    ASSERT_TRUE(
        host.registerTransformFactory(kTransform, cudaPlatformId(), &secondCreator, builderFor(cudaPlatformId()))
            .isSuccess());
    EXPECT_EQ(host.getTransformCount(), 1u) << "a second platform adds no transform";

    // The duplicate gets a fresh builder so that its release can be observed.
    Result duplicate = host.registerTransformFactory(kTransform, cudaPlatformId(), &secondCreator,
                                                     builderFor(cudaPlatformId(), nullptr, &duplicateReleased));
    EXPECT_EQ(duplicate.getCode(), 8);
    EXPECT_EQ(duplicate.getMessage(), "QuorImageSdk has already registered transform factory for Transform '" +
                                          std::string(kTransform.toString().c_str()) + "' with PlatformId '" +
                                          kCudaText + "'.");
    // Checked right after the call: the refused registration's builder is already released when
    // registerTransformFactory returns.
    EXPECT_TRUE(duplicateReleased);

    // Reset before the call, so the check sees only this createFactory's creator.
    g_lastCreator = 0;
    EXPECT_TRUE(host.createFactory(kTransform));
    EXPECT_EQ(g_lastCreator, 1) << "the creator of the first registration is kept";

    EXPECT_EQ(host.getTransformId(0), kTransform);
    // An index past the last transform gives the nil UUID.
    EXPECT_EQ(host.getTransformId(1), Types::UUID());

    // An unknown transform and an unknown platform are both refused with code 5 but with different
    // messages, and neither refusal is logged.
    Result unknownTransform = host.unregisterTransformFactory(kOtherTransform, cpuPlatformId());
    EXPECT_EQ(unknownTransform.getCode(), 5);
    EXPECT_EQ(unknownTransform.getMessage(), "QuorImageSdk does not have transform with Id '" +
                                                 std::string(kOtherTransform.toString().c_str()) + "' registered.");
    Result unknownPlatform = host.unregisterTransformFactory(kTransform, metalPlatformId());
    EXPECT_EQ(unknownPlatform.getCode(), 5);
    EXPECT_EQ(unknownPlatform.getMessage(), "QuorImageSdk does not have transform factory for Transform '" +
                                                std::string(kTransform.toString().c_str()) +
                                                "' with PlatformId '0c928efa-6d1a-11ea-bc55-0242ac130004'.");

    // Removing one platform keeps the transform while another platform remains.
    EXPECT_TRUE(host.unregisterTransformFactory(kTransform, cpuPlatformId()).isSuccess());
    EXPECT_TRUE(host.isRegistered(kTransform));
    EXPECT_TRUE(host.unregisterTransformFactory(kTransform, cudaPlatformId()).isSuccess());
    EXPECT_FALSE(host.isRegistered(kTransform));
    EXPECT_EQ(host.getTransformCount(), 0u);

    const std::string id = kTransform.toString().c_str();
    // Only the successful registrations and unregistrations appear, in call order.
    expectInformationLines(
        logger, {
                    "Registered transform factory for transform '" + id + "', platform: '" + kCpuText + "'.",
                    "Registered transform factory for transform '" + id + "', platform: '" + kCudaText + "'.",
                    "Unregistered transform factory for transform '" + id + "', platform: '" + kCpuText + "'.",
                    "Unregistered transform factory for transform '" + id + "', platform: '" + kCudaText + "'.",
                });
}

// The builder a factory receives answers for all platforms of the transform. It sends
// createInstance to the builder registered for the requested platform, passing every argument
// through. An unknown transform or platform throws a Result with code 5.
TEST(PluginHostTransforms, FactoriesCreateInstancesThroughTheBuilderOfTheRequestedPlatform)
{
    Host host;
    g_lastCreator = 0;
    // With nothing registered, createFactory returns an empty handle and calls no creator.
    EXPECT_FALSE(host.createFactory(kTransform));
    EXPECT_EQ(g_lastCreator, 0);

    BuilderCall cpuCall;
    BuilderCall cudaCall;
    // Registering cuda first makes it index 0 in the builder's list of platforms.
    host.registerTransformFactory(kTransform, cudaPlatformId(), &firstCreator, builderFor(cudaPlatformId(), &cudaCall));
    host.registerTransformFactory(kTransform, cpuPlatformId(), &firstCreator, builderFor(cpuPlatformId(), &cpuCall));
    SharedPtr<Transform::ITransformFactory> factory = host.createFactory(kTransform);
    ASSERT_TRUE(factory);
    // The cast holds because firstCreator returns what StubTransformFactory::create makes, and
    // that stub keeps the builder it was given.
    Transform::ITransformInstanceBuilder* builder = static_cast<StubTransformFactory*>(factory.get())->builder();

    EXPECT_EQ(builder->getPlatformCount(kTransform), 2u);
    EXPECT_EQ(builder->getPlatformId(kTransform, 0), cudaPlatformId());
    // Index 2 is past the two platforms, so the nil UUID comes back.
    EXPECT_EQ(builder->getPlatformId(kTransform, 2), Types::UUID());
    EXPECT_TRUE(builder->supportsPlatform(kTransform, cpuPlatformId()));
    EXPECT_FALSE(builder->supportsPlatform(kOtherTransform, cpuPlatformId()));
    EXPECT_EQ(builder->getPlatformCount(kOtherTransform), 0u);

    SharedPtr<Metadata::IMetaElement> metadata = Metadata::createMetaElement("Descriptor");
    // The values 7, true and 99 are each distinct, so the recorded call shows that each reached
    // the CPU builder in its own place.
    auto instance = builder->createInstance(kTransform, cpuPlatformId(), metadata, {}, 7, true, 99);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->getProcessingPlatformId(), cpuPlatformId());
    EXPECT_EQ(cpuCall.transformId, kTransform);
    EXPECT_EQ(cpuCall.platformId, cpuPlatformId());
    EXPECT_EQ(cpuCall.inputMetadata, metadata.get());
    EXPECT_EQ(cpuCall.streamLength, 7u);
    EXPECT_TRUE(cpuCall.streaming);
    EXPECT_EQ(cpuCall.hash, 99u);
    // An untouched record still holds the nil transform id, so the check shows the CUDA builder
    // got no call.
    EXPECT_EQ(cudaCall.transformId, Types::UUID()) << "the other platform's builder is not called";

    struct Refusal {
        Types::UUID transform;
        Types::UUID platform;
        std::string message;
    };
    const std::string id = kTransform.toString().c_str();
    const std::string otherId = kOtherTransform.toString().c_str();
    const Refusal refusals[] = {
        {kOtherTransform, cpuPlatformId(), "Transform '" + otherId + "' not registered."},
        {kTransform, metalPlatformId(),
         "Transform '" + id + "' does not support processing platform '0c928efa-6d1a-11ea-bc55-0242ac130004'."},
    };
    // Refusals are thrown, not returned, so thrownResult catches them for comparison.
    for (const Refusal& refusal : refusals) {
        EXPECT_EQ(thrownResult(
                      [&] { builder->createInstance(refusal.transform, refusal.platform, metadata, {}, 0, false, 0); }),
                  Result(5, refusal.message.c_str()));
    }
}

// The factory shares ownership of the host's builder table. After the host is destroyed the
// builder is still alive and usable, and it is released only when the factory is.
TEST(PluginHostTransforms, FactoryKeepsTheTableAliveAfterTheHost)
{
    bool builderReleased = false;
    auto host = std::make_unique<Host>();
    host->registerTransformFactory(kTransform, cpuPlatformId(), &firstCreator,
                                   builderFor(cpuPlatformId(), nullptr, &builderReleased));
    SharedPtr<Transform::ITransformFactory> factory = host->createFactory(kTransform);
    // Destroys the host while factory is still held.
    host.reset();

    EXPECT_FALSE(builderReleased);
    auto* builder = static_cast<StubTransformFactory*>(factory.get())->builder();
    EXPECT_EQ(builder->getPlatformCount(kTransform), 1u);
    // Empty metadata and zero arguments are enough for the stub builder to make an instance.
    EXPECT_TRUE(builder->createInstance(kTransform, cpuPlatformId(), {}, {}, 0, false, 0));
    factory.reset();
    EXPECT_TRUE(builderReleased);
}

} // namespace
} // namespace QuorImageSdk::Plugin
