// The buffer conversion's factory: no validation before both elements are there, the
// parameters taken as given, and the refusals of createTransform.
#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionFactory.h"

#include "PictureDescriptors.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/Types/UUID.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdkTransforms::Common::BufferConversion {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using TestSupport::pictureDescriptor;

// Parameter element carrying only the target pixel format.
SharedPtr<IMetaElement> target(const char* format)
{
    auto parameters = Meta::createMetaElement("BufferConversionParameters");
    parameters->setPropertyAs("targetPixelFormat", format);
    return parameters;
}

class BufferConversionFactoryTest : public testing::Test {
protected:
    // Each test gets a fresh factory built from an empty argument, so it starts with neither
    // metadata nor parameters.
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> m_factory{new BufferConversionFactory({})};
};

// Metadata alone is accepted, but the factory stays invalid until parameters arrive too.
TEST_F(BufferConversionFactoryTest, NothingIsValidatedBeforeBothElementsAreThere)
{
    EXPECT_EQ(m_factory->getParameters(), nullptr);
    ASSERT_TRUE(m_factory->setMetadata(pictureDescriptor("rgb/float/interleaved", 8, 4)).isSuccess());
    // setMetadata itself succeeded; the missing parameters show only in the status.
    EXPECT_EQ(m_factory->getStatus().getCode(), 7);
    EXPECT_STREQ(m_factory->getStatus().getMessage(), "Missing Metadata or Parameters.");
    EXPECT_FALSE(m_factory->isValid());
    // A non-null placeholder shows that getOutputCapability(0) clears the out-parameter while
    // there is no output yet.
    SharedPtr<IMetaElement> capability = Meta::createMetaElement("placeholder");
    ASSERT_TRUE(m_factory->getOutputCapability(0, capability).isSuccess());
    EXPECT_EQ(capability.get(), nullptr);
    // Index 1 is already out of bounds, with code 4, before the factory is valid.
    const Result index = m_factory->getOutputCapability(1, capability);
    EXPECT_EQ(index.getCode(), 4);
    EXPECT_STREQ(index.getMessage(), "Requested BufferConversion output capability index '1' is out of bounds.");

    const auto parameters = target("aycbcr/ushort/interleaved");
    ASSERT_TRUE(m_factory->setParameters(parameters).isSuccess());
    // The factory keeps the very element passed in, not a copy.
    EXPECT_EQ(m_factory->getParameters(), parameters.get()) << "taken as given";
    ASSERT_TRUE(m_factory->isValid());
    ASSERT_TRUE(m_factory->getOutputCapability(0, capability).isSuccess());
    // Once valid, capability 0 carries the target pixel format.
    EXPECT_EQ(capability->getRequiredPropertyAs<std::string>("pixelFormat"), "aycbcr/ushort/interleaved");
}

// Clearing the parameters is accepted but puts the factory back into the missing-parameters state;
// a capability fetched earlier then no longer creates a transform.
TEST_F(BufferConversionFactoryTest, NullParametersOnAValidFactoryMakeItInvalid)
{
    ASSERT_TRUE(m_factory->setParameters(target("rgb/ushort/interleaved")).isSuccess());
    ASSERT_TRUE(m_factory->setMetadata(pictureDescriptor("rgb/float/interleaved", 8, 4)).isSuccess());
    ASSERT_TRUE(m_factory->isValid());
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(m_factory->getOutputCapability(0, capability).isSuccess());

    ASSERT_TRUE(m_factory->setParameters({}).isSuccess());
    EXPECT_EQ(m_factory->getParameters(), nullptr);
    EXPECT_EQ(m_factory->getStatus().getCode(), 8);
    EXPECT_STREQ(m_factory->getStatus().getMessage(), "Missing parameters.");
    EXPECT_FALSE(m_factory->isValid());
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    // createTransform fails with the status code, 8, and leaves the out-pointer empty.
    EXPECT_EQ(m_factory->createTransform(capability.get(), transform).getCode(), 8);
    EXPECT_FALSE(transform);
}

