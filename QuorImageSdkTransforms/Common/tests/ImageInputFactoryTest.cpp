// The ImageInput output descriptor and factory.
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputFactory.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputOutputDescriptor.h"
#include "RawPictureDescriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdkTransforms::Common::ImageInput {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using TestSupport::imageInputParameters;
using TestSupport::RawPicture;

// Building the config first means any window or parameter refusal comes out of this call before a
// descriptor is created.
SharedPtr<IMetaElement> describe(SharedPtr<IMetaElement> descriptor, SharedPtr<IMetaElement> parameters)
{
    const ImageInputConfig config(std::move(descriptor), std::move(parameters));
    return createImageInputOutputDescriptor(config);
}

// Same as the overload above, starting from a test picture.
SharedPtr<IMetaElement> describe(const RawPicture& picture, SharedPtr<IMetaElement> parameters)
{
    return describe(TestSupport::rawPictureDescriptor(picture), std::move(parameters));
}

// The geometry of an output descriptor: stored size, sampled offset, display offset and size, crop
// offset.
struct Geometry {
    // The fields keep the order in which geometryOf reads them.
    uint32_t width, height;
    int32_t sampledX, sampledY, displayX, displayY;
    uint32_t displayWidth, displayHeight;
    int32_t cropX, cropY;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// Lets gtest print a Geometry in failure messages.
void PrintTo(const Geometry& g, std::ostream* out)
{
    *out << g.width << "x" << g.height << " sampled (" << g.sampledX << ", " << g.sampledY << ") display ("
         << g.displayX << ", " << g.displayY << ") " << g.displayWidth << "x" << g.displayHeight << " crop (" << g.cropX
         << ", " << g.cropY << ")";
}

// Every output is checked to have its sampled size equal to its stored size, so the sampled size
// is left out of Geometry.
Geometry geometryOf(const IMetaElement& output)
{
    const auto u32 = [&](const char* key) { return output.getRequiredPropertyAs<uint32_t>(key); };
    const auto i32 = [&](const char* key) { return output.getRequiredPropertyAs<int32_t>(key); };
    EXPECT_EQ(u32(Meta::metaKeySampledWidth()), u32(Meta::metaKeyStoredWidth()));
    EXPECT_EQ(u32(Meta::metaKeySampledHeight()), u32(Meta::metaKeyStoredHeight()));
    return {u32(Meta::metaKeyStoredWidth()),    u32(Meta::metaKeyStoredHeight()),   i32(Meta::metaKeySampledXOffset()),
            i32(Meta::metaKeySampledYOffset()), i32(Meta::metaKeyDisplayXOffset()), i32(Meta::metaKeyDisplayYOffset()),
            u32(Meta::metaKeyDisplayWidth()),   u32(Meta::metaKeyDisplayHeight()),  i32(Meta::metaKeyCropOffsetX()),
            i32(Meta::metaKeyCropOffsetY())};
}

TEST(ImageInputOutputDescriptor, DescribesTheRenderedWindow)
{
    const RawPicture inside{4000, 3000, 100, 51, 3000, 2000};
    // The direct window from the config test is 88..3112 by 44..2058, giving 3024 x 2014. The
    // sampled offset is the pad minus the crop start: 0 - 88 = -88. The display offset is the pad
    // plus the input display offset minus the crop start: 100 - 88 = 12. The crop offset keeps the
    // input display offset (100, 51).
    EXPECT_EQ(geometryOf(*describe(inside, imageInputParameters(6, 6, 2, 2))),
              (Geometry{3024, 2014, -88, -44, 12, 7, 3000, 2000, 100, 51}));
    // With all overscan padded: 4000 + 2 x 6 = 4012, and both offsets equal the pad, 6.
    EXPECT_EQ(geometryOf(*describe(RawPicture{}, imageInputParameters(6, 6))),
              (Geometry{4012, 3012, 6, 6, 6, 6, 4000, 3000, 0, 0}));
    // Binning by 2 halves the frame: 4000 / 2 + 2 x 4 = 2008 and 3000 / 2 + 2 x 4 = 1508.
    EXPECT_EQ(geometryOf(*describe(RawPicture{}, TestSupport::withBinning(imageInputParameters(4, 4), 2))),
              (Geometry{2008, 1508, 4, 4, 4, 4, 2000, 1500, 0, 0}));
    // Binned, the display size and crop offset are in binned samples.
    EXPECT_EQ(geometryOf(*describe(inside, TestSupport::withBinning(imageInputParameters(2, 2), 2))),
              (Geometry{1508, 1004, -96, -48, 2, 2, 1500, 1000, 50, 25}));
}

// 3 x 10^9 is above 2147483647, the largest int32_t value.
TEST(ImageInputOutputDescriptor, ACropOffsetBeyondItsSigned32BitPropertyIsRefused)
{
    // The crop offsets add the unsigned sampled offsets to the display offsets; the window they
    // lie in is refused first. A sampled offset of 3 x 10^9 in a picture wide enough to hold it:
    const RawPicture wide{3'000'004'000u, 3000, 0, 0, 4000, 3000};
    auto input = TestSupport::rawPictureDescriptor(wide);
    // Only the sampled width of 4000 is kept, so the sampled frame still holds the display.
    input->setPropertyAs(Meta::metaKeySampledXOffset(), uint32_t{3'000'000'000u});
    input->setPropertyAs(Meta::metaKeySampledWidth(), uint32_t{4000});
    // Code 7 is the crop/pad window refusal, not a failure from writing the descriptor.
    EXPECT_EQ(TestSupport::thrownFailure([&] { describe(input, imageInputParameters()); }),
              (TestSupport::Failure{7, "Raw image crop/pad window value '3000000000' does not fit in 32 bits."}));
}

// The output is a new element: the raw coding and layout keys are dropped, and other properties
// and sub-elements are carried over.
TEST(ImageInputOutputDescriptor, IsAnUncompressedDescriptorWithoutTheRawKeys)
{
    auto input = TestSupport::rawPictureDescriptor(RawPicture{});
    input->setPropertyAs("frameRate", 24);
    input->addSubElement("lens");
    const auto output = describe(input, imageInputParameters());
    EXPECT_STREQ(output->getTag(), "uncompressedPictureTrackDescriptor");
    EXPECT_FALSE(output->getProperty(Meta::metaKeyPictureEssenceCoding()));
    EXPECT_FALSE(output->getProperty(Meta::metaKeyColorFilterArrayLayout()));
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>("frameRate"), 24);
    EXPECT_EQ(output->getSubElementCount("lens"), 1u);
    // The default test picture's layout gives the rggb pixel format.
    EXPECT_EQ(output->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()), "bayer/rggb/ushort");
    // The input is left as it was.
    EXPECT_TRUE(input->getProperty(Meta::metaKeyPictureEssenceCoding()));
}

TEST(ImageInputOutputDescriptor, MaxSampleValueIsKeptOrTakenFromTheCoding)
{
    const struct {
        const char* coding;
        bool unpacked;
        // 0 means the output must have no max sample value at all.
        int32_t expected; // 0: none
    } cases[] = {
        {"QUORRAW Picture Coding 13bit", false, 5119},
        {"QUORRAW Picture Coding 12bit", false, 4095},
        {"QUORRAW Picture Coding 12bit reverse", false, 4095},
        {"16-bit samples", true, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.coding);
        RawPicture picture;
        picture.coding = row.coding;
        auto input = TestSupport::rawPictureDescriptor(picture);
        if (row.unpacked) {
            input->setPropertyAs(Meta::metaKeyBitPackingType(), Meta::metaValueBitPackingUnpackedLsb16bit());
        }
        const auto output = describe(input, imageInputParameters());
        int32_t maxSampleValue = 0;
        // getPropertyAs reports whether the key is present and leaves maxSampleValue at 0 when it
        // is missing.
        EXPECT_EQ(output->getPropertyAs(Meta::metaKeyMaxSampleValue(), maxSampleValue), row.expected != 0);
        EXPECT_EQ(maxSampleValue, row.expected);
    }

    RawPicture picture;
    picture.coding = "QUORRAW Picture Coding 13bit";
    auto input = TestSupport::rawPictureDescriptor(picture);
    // A value already on the input is kept over the one the coding would give.
    input->setPropertyAs(Meta::metaKeyMaxSampleValue(), uint32_t{1023});
    EXPECT_EQ(describe(input, imageInputParameters())->getRequiredPropertyAs<uint32_t>(Meta::metaKeyMaxSampleValue()),
              1023u);
}

TEST(ImageInputOutputDescriptor, EveryLayoutHasItsPixelFormat)
{
    const struct {
        const char* layout;
        const char* pixelFormat;
    } cases[] = {{"grbg", "bayer/grbg/ushort"},
                 {"gbrg", "bayer/gbrg/ushort"},
                 {"rggb", "bayer/rggb/ushort"},
                 {"bggr", "bayer/bggr/ushort"},
                 {"none", "monochrome/ushort"}};
    for (const auto& row : cases) {
        RawPicture picture;
        picture.layout = row.layout;
        EXPECT_EQ(
            describe(picture, imageInputParameters())->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()),
            row.pixelFormat);
    }
    // Layout names are matched case-sensitively, so upper case is refused.
    RawPicture upperCase;
    upperCase.layout = "GRBG";
    EXPECT_EQ(TestSupport::thrownFailure([&] { describe(upperCase, imageInputParameters()); }),
              (TestSupport::Failure{7, "Unknown ColorFilterArrayLayout 'GRBG'."}));
}

TEST(ImageInputOutputDescriptor, FrameCaptureSetIsARetaggedCloneWithThePitch)
{
    auto frame = Meta::createMetaElement("quorRawFrameCaptureSet");
    frame->setPropertyAs("exposureIndex", 800);
    const auto output = createFrameCaptureSet(*frame, 8064);
    EXPECT_STREQ(output->getTag(), "uncompressedFrameCaptureSet");
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>("exposureIndex"), 800);
    // The pitch must be stored as a uint32_t, not as just any integer type.
    EXPECT_EQ(output->getProperty(Meta::metaKeyPitch())->getTypeCategory(),
              Meta::makePropertyValue(uint32_t{1})->getTypeCategory());
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch()), 8064u);
    // Only the clone gets the pitch; the source frame is unchanged.
    EXPECT_FALSE(frame->getProperty(Meta::metaKeyPitch()));
}

