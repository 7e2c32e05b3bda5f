/*
 * Tests for the parts shared by the transforms. TransformConfigBase takes ownership of its
 * metadata and parameter elements and releases the parameters before the metadata. Every
 * transform's configuration throws code 6 with its traits' message when the descriptor is null.
 * The base TransformPlatformTools keeps its device activation and synchronisation. ReleaseProbe is
 * an element with no content that logs its tag when destroyed, which lets a test observe release
 * order. ImmediateTools is a CPU tools subclass whose futures need no waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AfaScalerTestClips.h"
#include "LuMa3dTestParameters.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerConfig.h"
#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerConfig.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerConfig.h"
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseConfig.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputConfig.h"
#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dConfig.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuConfig.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerConfig.h"
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelConfig.h"
#include "UserDeadPixelTestParameters.h"

#include <functional>

namespace QuorImageSdkTransforms::Common {
namespace {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Metadata::IPropertyValue;

// An element that records its tag in a log when its last reference goes; it holds nothing.
class ReleaseProbe final : public IMetaElement {
public:
    // Keeps the tag pointer and a reference to the log, not copies; both must outlive the probe,
    // as the literals and the test's vector do.
    ReleaseProbe(const char* tag, std::vector<std::string>& log)
        : m_tag(tag)
        , m_log(log)
    {
    }

    // Logs before deleting itself, since the members are gone after delete this.
    void destroy() override
    {
        m_log.push_back(m_tag);
        delete this;
    }
    // Every remaining member answers empty, zero, false or null, so the probe carries no
    // properties or sub-elements.
    SharedPtr<IMetaElement> clone(const char*) const override { return {}; }
    const char* getTag() const override { return m_tag; }
    size_t getPropertyCount() const override { return 0; }
    bool getPropertyAt(size_t, const char*&, SharedPtr<IPropertyValue>&) const override { return false; }
    SharedPtr<IPropertyValue> getProperty(const char*) const override { return {}; }
    void setProperty(const char*, const SharedPtr<IPropertyValue>&) override {}
    bool removeProperty(const char*) override { return false; }
    size_t getSubElementCount() const override { return 0; }
    const IMetaElement* getSubElement(size_t) const override { return nullptr; }
    IMetaElement* getSubElement(size_t) override { return nullptr; }
    size_t getSubElementCount(const char*) const override { return 0; }
    const IMetaElement* getSubElement(const char*, size_t) const override { return nullptr; }
    IMetaElement* getSubElement(const char*, size_t) override { return nullptr; }
    IMetaElement* addSubElement(const char*) override { return nullptr; }
    void addSubElement(SharedPtr<IMetaElement>) override {}
    bool removeSubElement(size_t) override { return false; }
    bool removeSubElement(const char*, size_t) override { return false; }

private:
    const char* m_tag;
    std::vector<std::string>& m_log;
};

// A concrete class that takes TransformConfigBase's constructors unchanged, so the base can be
// built on its own.
class ExampleConfig final : public TransformConfigBase {
public:
    using TransformConfigBase::TransformConfigBase;
};

TEST(TransformConfigBase, HandsOutItsElementsAndAcceptsNoParameters)
{
    SharedPtr<IMetaElement> metadata = QuorImageSdk::Metadata::createMetaElement("quorRawPictureTrackDescriptor");
    IMetaElement* const element = metadata.get();
    const ExampleConfig config(std::move(metadata), SharedPtr<IMetaElement>());
    // The constructor takes the element by value, so the moved-from SharedPtr is empty afterwards.
    EXPECT_FALSE(metadata); // moved in, not copied
    // The very object passed in is handed back, not a copy.
    EXPECT_EQ(config.getMetadata(), element);
    // A null parameters element stays null.
    EXPECT_EQ(config.getParameters(), nullptr);
}

TEST(TransformConfigBase, KeepsItsElementsUntilDestroyedThenReleasesParametersFirst)
{
    std::vector<std::string> released;
    {
        // Held through a base-class pointer, so the destruction at the end of the scope runs
        // through TransformConfigBase.
        std::unique_ptr<TransformConfigBase> config =
            std::make_unique<ExampleConfig>(SharedPtr<IMetaElement>(new ReleaseProbe("metadata", released)),
                                            SharedPtr<IMetaElement>(new ReleaseProbe("parameters", released)));
        EXPECT_STREQ(config->getParameters()->getTag(), "parameters");
        // Nothing is released while the configuration lives.
        EXPECT_TRUE(released.empty());
    }
    EXPECT_EQ(released, (std::vector<std::string>{"parameters", "metadata"}));
}

// Tools of a platform without device state: everything completes at once.
class ImmediateTools final : public TransformPlatformTools {
public:
    // Passes the CPU platform id to the base, which getPlatformId reports back.
    ImmediateTools()
        : TransformPlatformTools(&QuorImageSdk::Platform::cpuPlatformId())
    {
    }

    QuorImageSdk::Result waitForFuture(QuorImageSdk::Platform::ICommandQueueProvider*,
                                       QuorImageSdk::Platform::ITaskFuture*) override
    {
        return QuorImageSdk::Result::success();
    }
    // No future is created, so a sample's future is null on this platform.
    SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider*) override
    {
        return {};
    }
    SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createProxyFuture(const SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future,
                      std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&&) override
    {
        // Returns the future unchanged and lets the kept objects go when the vector is dropped.
        return future;
    }
    bool isSupported() override { return true; }
};

TEST(TransformConfigurations, EveryConfigurationRefusesAMissingDescriptorWithCode6)
{
    using TestSupport::Failure;
    using TestSupport::thrownFailure;
    using Build = std::function<void(SharedPtr<IMetaElement>)>;
    // A transform's default parameter element, built from its traits' default rows.
    const auto defaults = [](TransformKind kind) { return makeDefaultParameters(transformTraits(kind)); };
    // BufferConversion needs a target pixel format in its parameters before it reads the
    // descriptor.
    const auto bufferConversionTarget = [] {
        auto parameters = QuorImageSdk::Metadata::createMetaElement("BufferConversionParameters");
        parameters->setPropertyAs("targetPixelFormat", "rgb/ushort/interleaved");
        return parameters;
    };
    // Parameters that pass the checks made before the descriptor is read.
    const struct {
        TransformKind kind;
        // Builds one configuration from the descriptor it is given; the result is discarded, since
        // only the throw is checked.
        Build build;
    } rows[] = {
        {TransformKind::AfaScaler,
         [](auto p) { AfaScaler::AfaScalerConfig(std::move(p), TestSupport::afaParameters(), true); }},
        {TransformKind::BufferConversion,
         [&](auto p) { BufferConversion::BufferConversionConfig(std::move(p), bufferConversionTarget(), true); }},
        {TransformKind::BufferScaler, [](auto p) { BufferScaler::BufferScalerConfig(std::move(p), {}); }},
        {TransformKind::Debayer,
         [&](auto p) { Debayer::DebayerConfig(std::move(p), defaults(TransformKind::Debayer)); }},
        {TransformKind::Denoise,
         [&](auto p) { Denoise::DenoiseConfig(std::move(p), defaults(TransformKind::Denoise), true); }},
        {TransformKind::ImageInput,
         [&](auto p) { ImageInput::ImageInputConfig(std::move(p), defaults(TransformKind::ImageInput)); }},
        {TransformKind::LuMa3d, [](auto p) { LuMa3d::LuMa3dConfig(std::move(p), TestSupport::luMa3dParameters()); }},
        {TransformKind::LuMaTaLu,
         [&](auto p) { LuMaTaLu::LuMaTaLuConfig(std::move(p), defaults(TransformKind::LuMaTaLu), true); }},
        {TransformKind::PrepDebayer,
         [&](auto p) { PrepDebayer::PrepDebayerConfig(std::move(p), defaults(TransformKind::PrepDebayer), true); }},
        {TransformKind::QuorcoreReconstruction,
         [&](auto p) {
             QuorcoreReconstruction::QuorcoreReconstructionConfig(
                 std::move(p), defaults(TransformKind::QuorcoreReconstruction), true);
         }},
        {TransformKind::UserDeadPixel,
         [](auto p) {
             UserDeadPixel::UserDeadPixelConfig(std::move(p), TestSupport::deadPixelParameters({{2, 2}}));
         }},
    };
    // A transform kind added without a row here stops the build, not just this test.
    static_assert(std::size(rows) == kTransformKindCount);
    for (const auto& row : rows) {
        const TransformTraits& traits = transformTraits(row.kind);
        // Each build gets a null descriptor and must throw a Result with code 6 and its own
        // traits' empty-descriptor message.
        EXPECT_EQ(thrownFailure([&] { row.build({}); }), (Failure{6, traits.emptyDescriptorMessage}))
            << traits.emptyDescriptorMessage;
    }
}

TEST(TransformPlatformTools, ReportsItsPlatformAndKeepsTheBaseDeviceActivationAndSynchronisation)
{
    const std::shared_ptr<TransformPlatformTools> tools = std::make_shared<ImmediateTools>();
    EXPECT_EQ(tools->getPlatformId(), &QuorImageSdk::Platform::cpuPlatformId());
    // activateDevice and synchronize are not overridden in ImmediateTools, so the base versions
    // run, here with null arguments.
    EXPECT_NO_THROW(tools->activateDevice(nullptr));
    EXPECT_TRUE(tools->synchronize(nullptr).isSuccess());
    EXPECT_TRUE(tools->isSupported());
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
