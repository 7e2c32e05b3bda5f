// Registration of the device manager and the transforms with a host, and taking them back, with
// test renderers and factories in the module's place.
#include "QuorImageSdkTransforms/Cuda/PluginRegistrar.h"
#include "CudaPlatformTestSupport.h"
#include "ModuleTransformIds.h"
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"
#include "RecordingPluginHost.h"
#include "TransformTestDoubles.h"

#include <sstream>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using namespace TestSupport;
using QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost;
using QuorImageSdk::Transform::ITransformAbstraction;
using QuorImageSdk::Transform::ITransformFactory;
using QuorImageSdk::Transform::ITransformInstanceBuilder;
using QuorImageSdk::Transform::TransformFactoryCreator;
using QuorImageSdk::Types::UUID;

// firstId and lastId have registration functions. unbuiltId has none, so it is skipped.
// malformedId is not a UUID, so registering it fails.
const char* firstId()
{
    return "aaaaaaaa-0000-4000-8000-000000000001";
}
const char* unbuiltId()
{
    return "aaaaaaaa-0000-4000-8000-000000000002";
}
const char* lastId()
{
    return "aaaaaaaa-0000-4000-8000-000000000003";
}
const char* malformedId()
{
    return "not a uuid";
}

// A renderer the registration can make with its default constructor.
class DefaultTestRenderer final : public QuorImageSdkTransforms::Common::ITransformRenderer {
public:
    // Every method does nothing, so registration can build it without configuring.
    Result configure(SharedPtr<IMetaElement>, SharedPtr<IMetaElement>) override { return {}; }
    int getInputAccessPolicy() override { return 0; }
    uint64_t getIntermediateBufferSize() override { return 0; }
    uint64_t getOutputBufferSize() override { return 0; }
    uint64_t getExtraBufferSize() override { return 0; }
    bool updateFrame(const SharedPtr<IMetaElement>&, ICommandQueueProvider*, bool) override { return false; }
    void renderSample(SharedPtr<IAsyncSample>, ICommandQueueProvider*, IMemoryAllocator&, IMemoryAllocator&,
                      SharedPtr<IMemoryBlock>&, SharedPtr<IMetaElement>&,
                      std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&) override
    {
    }
    void resetTemporalState() override {}
};

// A factory that only keeps the builder it was made from.
class TestFactory final : public ITransformFactory {
public:
    explicit TestFactory(SharedPtr<ITransformInstanceBuilder> builder)
        : builder(std::move(builder))
    {
    }
    // The destructor is private, so the factory can only be released through destroy().
    void destroy() override { delete this; }
    IMetaElement* getMetadata() const override { return nullptr; }
    Result getMetadataConstraints(SharedPtr<IMetaElement>&) override { return {}; }
    Result setMetadata(const SharedPtr<IMetaElement>&) override { return {}; }
    IMetaElement* getParameters() const override { return nullptr; }
    Result getParameterConstraints(SharedPtr<IMetaElement>&) override { return {}; }
    Result setParameters(const SharedPtr<IMetaElement>&) override { return {}; }
    Result getStatus() const override { return {}; }
    bool isValid() const override { return false; }
    Result getOutputCapability(uint64_t, SharedPtr<IMetaElement>&) override { return {}; }
    Result createTransform(IMetaElement*, SharedPtr<ITransformAbstraction>&) override { return {}; }
    Result createTransformSequence(IMetaElement*, SharedPtr<QuorImageSdk::IInterfaceObject>&) override { return {}; }

    SharedPtr<ITransformInstanceBuilder> builder;

private:
    ~TestFactory() = default;
};

// One registration function, used for every row that has one.
constexpr auto kRegisterTest = &registerTransform<DefaultTestRenderer, TestFactory>;

// The middle row has no function, so only the first and last rows register.
const TransformRegistration kTable[] = {
    {firstId, kRegisterTest},
    {unbuiltId, nullptr},
    {lastId, kRegisterTest},
};
// The middle row fails after the first row is registered, which exercises the undo.
const TransformRegistration kFailingTable[] = {
    {firstId, kRegisterTest},
    {malformedId, kRegisterTest},
    {lastId, kRegisterTest},
};

// Platform id as it appears in the recorded host calls.
const std::string kCuda = "fa7d96e2-6d19-11ea-bc55-0242ac130003";

class PluginRegistrarTest : public GpuTest {
protected:
    // The logger and plugin host are process-wide, so they are reset before the next test.
    void TearDown() override
    {
        QuorImageSdk::setLogger(nullptr);
        QuorImageSdk::setPluginHost(nullptr);
        GpuTest::TearDown();
    }
};

