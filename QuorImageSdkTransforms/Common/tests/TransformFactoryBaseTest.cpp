// The factory every transform derives from, driven through a test transform whose checks the
// test makes fail.
#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdk/Types/UUID.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace QuorImageSdkTransforms::Common {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::createMetaElement;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Transform::ITransformAbstraction;
using QuorImageSdk::Transform::ITransformInstance;
using QuorImageSdk::Transform::ITransformInstanceBuilder;
using QuorImageSdk::Types::UUID;

// The id and tag are functions rather than constants because the traits store function pointers,
// as testTraits assigns them.
const char* testId()
{
    return "aaaaaaaa-0000-4000-8000-0000000000aa";
}
const char* testTag()
{
    return "TestParameters";
}
const char* keyAlpha()
{
    return "alpha";
}
const char* keyBeta()
{
    return "beta";
}

// alpha as UInt32 3 and beta as Float 1.5; keys are given as the key functions.
const DefaultParameter kDefaults[] = {
    {keyAlpha, DefaultParameter::Type::UInt32, 3},
    {keyBeta, DefaultParameter::Type::Float, 1.5},
};

// Starts from Debayer's row and overrides some fields; those left alone, such as the
// empty-descriptor and invalid-capability messages, stay Debayer's, which the tests later expect.
// The index message's <index> placeholder is filled with the requested index.
TransformTraits testTraits(bool withDefaults)
{
    TransformTraits traits = transformTraits(TransformKind::Debayer);
    traits.transformId = testId;
    traits.parametersTag = testTag;
    traits.hasDefaults = withDefaults;
    traits.defaults = withDefaults ? std::span<const DefaultParameter>(kDefaults) : std::span<const DefaultParameter>();
    traits.missingElementsStatus = withDefaults ? nullptr : "Missing Metadata or Parameters";
    traits.initialStatus = withDefaults ? "Missing Metadata" : "Missing Metadata or Parameters";
    traits.streaming = true;
    traits.weight = 33;
    traits.indexMessage = "Test index '<index>' is out of bounds.";
    return traits;
}

const TransformTraits& withDefaultsTraits()
{
    // A function-local static, so a reference to these traits stays valid after the call returns.
    static const TransformTraits traits = testTraits(true);
    return traits;
}
const TransformTraits& withoutDefaultsTraits()
{
    static const TransformTraits traits = testTraits(false);
    return traits;
}

// What the test transform's checks do: a descriptor property "fail" with ResultCodeInvalidValue or
// ResultCodeInvalidState makes the configuration throw that code; a parameter "cure" set true lets
// a code-8 descriptor pass.
class TestFactory final : public TransformFactoryBase {
public:
    TestFactory(SharedPtr<ITransformInstanceBuilder> builder, const TransformTraits& traits)
        : TransformFactoryBase(std::move(builder), traits)
    {
    }

protected:
    // Failure 7 always throws; 8 throws unless the parameters set cure to true. Otherwise the
    // output is a copy of the descriptor tagged testOutput, with alpha taken from the parameters,
    // or 0 when there are none.
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override
    {
        int failure = 0;
        bool cure = false;
        metadata->getPropertyAs("fail", failure);
        if (parameters) {
            parameters->getPropertyAs("cure", cure);
        }
        if (failure == 7 || (failure == 8 && !cure)) {
            throw Result(failure, "check failed");
        }
        auto output = metadata->clone("testOutput");
        // getRequiredPropertyAs is used because the defaults or given parameters are expected to
        // hold alpha.
        output->setPropertyAs("alpha", parameters ? parameters->getRequiredPropertyAs<uint32_t>(keyAlpha()) : 0u);
        return output;
    }
};

// A builder that keeps what the abstraction hands it.
class RecordingBuilder final : public ITransformInstanceBuilder {
public:
    void destroy() override { delete this; }
    // Records the metadata, parameters and streaming flag it receives, and returns no instance.
    SharedPtr<ITransformInstance> createInstance(const UUID&, const UUID&, SharedPtr<IMetaElement> inputMetadata,
                                                 SharedPtr<IMetaElement> parameters, uint64_t, bool streaming,
                                                 uint64_t) override
    {
        seenMetadata = std::move(inputMetadata);
        seenParameters = std::move(parameters);
        seenStreaming = streaming;
        return {};
    }
    bool supportsPlatform(const UUID&, const UUID&) const override { return true; }
    uint64_t getPlatformCount(const UUID&) const override { return 1; }
    const UUID& getPlatformId(const UUID&, uint64_t) const override { return QuorImageSdk::Platform::cudaPlatformId(); }