// Each test gets a new factory built from an empty initializer.
class ImageInputFactoryTest : public ::testing::Test {
protected:
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> factory{new ImageInputFactory({})};
};

TEST_F(ImageInputFactoryTest, StartsWithItsDefaultsAndValidatesADescriptor)
{
    const IMetaElement* defaults = factory->getParameters();
    EXPECT_STREQ(defaults->getTag(), "ImageInputParameters");
    EXPECT_EQ(defaults->getRequiredPropertyAs<int32_t>("storedWidthAlignment"), 1);
    // Before any descriptor is set, the status reports the missing metadata.
    EXPECT_EQ(factory->getStatus().getMessage(), std::string("Missing Metadata"));

    ASSERT_TRUE(factory->setMetadata(TestSupport::rawPictureDescriptor(RawPicture{})).isSuccess());
    EXPECT_TRUE(factory->isValid());
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(factory->getOutputCapability(0, capability).isSuccess());
    // With default parameters there is no overscan, so the output geometry equals the 4000 by 3000
    // input.
    EXPECT_EQ(geometryOf(*capability), (Geometry{4000, 3000, 0, 0, 0, 0, 4000, 3000, 0, 0}));
}

TEST_F(ImageInputFactoryTest, ADisplayBeyondTheSampledWidthMakesItInvalid)
{
    // This display starts at column 100, so a width of 3900 reaches exactly the 4000-column edge.
    ASSERT_TRUE(factory->setMetadata(TestSupport::rawPictureDescriptor(RawPicture{4000, 3000, 100, 0, 3000, 3000}))
                    .isSuccess());
    auto parameters = Meta::createMetaElement("ImageInputParameters");
    parameters->setPropertyAs(imageInputKeyDisplayWidthOverride(), uint32_t{3900});
    ASSERT_TRUE(factory->setParameters(parameters).isSuccess());
    EXPECT_TRUE(factory->isValid());

    // 3901 + 100 = 4001 > 4000. setParameters still succeeds, but the factory turns invalid and
    // its status carries the code 8 refusal.
    parameters->setPropertyAs(imageInputKeyDisplayWidthOverride(), uint32_t{3901});
    ASSERT_TRUE(factory->setParameters(parameters).isSuccess());
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(factory->getStatus().getCode(), 8);
    EXPECT_EQ(std::string(factory->getStatus().getMessage()),
              "DisplayWidth ('3901') + DisplayXOffset ('100') must be smaller or equal to SampledWidth ('4000').");
}

// A code 7 refusal is returned to the caller instead, and the factory stays valid.
TEST_F(ImageInputFactoryTest, OtherFailuresAreReturnedAndKeepTheStatus)
{
    ASSERT_TRUE(factory->setMetadata(TestSupport::rawPictureDescriptor(RawPicture{})).isSuccess());
    const QuorImageSdk::Result refused = factory->setParameters(TestSupport::withBinning(imageInputParameters(), 3));
    EXPECT_EQ(refused.getCode(), 7);
    EXPECT_EQ(std::string(refused.getMessage()), "proxy mode binning size error.");
    EXPECT_TRUE(factory->isValid());
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::ImageInput