TEST_F(PluginRegistrarTest, RegistersTheManagerThenTheBuiltTransformsInTableOrder)
{
    RecordingHost host;
    PluginRegistrar registrar(kTable);
    // The logger is fetched first, then the manager is registered, then the factories in table
    // order, skipping the unbuilt row.
    registrar.registerWith(&host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "getLogger",
                              "registerComputeDeviceManager " + kCuda,
                              std::string("registerTransformFactory ") + firstId() + " " + kCuda,
                              std::string("registerTransformFactory ") + lastId() + " " + kCuda,
                          }));
    EXPECT_EQ(QuorImageSdk::getLogger(), &host.logger);
    EXPECT_EQ(QuorImageSdk::getPluginHost(), &host);

    // Each builder has its own tools; the creator makes a factory around the builder it is given.
    ASSERT_EQ(host.registered.size(), 2u);
    // The recorded builders are taken as SingleInstanceBuilder.
    auto* first = static_cast<Common::SingleInstanceBuilder*>(host.registered[0].builder.get());
    auto* last = static_cast<Common::SingleInstanceBuilder*>(host.registered[1].builder.get());
    EXPECT_NE(first->getTools(), last->getTools());
    EXPECT_EQ(*first->getTools()->getPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    // The recorded creator wraps the builder it is given in a TestFactory.
    SharedPtr<ITransformFactory> factory(host.registered[0].creator(host.registered[0].builder));
    EXPECT_EQ(static_cast<TestFactory*>(factory.get())->builder.get(), first);
    registrar.unregisterFrom(&host);
}

TEST_F(PluginRegistrarTest, UnregisterTakesTheManagerThenTheTransformsBackInReverseOnce)
{
    RecordingHost host;
    PluginRegistrar registrar(kTable);
    registrar.registerWith(&host);
    host.calls.clear();
    // The manager is unregistered first, then the transforms in reverse table order. The logger is
    // cleared but the host stays stored.
    registrar.unregisterFrom(&host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "unregisterComputeDeviceManager " + kCuda,
                              std::string("unregisterTransformFactory ") + lastId() + " " + kCuda,
                              std::string("unregisterTransformFactory ") + firstId() + " " + kCuda,
                          }));
    EXPECT_EQ(QuorImageSdk::getLogger(), nullptr);
    EXPECT_EQ(QuorImageSdk::getPluginHost(), &host) << "the host stays stored";
    host.calls.clear();
    // A second unregister makes no calls.
    registrar.unregisterFrom(&host);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PluginRegistrarTest, RegisteringTwiceTakesTheFirstRegistrationBackFromItsHostFirst)
{
    RecordingHost first;
    RecordingHost second;
    PluginRegistrar registrar(kTable);
    registrar.registerWith(&first);
    first.calls.clear();
    // Registering with a new host first unregisters everything from the old host.
    registrar.registerWith(&second);
    EXPECT_EQ(first.calls, (std::vector<std::string>{
                               "unregisterComputeDeviceManager " + kCuda,
                               std::string("unregisterTransformFactory ") + lastId() + " " + kCuda,
                               std::string("unregisterTransformFactory ") + firstId() + " " + kCuda,
                           }));
    // The second host records the same four registration calls.
    EXPECT_EQ(second.calls.size(), 4u);
    registrar.unregisterFrom(&second);

    // A host that refuses a second manager of a platform, or a transform registered twice, accepts
    // the new registration, and never holds a freed manager.
    QuorImageSdk::Plugin::Host host;
    // Registering twice with a real Host still leaves one device counted, and unregistering takes
    // it to 0.
    registrar.registerWith(&host);
    registrar.registerWith(&host);
    EXPECT_EQ(host.getComputeDeviceManager().getDeviceCount(QuorImageSdk::Platform::cudaPlatformId()), 1u);
    registrar.unregisterFrom(&host);
    EXPECT_EQ(host.getComputeDeviceManager().getDeviceCount(QuorImageSdk::Platform::cudaPlatformId()), 0u);
}

// The module's exports make the calls they make with a willing host whatever the host answers,
// throw nothing and accept: the host judges what it accepted. Without a logger nothing is logged.
TEST_F(PluginRegistrarTest, TheExportsMakeTheSameCallsWhateverTheHostAnswers)
{
    RecordingHost willing;
    // A willing host gets getLogger, the manager and each factory registered, then the manager and
    // each factory unregistered: 3 + 2n calls.
    ASSERT_EQ(quorimagesdkplugin_register(&willing), 0);
    quorimagesdkplugin_unregister(&willing);
    ASSERT_EQ(willing.calls.size(), 2 + 2 * kModuleTransformIds.size() + 1);

    const struct {
        const char* name;
        Result answer;
        bool withLogger;
    } hosts[] = {
        {"refusing every call, without a logger", Result(8, "refused"), false},
        {"short of memory for every call", Result::outOfMemory(), true},
    };
    // Each host refuses every call, with or without a logger. Register still returns 0 without
    // throwing, the calls match the willing host, and nothing is logged.
    for (const auto& c : hosts) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.answer = c.answer;
        host.withLogger = c.withLogger;
        int32_t accepted = -2;
        EXPECT_NO_THROW(accepted = quorimagesdkplugin_register(&host));
        EXPECT_EQ(accepted, 0);
        EXPECT_EQ(QuorImageSdk::getLogger(), c.withLogger ? &host.logger : nullptr);
        EXPECT_NO_THROW(quorimagesdkplugin_unregister(&host));
        EXPECT_EQ(host.calls, willing.calls);
        EXPECT_TRUE(host.logger.lines().empty());
    }
}