    SharedPtr<IMetaElement> seenMetadata;
    SharedPtr<IMetaElement> seenParameters;
    bool seenStreaming = false;

private:
    // The private destructor forces deletion through destroy, so the builder must live on the
    // heap.
    ~RecordingBuilder() = default;
};

SharedPtr<IMetaElement> descriptor(int failure = 0)
{
    auto element = createMetaElement("testDescriptor");
    // storedWidth gives the capability content to compare, which a test later changes to 9.
    element->setPropertyAs("storedWidth", 8u);
    if (failure != 0) {
        element->setPropertyAs("fail", failure);
    }
    return element;
}

SharedPtr<IMetaElement> parameterElement(const char* key, uint32_t value)
{
    auto element = createMetaElement(testTag());
    element->setPropertyAs(key, value);
    return element;
}

class TransformFactoryBaseTest : public testing::Test {
protected:
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> makeFactory(const TransformTraits& traits)
    {
        return SharedPtr<QuorImageSdk::Transform::ITransformFactory>(new TestFactory(m_builder, traits));
    }

    // m_recorder is declared first, so it exists before m_builder takes ownership of it; the raw
    // pointer stays for inspecting what was recorded.
    RecordingBuilder* m_recorder = new RecordingBuilder();
    SharedPtr<ITransformInstanceBuilder> m_builder{m_recorder};
};

TEST_F(TransformFactoryBaseTest, ANewFactoryReportsItsStatusAndHoldsItsDefaults)
{
    auto factory = makeFactory(withDefaultsTraits());
    // Without metadata the status is code 7 with the traits' initial text.
    EXPECT_EQ(factory->getStatus().getCode(), 7);
    EXPECT_STREQ(factory->getStatus().getMessage(), "Missing Metadata");
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(factory->getMetadata(), nullptr);
    SharedPtr<IMetaElement> capability;
    const Result index = factory->getOutputCapability(0, capability);
    // No output exists yet, so even index 0 gets code 4 with <index> replaced by 0.
    EXPECT_EQ(index.getCode(), 4);
    EXPECT_STREQ(index.getMessage(), "Test index '0' is out of bounds.");

    IMetaElement* defaults = factory->getParameters();
    ASSERT_NE(defaults, nullptr);
    EXPECT_STREQ(defaults->getTag(), "TestParameters");
    EXPECT_EQ(defaults->getProperty("alpha")->getTypeCategory(), 1) << "Int";
    EXPECT_EQ(defaults->getRequiredPropertyAs<uint32_t>("alpha"), 3u);
    EXPECT_EQ(defaults->getRequiredPropertyAs<float>("beta"), 1.5f);

    // Given parameters are merged into a copy of the defaults; null brings the very defaults back.
    ASSERT_TRUE(factory->setParameters(parameterElement("alpha", 9)).isSuccess());
    // Given parameters are merged into a new element rather than into the defaults.
    EXPECT_NE(factory->getParameters(), defaults);
    EXPECT_EQ(factory->getParameters()->getRequiredPropertyAs<uint32_t>("alpha"), 9u);
    EXPECT_EQ(factory->getParameters()->getRequiredPropertyAs<float>("beta"), 1.5f);
    // The defaults element itself keeps alpha at 3.
    EXPECT_EQ(defaults->getRequiredPropertyAs<uint32_t>("alpha"), 3u);
    ASSERT_TRUE(factory->setParameters({}).isSuccess());
    EXPECT_EQ(factory->getParameters(), defaults);
    EXPECT_EQ(factory->getStatus().getCode(), 7) << "no metadata: no validation";
}