// New metadata is revalidated against the stored parameters: monochrome float cannot become rgb
// ushort, so the factory turns invalid although setMetadata succeeded, and a reachable target
// makes it valid again.
TEST_F(BufferConversionFactoryTest, ATargetTheInputCannotBecomeMakesTheFactoryInvalid)
{
    ASSERT_TRUE(m_factory->setParameters(target("rgb/ushort/interleaved")).isSuccess());
    ASSERT_TRUE(m_factory->setMetadata(pictureDescriptor("rgb/float/interleaved", 8, 4)).isSuccess());
    ASSERT_TRUE(m_factory->isValid());
    ASSERT_TRUE(m_factory->setMetadata(pictureDescriptor("monochrome/float", 8, 4)).isSuccess());
    EXPECT_EQ(m_factory->getStatus().getCode(), 8);
    EXPECT_STREQ(m_factory->getStatus().getMessage(),
                 "BufferConversionTransform doesn't support target pixel format 'rgb/ushort/interleaved'.");
    EXPECT_FALSE(m_factory->isValid());
    ASSERT_TRUE(m_factory->setParameters(target("monochrome/ushort")).isSuccess());
    EXPECT_TRUE(m_factory->isValid());
}

// An input format the conversion cannot take is refused in setMetadata's own Result, while the
// status keeps its earlier message; an empty descriptor is refused with code 6.
TEST_F(BufferConversionFactoryTest, AnInputItDoesNotConvertIsReturnedAndTheStatusKept)
{
    ASSERT_TRUE(m_factory->setParameters(target("rgb/ushort/interleaved")).isSuccess());
    const Result refused = m_factory->setMetadata(pictureDescriptor("rgba/float/interleaved", 8, 4));
    EXPECT_EQ(refused.getCode(), 7);
    EXPECT_STREQ(refused.getMessage(), "Buffer Conversion supports only rgb_float_interleaved and monochrome_float "
                                       "input formats. Provided 'rgba/float/interleaved'.");
    EXPECT_STREQ(m_factory->getStatus().getMessage(), "Missing Metadata or Parameters.");

    const Result empty = m_factory->setMetadata({});
    EXPECT_EQ(empty.getCode(), 6);
    EXPECT_STREQ(empty.getMessage(), "Empty input static picture descriptor has been provided.");
}

// The state is checked first (code 8 before any set-up), then the selection is compared with the
// output capability.
TEST_F(BufferConversionFactoryTest, CreateTransformNeedsTheOutputItSelects)
{
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    const auto other = pictureDescriptor("rgb/ushort/interleaved", 8, 4);
    const Result noOutput = m_factory->createTransform(other.get(), transform);
    EXPECT_EQ(noOutput.getCode(), 8);
    EXPECT_STREQ(noOutput.getMessage(), "BufferConversion: invalid state");

    ASSERT_TRUE(m_factory->setParameters(target("rgb/ushort/interleaved")).isSuccess());
    ASSERT_TRUE(m_factory->setMetadata(pictureDescriptor("rgb/float/interleaved", 8, 4)).isSuccess());
    // Same format as the target but 9 pixels wide against the input's 8, so it does not match and
    // is refused with code 5.
    const Result selection =
        m_factory->createTransform(pictureDescriptor("rgb/ushort/interleaved", 9, 4).get(), transform);
    EXPECT_EQ(selection.getCode(), 5);
    EXPECT_STREQ(selection.getMessage(), "BufferConversion: Invalid output capability selected.");

    // other is a separate element built before set-up and equal in content to the capability, so
    // the match goes by content, not by pointer.
    ASSERT_TRUE(m_factory->createTransform(other.get(), transform).isSuccess());
    EXPECT_EQ(transform->getTransformId(), QuorImageSdk::Types::UUID("884c5ba5-1374-11eb-adc1-0242ac120002"));
    EXPECT_EQ(transform->getWeight(), 22);
    EXPECT_FALSE(transform->isStreaming());
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::BufferConversion