TEST_F(PluginRegistrarTest, AFailureMidRegisterUndoesItAndRethrows)
{
    RecordingHost host;
    PluginRegistrar registrar(kFailingTable);
    // The malformed id throws a Result. The first factory and the manager are unregistered in
    // reverse order, and the logger is cleared.
    EXPECT_THROW(registrar.registerWith(&host), Result);
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "getLogger",
                              "registerComputeDeviceManager " + kCuda,
                              std::string("registerTransformFactory ") + firstId() + " " + kCuda,
                              std::string("unregisterTransformFactory ") + firstId() + " " + kCuda,
                              "unregisterComputeDeviceManager " + kCuda,
                          }));
    EXPECT_EQ(QuorImageSdk::getLogger(), nullptr);
    EXPECT_FALSE(registrar.isRegistered());
    ASSERT_EQ(host.logger.lines().size(), 1u);
    // One level 1 line is logged, starting with the registration failure prefix.
    EXPECT_EQ(host.logger.lines()[0].level, 1);
    EXPECT_EQ(host.logger.lines()[0].text.rfind("[QUOR Image SDK]Cuda platform registration failed: ", 0), 0u);
    host.calls.clear();
    // Nothing is left registered, so unregister makes no calls.
    registrar.unregisterFrom(&host);
    EXPECT_TRUE(host.calls.empty()) << "nothing is left to unregister";
}

#if defined(CUDACPU_STANDIN)
TEST_F(PluginRegistrarTest, AManagerThatCannotCountDevicesRegistersNothing)
{
    RecordingHost host;
    PluginRegistrar registrar(kTable);
    // The next cudaGetDeviceCount fails, so building the manager throws a runtime_error.
    cudacpu::testing::failNextCall("cudaGetDeviceCount", cudaErrorInitializationError);
    try {
        registrar.registerWith(&host);
        ADD_FAILURE() << "registered";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "CudaComputeDeviceManager: cuda error: cudaErrorInitializationError");
    }
    // Only getLogger was called before the failure, and the failure is logged once with the
    // exception text.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"getLogger"}));
    EXPECT_EQ(QuorImageSdk::getLogger(), nullptr);
    ASSERT_EQ(host.logger.lines().size(), 1u);
    EXPECT_EQ(host.logger.lines()[0].text, "[QUOR Image SDK]Cuda platform registration failed: std::exception "
                                           "'CudaComputeDeviceManager: cuda error: cudaErrorInitializationError' "
                                           "occurred");
}
#endif

// The module's own table registers exactly the transforms that have their factory and renderer.
TEST_F(PluginRegistrarTest, TheModuleRegistersTheTransformsThatAreBuilt)
{
    RecordingHost host;
    PluginRegistrar registrar(pluginTransforms());
    registrar.registerWith(&host);
    std::vector<std::string> registered;
    // Each factory registration call carries the 36-character UUID after its first space.
    for (const std::string& call : host.calls) {
        if (call.starts_with("registerTransformFactory ")) {
            registered.push_back(call.substr(call.find(' ') + 1, 36));
        }
    }
    EXPECT_EQ(registered, TestSupport::kModuleTransformIds);
    registrar.unregisterFrom(&host);
}

TEST(PluginTransforms, TheModuleListsItsElevenTransformsInRegistrationOrder)
{
    const char* expected[] = {
        "d1941b1a-1373-11eb-adc1-0242ac120002", "884c5ba5-1374-11eb-adc1-0242ac120002",
        "68676518-1374-11eb-adc1-0242ac120002", "19dafec0-1374-11eb-adc1-0242ac120002",
        "1d8e82f8-1374-11eb-adc1-0242ac120002", "23e42716-1374-11eb-adc1-0242ac120002",
        "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce", "2da91e32-1374-11eb-adc1-0242ac120002",
        "32c584aa-1374-11eb-adc1-0242ac120002", "3e4f3744-1374-11eb-adc1-0242ac120002",
        "446f5638-9ff4-478e-b15f-d1e6299b6530",
    };
    const auto transforms = pluginTransforms();
    // The module's table must have exactly eleven rows, in this order.
    ASSERT_EQ(transforms.size(), std::size(expected));
    for (size_t i = 0; i < transforms.size(); ++i) {
        EXPECT_STREQ(transforms[i].transformId(), expected[i]) << "row " << i;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