TEST_F(TransformFactoryBaseTest, OnlyCode8BecomesTheStatus)
{
    auto factory = makeFactory(withDefaultsTraits());
    // A null descriptor gets code 6 with Debayer's message, inherited through testTraits.
    const Result empty = factory->setMetadata({});
    EXPECT_EQ(empty.getCode(), 6);
    EXPECT_STREQ(empty.getMessage(), "Empty input static picture descriptor has been provided.");

    // ResultCodeInvalidState: success, the status says why, no output.
    EXPECT_TRUE(factory->setMetadata(descriptor(8)).isSuccess());
    EXPECT_EQ(factory->getStatus().getCode(), 8);
    EXPECT_STREQ(factory->getStatus().getMessage(), "check failed");
    EXPECT_FALSE(factory->isValid());

    // Parameters that make the check pass turn the factory valid.
    auto cure = createMetaElement(testTag());
    cure->setPropertyAs("cure", true);
    // New parameters are checked against the stored descriptor, and cure lets it pass.
    EXPECT_TRUE(factory->setParameters(cure).isSuccess());
    EXPECT_TRUE(factory->getStatus().isSuccess());
    ASSERT_TRUE(factory->isValid());
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(factory->getOutputCapability(0, capability).isSuccess());
    EXPECT_STREQ(capability->getTag(), "testOutput");
    // There is exactly one output, so index 1 gets code 4.
    const Result second = factory->getOutputCapability(1, capability);
    EXPECT_EQ(second.getCode(), 4);
    EXPECT_STREQ(second.getMessage(), "Test index '1' is out of bounds.");

    // Another code is returned; status and output stay, the descriptor is stored all the same.
    const auto refused = descriptor(7);
    // Code 7 is returned to the caller; the earlier status and output stay in place.
    const Result failure = factory->setMetadata(refused);
    EXPECT_EQ(failure.getCode(), 7);
    EXPECT_TRUE(factory->getStatus().isSuccess());
    EXPECT_TRUE(factory->isValid());
    EXPECT_EQ(factory->getMetadata(), refused.get());
}

TEST_F(TransformFactoryBaseTest, ACapabilityOfEqualContentCreatesTheAbstraction)
{
    auto factory = makeFactory(withDefaultsTraits());
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    auto other = createMetaElement("testOutput");
    // With no output, any capability is refused with code 5.
    EXPECT_EQ(factory->createTransform(other.get(), transform).getCode(), 5) << "no output yet";

    const auto metadata = descriptor();
    ASSERT_TRUE(factory->setMetadata(metadata).isSuccess());
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(factory->getOutputCapability(0, capability).isSuccess());
    // A clone has equal content but is another object, and it is accepted, so the match is by
    // content.
    const auto equal = capability->clone(nullptr);
    ASSERT_TRUE(factory->createTransform(equal.get(), transform).isSuccess());
    EXPECT_EQ(transform->getWeight(), 33);
    EXPECT_TRUE(transform->isStreaming());
    EXPECT_EQ(transform->getTransformId(), UUID(testId()));
    SharedPtr<ITransformInstance> instance;
    const auto& cuda = QuorImageSdk::Platform::cudaPlatformId();
    // createInstance passes the factory's own metadata and parameter objects and the traits'
    // streaming flag to the builder.
    ASSERT_TRUE(transform->createInstance(cuda, cuda, cuda, 1, instance).isSuccess());
    EXPECT_EQ(m_recorder->seenMetadata.get(), metadata.get());
    EXPECT_EQ(m_recorder->seenParameters.get(), factory->getParameters());
    EXPECT_TRUE(m_recorder->seenStreaming);

    const auto changed = capability->clone(nullptr);
    // One changed property is enough to refuse the selection with Debayer's inherited message.
    changed->setPropertyAs("storedWidth", 9u);
    const Result selection = factory->createTransform(changed.get(), transform);
    EXPECT_EQ(selection.getCode(), 5);
    EXPECT_STREQ(selection.getMessage(), "Debayer: Invalid output capability selected.");
    EXPECT_EQ(factory->createTransform(nullptr, transform).getCode(), 5);
}

