// The buffer scaler's configuration and factory: the bound of each transfer curve, the formats
// it takes, and a factory that knows no parameters.
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerFactory.h"
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerConfig.h"

#include "PictureDescriptors.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/Types/UUID.h"
#include "QuorImageSdk/tests/ThrownResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::BufferScaler {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using TestSupport::Failure;
using TestSupport::pictureDescriptor;
using TestSupport::thrownFailure;

// Only the descriptor is given; the second argument is left empty.
BufferScalerConfig makeConfig(const SharedPtr<IMetaElement>& descriptor)
{
    return BufferScalerConfig(SharedPtr<IMetaElement>(descriptor), {});
}

// rowElements is width times channels: 37 for monochrome, 37 × 3 = 111 for rgb and 37 × 4 = 148
// for rgba; rowCount is the height.
TEST(BufferScalerConfig, CountsTheFloatsOfARowByFormat)
{
    struct Case {
        const char* format;
        uint64_t rowElements;
    };
    for (const Case& c :
         {Case{"monochrome/float", 37}, Case{"rgb/float/interleaved", 111}, Case{"rgba/float/interleaved", 148}}) {
        const BufferScalerConfig config = makeConfig(pictureDescriptor(c.format, 37, 23));
        EXPECT_EQ(config.rowElements(), c.rowElements) << c.format;
        EXPECT_EQ(config.rowCount(), 23u) << c.format;
    }
}

// Only Telu3 clamps at 1.0; Telu4, linear and BT.1886 all clamp at the float nearest 1.15.
TEST(BufferScalerConfig, TheUpperBoundIsOneForTelu3And1Point15OtherWise)
{
    const BufferScalerConfig telu3 = makeConfig(pictureDescriptor("rgb/float/interleaved", 4, 2, "Telu3"));
    // Exact equality: the scale must come out as this very float, not merely close to it.
    EXPECT_EQ(telu3.scale(), 1.5259022e-05f);
    EXPECT_EQ(telu3.maxValue(), 1.0f);
    for (const char* curve : {"Telu4", "linear", "BT.1886"}) {
        const BufferScalerConfig other = makeConfig(pictureDescriptor("rgb/float/interleaved", 4, 2, curve));
        // The float nearest 1.15, written out so that the exact comparison still matches.
        EXPECT_EQ(other.maxValue(), 1.1499999762f) << curve;
    }
}

// An unsupported format and a missing colour space each throw code 6; a colour space without a
// transfer curve and a descriptor without storedHeight throw code 1.
TEST(BufferScalerConfig, RefusesWhatItCannotScale)
{
    EXPECT_EQ(thrownFailure([] { makeConfig(pictureDescriptor("rgb/ushort/interleaved", 4, 2)); }),
              (Failure{6, "BufferScalerTransform does not support 'rgb/ushort/interleaved' pixel format."}));
    EXPECT_EQ(thrownFailure([] { makeConfig(pictureDescriptor("monochrome/float", 4, 2, nullptr, nullptr, nullptr)); }),
              (Failure{6, "BufferScaler needs the transfer curve of the picture's 'colorSpace' element, and the "
                          "descriptor has none."}));
    EXPECT_EQ(thrownFailure([] { makeConfig(pictureDescriptor("monochrome/float", 4, 2, nullptr)); }).code, 1)
        << "a colour space without a transfer curve";
    // A valid descriptor with storedHeight removed, so the height is the only thing missing.
    auto noHeight = pictureDescriptor("monochrome/float", 4, 2);
    noHeight->removeProperty(Meta::metaKeyStoredHeight());
    EXPECT_EQ(thrownFailure([&] { makeConfig(noHeight); }),
              (Failure{1, "Element 'uncompressedPictureTrackDescriptor' doesn't have 'storedHeight' property value "
                          "set."}));
}

class BufferScalerFactoryTest : public testing::Test {
protected:
    // A fresh scaler factory per test, built from an empty argument.
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> m_factory{new BufferScalerFactory({})};
};

// Before metadata, the status is code 7, and the factory is invalid and has no parameters.
TEST_F(BufferScalerFactoryTest, ANewFactoryHasNoParametersAndAnEmptyCapability)
{
    EXPECT_EQ(m_factory->getStatus().getCode(), 7);
    EXPECT_STREQ(m_factory->getStatus().getMessage(), "BufferScalerFactory: Missing Metadata");
    EXPECT_FALSE(m_factory->isValid());
    EXPECT_EQ(m_factory->getParameters(), nullptr);

    SharedPtr<IMetaElement> capability = Meta::createMetaElement("placeholder");
    // Capability 0 comes back null, which clears the placeholder; index 2 is out of bounds with
    // code 4.
    ASSERT_TRUE(m_factory->getOutputCapability(0, capability).isSuccess());
    EXPECT_EQ(capability.get(), nullptr);
    const Result index = m_factory->getOutputCapability(2, capability);
    EXPECT_EQ(index.getCode(), 4);
    EXPECT_STREQ(index.getMessage(), "Requested BufferScaler output capability index '2' is out of bounds.");
}

