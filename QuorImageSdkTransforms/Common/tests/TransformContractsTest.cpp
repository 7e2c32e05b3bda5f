#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Metadata::IPropertyValue;

// An element that records its tag in a log when its last reference goes; it holds nothing.
class ReleaseProbe final : public IMetaElement {
public:
    ReleaseProbe(const char* tag, std::vector<std::string>& log)
        : m_tag(tag)
        , m_log(log)
    {
    }

    void destroy() override
    {
        m_log.push_back(m_tag);
        delete this;
    }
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

class ExampleConfig final : public TransformConfigBase {
public:
    using TransformConfigBase::TransformConfigBase;
};

TEST(TransformConfigBase, HandsOutItsElementsAndAcceptsNoParameters)
{
    SharedPtr<IMetaElement> metadata = QuorImageSdk::Metadata::createMetaElement("quorRawPictureTrackDescriptor");
    IMetaElement* const element = metadata.get();
    const ExampleConfig config(std::move(metadata), SharedPtr<IMetaElement>());
    EXPECT_FALSE(metadata); // moved in, not copied
    EXPECT_EQ(config.getMetadata(), element);
    EXPECT_EQ(config.getParameters(), nullptr);
}

TEST(TransformConfigBase, KeepsItsElementsUntilDestroyedThenReleasesParametersFirst)
{
    std::vector<std::string> released;
    {
        std::unique_ptr<TransformConfigBase> config =
            std::make_unique<ExampleConfig>(SharedPtr<IMetaElement>(new ReleaseProbe("metadata", released)),
                                            SharedPtr<IMetaElement>(new ReleaseProbe("parameters", released)));
        EXPECT_STREQ(config->getParameters()->getTag(), "parameters");
        EXPECT_TRUE(released.empty());
    }
    EXPECT_EQ(released, (std::vector<std::string>{"parameters", "metadata"}));
}

// Tools of a platform without device state: everything completes at once.
class ImmediateTools final : public TransformPlatformTools {
public:
    ImmediateTools()
        : TransformPlatformTools(&QuorImageSdk::Platform::cpuPlatformId())
    {
    }

    QuorImageSdk::Result waitForFuture(QuorImageSdk::Platform::ICommandQueueProvider*,
                                       QuorImageSdk::Platform::ITaskFuture*) override
    {
        return QuorImageSdk::Result::success();
    }
    SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider*) override
    {
        return {};
    }
    SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createProxyFuture(const SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future,
                      std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&&) override
    {
        return future;
    }
    bool isSupported() override { return true; }
};

TEST(TransformPlatformTools, ReportsItsPlatformAndKeepsTheBaseDeviceActivation)
{
    const std::shared_ptr<TransformPlatformTools> tools = std::make_shared<ImmediateTools>();
    EXPECT_EQ(tools->getPlatformId(), &QuorImageSdk::Platform::cpuPlatformId());
    EXPECT_NO_THROW(tools->activateDevice(nullptr));
    EXPECT_TRUE(tools->isSupported());
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