TEST_F(TransformFactoryBaseTest, SequenceAndConstraintQueriesAreRefused)
{
    auto factory = makeFactory(withDefaultsTraits());
    SharedPtr<QuorImageSdk::IInterfaceObject> sequence;
    const Result noSequence = factory->createTransformSequence(nullptr, sequence);
    // Sequence creation is always refused with code 1; both constraint queries with code 9.
    EXPECT_EQ(noSequence.getCode(), 1);
    EXPECT_STREQ(noSequence.getMessage(), "TransformFactory can't create TransformSequence.");
    SharedPtr<IMetaElement> constraints;
    const Result metadata = factory->getMetadataConstraints(constraints);
    EXPECT_EQ(metadata.getCode(), 9);
    EXPECT_STREQ(metadata.getMessage(), "Metadata constraints are not implemented.");
    const Result parameters = factory->getParameterConstraints(constraints);
    EXPECT_EQ(parameters.getCode(), 9);
    EXPECT_STREQ(parameters.getMessage(), "Parameters constraints are not implemented.");
}

TEST_F(TransformFactoryBaseTest, AFactoryWithoutDefaultsWaitsForBothElements)
{
    auto factory = makeFactory(withoutDefaultsTraits());
    // Without defaults, no parameters exist until some are given.
    EXPECT_EQ(factory->getParameters(), nullptr);
    ASSERT_TRUE(factory->setMetadata(descriptor()).isSuccess());
    // Metadata alone is not enough; the status names both elements.
    EXPECT_EQ(factory->getStatus().getCode(), 7);
    EXPECT_STREQ(factory->getStatus().getMessage(), "Missing Metadata or Parameters");
    EXPECT_FALSE(factory->isValid());

    const auto given = parameterElement("alpha", 4);
    ASSERT_TRUE(factory->setParameters(given).isSuccess());
    // Without defaults, the given element is kept as is, not merged into a copy.
    EXPECT_EQ(factory->getParameters(), given.get()) << "kept as given";
    EXPECT_TRUE(factory->isValid());
    // Clearing the parameters makes the factory invalid again.
    ASSERT_TRUE(factory->setParameters({}).isSuccess());
    EXPECT_FALSE(factory->isValid());
    EXPECT_STREQ(factory->getStatus().getMessage(), "Missing Metadata or Parameters");
}

// The rows of the module's transforms: their defaults as typed elements and their formatted
// index messages.
TEST(TransformTraits, RowsHoldTheirDefaultsAndMessages)
{
    const auto debayer = makeDefaultParameters(transformTraits(TransformKind::Debayer));
    ASSERT_TRUE(debayer);
    EXPECT_STREQ(debayer->getTag(), "DebayerParameters");
    // Seven default properties, and debayerMethod is not one of them.
    EXPECT_EQ(debayer->getPropertyCount(), 7u);
    EXPECT_EQ(debayer->getRequiredPropertyAs<uint32_t>("vemo5Sw_sharpnessBlue"), 50u);
    EXPECT_FALSE(debayer->getProperty("debayerMethod"));

    const auto denoise = makeDefaultParameters(transformTraits(TransformKind::Denoise));
    EXPECT_EQ(denoise->getRequiredPropertyAs<float>("factorK"), 2.5f);
    EXPECT_EQ(denoise->getRequiredPropertyAs<int32_t>("requiredStoredWidthAlignment"), 8);
    const auto afa = makeDefaultParameters(transformTraits(TransformKind::AfaScaler));
    EXPECT_FALSE(afa->getRequiredPropertyAs<bool>("applyVFlip"));
    // LuMa3d has no defaults, so nothing is built.
    EXPECT_FALSE(makeDefaultParameters(transformTraits(TransformKind::LuMa3d)));

    // BufferScaler puts the index into its message; ImageInput uses fixed text.
    EXPECT_EQ(outputCapabilityIndexMessage(transformTraits(TransformKind::BufferScaler), 3),
              "Requested BufferScaler output capability index '3' is out of bounds.");
    EXPECT_EQ(outputCapabilityIndexMessage(transformTraits(TransformKind::ImageInput), 3),
              "Image Input: Invalid output capability index.");
    // Each row's kind equals its position, so transformTraits can index rows by kind.
    for (uint32_t i = 0; i < kTransformKindCount; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(transformTraits(static_cast<TransformKind>(i)).kind), i);
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