// A non-null parameter element is refused with code 1 and not stored; validity rests on the
// metadata alone and is unchanged, and only a null element is accepted.
TEST_F(BufferScalerFactoryTest, OnlyANullParameterElementIsAccepted)
{
    ASSERT_TRUE(m_factory->setMetadata(pictureDescriptor("rgb/float/interleaved", 8, 4)).isSuccess());
    const Result refused = m_factory->setParameters(Meta::createMetaElement("BufferScalerParameters"));
    EXPECT_EQ(refused.getCode(), 1);
    EXPECT_STREQ(refused.getMessage(), "BufferScaler doesn't know any parameters.");
    EXPECT_EQ(m_factory->getParameters(), nullptr);
    EXPECT_TRUE(m_factory->isValid());
    EXPECT_TRUE(m_factory->setParameters({}).isSuccess());
    EXPECT_TRUE(m_factory->isValid());
}

// A refused descriptor, unsupported or empty, is not stored: getMetadata still returns the element
// accepted before, and the factory stays valid.
TEST_F(BufferScalerFactoryTest, AFormatItCannotScaleIsRefusedBeforeItIsStored)
{
    const auto accepted = pictureDescriptor("monochrome/float", 8, 4);
    ASSERT_TRUE(m_factory->setMetadata(accepted).isSuccess());
    const Result refused = m_factory->setMetadata(pictureDescriptor("rgb/ushort/interleaved", 8, 4));
    EXPECT_EQ(refused.getCode(), 6);
    EXPECT_STREQ(refused.getMessage(), "BufferScalerTransform does not support 'rgb/ushort/interleaved' pixel format.");
    EXPECT_EQ(m_factory->getMetadata(), accepted.get());
    EXPECT_TRUE(m_factory->isValid());

    const Result empty = m_factory->setMetadata({});
    EXPECT_EQ(empty.getCode(), 6);
    EXPECT_STREQ(empty.getMessage(), "Empty input static picture descriptor has been provided.");
    EXPECT_EQ(m_factory->getMetadata(), accepted.get());
}

// The failure (code 6) is only returned: the status keeps code 7 from construction, and the
// factory stays invalid.
TEST_F(BufferScalerFactoryTest, ADescriptorWithoutColourSpaceIsReturnedAsAnError)
{
    const Result refused =
        m_factory->setMetadata(pictureDescriptor("monochrome/float", 8, 4, nullptr, nullptr, nullptr));
    EXPECT_EQ(refused.getCode(), 6);
    EXPECT_EQ(m_factory->getStatus().getCode(), 7) << "the status stays as it was";
    EXPECT_FALSE(m_factory->isValid());
}

// The output keeps the input's tag, pixel format and colour space but drops crop, base-image and
// processing-model properties; only a selection equal to it in content creates a transform.
TEST_F(BufferScalerFactoryTest, TheOutputIsTheInputWithoutCropAndBaseImageProperties)
{
    const std::vector<const char*> dropped = {
        "cropOffsetX",
        "cropOffsetY",
        "baseImageStoredWidth",
        "baseImageStoredHeight",
        "baseImageSampledXOffset",
        "baseImageSampledYOffset",
        "baseImageSampledWidth",
        "baseImageSampledHeight",
        "imageProcessingModelParametersDataArray",
    };
    auto descriptor = pictureDescriptor("rgba/float/interleaved", 8, 4, "Telu4");
    // Every dropped key is set on the input first, so the test shows that each one is removed
    // rather than never present.
    for (const char* key : dropped) {
        descriptor->setPropertyAs(key, 5u);
    }
    ASSERT_TRUE(m_factory->setMetadata(descriptor).isSuccess());
    ASSERT_TRUE(m_factory->isValid());
    EXPECT_TRUE(m_factory->getStatus().isSuccess());

    SharedPtr<IMetaElement> output;
    ASSERT_TRUE(m_factory->getOutputCapability(0, output).isSuccess());
    ASSERT_NE(output.get(), descriptor.get());
    EXPECT_STREQ(output->getTag(), "uncompressedPictureTrackDescriptor");
    for (const char* key : dropped) {
        EXPECT_EQ(output->getProperty(key).get(), nullptr) << key;
        EXPECT_NE(descriptor->getProperty(key).get(), nullptr) << key << " stays in the input";
    }
    // After the drop, three properties remain, pixelFormat among them, and it is unchanged.
    EXPECT_EQ(output->getPropertyCount(), 3u);
    EXPECT_EQ(output->getRequiredPropertyAs<std::string>("pixelFormat"), "rgba/float/interleaved");
    EXPECT_EQ(output->getSubElementCount(Meta::metaTagColorSpace()), 1u);

    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    // A clone is a different object from the capability, so the factory matches the selection by
    // content.
    ASSERT_TRUE(m_factory->createTransform(output->clone(nullptr).get(), transform).isSuccess());
    EXPECT_EQ(transform->getTransformId(), QuorImageSdk::Types::UUID("68676518-1374-11eb-adc1-0242ac120002"));
    EXPECT_EQ(transform->getWeight(), 22);
    EXPECT_FALSE(transform->isStreaming());
    // The input still carries the dropped properties, so it differs from the capability and is
    // refused with code 5.
    const Result selection = m_factory->createTransform(descriptor.get(), transform);
    EXPECT_EQ(selection.getCode(), 5);
    EXPECT_STREQ(selection.getMessage(), "BufferScaler: Invalid output capability selected.");
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::BufferScaler
