// The ImageInput windows, binning settings and configuration.
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputConfig.h"

#include "QuorImageSdk/tests/ThrownResult.h"
#include "RawPictureDescriptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace QuorImageSdkTransforms::Common::ImageInput {

// gtest finds this printer by argument-dependent lookup, so it has to stay in the namespace of
// CropPadWindow. It prints the crop ranges, then the pads in the order left/right/top/bottom.
void PrintTo(const CropPadWindow& w, std::ostream* out)
{
    *out << "crop " << w.cropX0 << ".." << w.cropX1 << " x " << w.cropY0 << ".." << w.cropY1 << " pads " << w.padLeft
         << "/" << w.padRight << "/" << w.padTop << "/" << w.padBottom;
}

namespace {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using TestSupport::Failure;
using TestSupport::RawPicture;

// As the refusal messages below show, this is a 4000 by 3000 sampled frame whose display starts at
// column 100 and is 2000 rows high, so stored samples lie on every side of it.
const RawPicture kDisplayInside{4000, 3000, 100, 51, 3000, 2000};
// The same display moved to row 0, so any overscan above it has no stored rows to take and must be
// padded.
const RawPicture kDisplayAtTop{4000, 3000, 100, 0, 3000, 2000};
// A display covering the whole stored frame, so every overscan sample must be padding.
const RawPicture kFullDisplay{};

// One window row: the picture, the parameters, and the expected direct and binned windows.
struct WindowCase {
    const char* name;
    RawPicture picture;
    std::function<SharedPtr<IMetaElement>()> parameters;
    CropPadWindow direct;
    CropPadWindow binned;
};

TEST(ImageInputConfig, WindowsCoverTheDisplayWithItsOverscan)
{
    using TestSupport::imageInputParameters;
    // Worked example for the full-display row: overscan 6 cannot come from stored samples, so the
    // crop is the whole 0..4000 by 0..3000 frame with 6 pads on each side. In the alignment row,
    // the 3000-wide display rounds up to 3008 (188 x 16), so the crop ends at 8 + 3008 = 3016. Its
    // 2997 rows round up to 3000 and would end at row 3002, so the direct crop stops at the frame
    // edge (3000) and pads 2 rows at the bottom.
    const WindowCase cases[] = {
        {"overscan from stored samples, aligned to 2",
         kDisplayInside,
         [] { return imageInputParameters(6, 6, 2, 2); },
         {88, 3112, 44, 2058, 0, 0, 0, 0},
         {96, 3104, 50, 2052, 6, 6, 6, 6}},
        {"display covering the stored frame: all overscan mirrored",
         kFullDisplay,
         [] { return imageInputParameters(6, 6); },
         {0, 4000, 0, 3000, 6, 6, 6, 6},
         {0, 4000, 0, 3000, 6, 6, 6, 6}},
        {"an odd vertical overscan at the top gives an even band",
         kDisplayAtTop,
         [] { return imageInputParameters(0, 5); },
         {96, 3104, 0, 2006, 0, 0, 6, 0},
         {96, 3104, 0, 2000, 0, 0, 5, 5}},
        {"binning by 2 trims neither window of a whole-cell crop",
         kFullDisplay,
         [] { return TestSupport::withBinning(imageInputParameters(4, 4), 2); },
         {0, 4000, 0, 3000, 4, 4, 4, 4},
         {0, 4000, 0, 3000, 4, 4, 4, 4}},
        {"binning by 4 trims both windows to whole cells of the binned crop",
         RawPicture{4004, 3000, 0, 51, 4004, 2000},
         [] { return TestSupport::withBinning(imageInputParameters(0, 0), 4); },
         {0, 4000, 50, 2050, 0, 0, 0, 0},
         {0, 4000, 50, 2050, 0, 0, 0, 0}},
        {"alignment extends the crop, and the band where the frame ends",
         RawPicture{4000, 3000, 8, 2, 3000, 2997},
         [] { return imageInputParameters(0, 0, 16, 4); },
         {8, 3016, 2, 3000, 0, 0, 0, 2},
         {8, 3016, 2, 3000, 0, 0, 0, 0}},
    };
    for (const WindowCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The parameters come from a lambda so that each row builds a fresh element.
        const ImageInputConfig config(TestSupport::rawPictureDescriptor(row.picture), row.parameters());
        EXPECT_EQ(config.getDirectWindow(), row.direct);
        EXPECT_EQ(config.getBinningWindow(), row.binned);
    }
}

TEST(ImageInputConfig, ReadsTheRowPitchAndThePacking)
{
    RawPicture picture{4000, 3000};
    // A 13-bit packed row of 4000 samples takes 4000 x 13 / 8 = 6500 bytes.
    picture.coding = QuorImageSdk::Metadata::metaValueEssenceCodingQuorRaw13bit();
    const ImageInputConfig packed(TestSupport::rawPictureDescriptor(picture), TestSupport::imageInputParameters());
    EXPECT_EQ(packed.getRawRowPitch(), 6500u);
    EXPECT_FALSE(packed.isUnpacked16());
    EXPECT_FALSE(packed.getBinningSettings().enabled);

    auto unpacked = TestSupport::rawPictureDescriptor(picture);
    // Unpacked 16-bit samples take 2 bytes each, so the pitch becomes 4000 x 2 = 8000.
    unpacked->setPropertyAs(QuorImageSdk::Metadata::metaKeyBitPackingType(),
                            QuorImageSdk::Metadata::metaValueBitPackingUnpackedLsb16bit());
    const ImageInputConfig config(std::move(unpacked), TestSupport::imageInputParameters());
    EXPECT_EQ(config.getRawRowPitch(), 8000u);
    EXPECT_TRUE(config.isUnpacked16());
}

// One refusal row: the constructor must throw exactly this code and message.
struct RefusalCase {
    const char* name;
    RawPicture picture;
    std::function<SharedPtr<IMetaElement>()> parameters;
    Failure failure;
};

// Returns the same element it changed, so it can wrap imageInputParameters() inside a row's
// lambda.
SharedPtr<IMetaElement> withProperty(SharedPtr<IMetaElement> element, const char* key, uint32_t value)
{
    element->setPropertyAs(key, value);
    return element;
}

TEST(ImageInputConfig, RefusesWindowsItCannotRender)
{
    using TestSupport::imageInputParameters;
    using TestSupport::withBinning;
    // The same message is expected whether binning is off or on.
    const char* const odd = "Raw image cannot be cropped/padded to odd horizontal pixel positions.";
    // Code 8 marks a display that overruns the sampled frame, and code 7 marks other bad
    // parameters. For example, 3901 + 100 = 4001 > 4000 and 2000 + 1001 = 3001 > 3000. In the wrap
    // rows, 4294967295 + 100 would give 99 in 32-bit arithmetic, yet the row must still be refused
    // with the full value in the message.
    const RefusalCase cases[] = {
        {"odd horizontal overscan, binning off", kDisplayInside, [] { return imageInputParameters(5, 0); }, {7, odd}},
        {"odd horizontal overscan, binning on",
         kDisplayInside,
         [] { return withBinning(imageInputParameters(5, 0), 2); },
         {7, odd}},
        {"binning by 3",
         kDisplayInside,
         [] { return withBinning(imageInputParameters(), 3); },
         {7, "proxy mode binning size error."}},
        {"binning on without a size",
         kDisplayInside,
         [] {
             // The binning flag is set but no size is given, which counts as the same size error
             // as size 3.
             auto parameters = imageInputParameters();
             parameters->setPropertyAs(imageInputKeyBinning(), true);
             return parameters;
         },
         {7, "proxy mode binning size error."}},
        {"display one column beyond the sampled width",
         kDisplayInside,
         [] { return withProperty(imageInputParameters(), imageInputKeyDisplayWidthOverride(), 3901); },
         {8, "DisplayWidth ('3901') + DisplayXOffset ('100') must be smaller or equal to SampledWidth ('4000')."}},
        {"display one row beyond the sampled height",
         kDisplayInside,
         [] { return withProperty(imageInputParameters(), imageInputKeyDisplayYOffsetOverride(), 1001); },
         {8, "DisplayHeight ('2000') + DisplayYOffset ('1001') must be smaller or equal to SampledHeight ('3000')."}},
        {"a display width override that would wrap 32 bits",
         kDisplayInside,
         [] { return withProperty(imageInputParameters(), imageInputKeyDisplayWidthOverride(), 4294967295u); },
         {8, "DisplayWidth ('4294967295') + DisplayXOffset ('100') must be smaller or equal to SampledWidth "
             "('4000')."}},
        {"a display offset override that would wrap 32 bits",
         kDisplayInside,
         [] { return withProperty(imageInputParameters(), imageInputKeyDisplayYOffsetOverride(), 4294967295u); },
         {8, "DisplayHeight ('2000') + DisplayYOffset ('4294967295') must be smaller or equal to SampledHeight "
             "('3000')."}},
        {"width alignment 0",
         kDisplayInside,
         [] { return imageInputParameters(0, 0, 0, 1); },
         {7, "Invalid storedWidthAlignment '0' value."}},
        {"height alignment 0",
         kDisplayInside,
         [] { return imageInputParameters(0, 0, 1, 0); },
         {7, "Invalid storedHeightAlignment '0' value."}},
        {"a band as tall as the rows it mirrors",
         kDisplayAtTop,
         [] { return withProperty(imageInputParameters(0, 5), imageInputKeyDisplayHeightOverride(), 0); },
         {7, "Raw image overscan band of '6' rows must be smaller than the '6' rows it mirrors."}},
        {"a binned band as wide as the binned columns",
         RawPicture{4000, 3000, 96, 0, 8, 3000},
         [] { return withBinning(imageInputParameters(4, 0), 2); },
         {7, "Raw image overscan band of '4' columns must be smaller than the '4' columns it mirrors."}},
        {"an overscan band beyond 32-bit geometry",
         kFullDisplay,
         [] { return imageInputParameters(2147483648u, 0); },
         {7, "Raw image crop/pad window value '2147483648' does not fit in 32 bits."}},
        {"a required parameter missing",
         kDisplayInside,
         [] { return SharedPtr<IMetaElement>(); },
         {1, "Element 'ImageInputParameters' doesn't have 'horizontalOverscan' property value set."}},
    };
    // The temporary config is built only to see what it throws.
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TestSupport::thrownFailure(
                      [&] { ImageInputConfig(TestSupport::rawPictureDescriptor(row.picture), row.parameters()); }),
                  row.failure);
    }
}

TEST(ImageInputConfig, BinningIsIgnoredWhileItIsOff)
{
    // Size 3 is refused when binning is on, but here binning is off, so it is not even checked and
    // the kernels stay empty.
    const ImageInputConfig config(TestSupport::rawPictureDescriptor(kDisplayInside),
                                  TestSupport::withBinning(TestSupport::imageInputParameters(), 3, false));
    EXPECT_FALSE(config.getBinningSettings().enabled);
    EXPECT_TRUE(config.getBinningSettings().kernels[0].weights.empty());
}

TEST(ImageInputConfig, BinningKernelsAreTheBaseTableMirrored)
{
    // Reads binning from the parameters alone, without a picture.
    const BinningSettings by2 = readBinningSettings(*TestSupport::withBinning(TestSupport::imageInputParameters(), 2));
    EXPECT_EQ(by2.kernelSize, 3);
    EXPECT_EQ(by2.tapOffset, 2);
    EXPECT_EQ(by2.binningSize, 2);
    // Each 3 by 3 kernel has taps only at its four corners, and each adds up to 1 (0.5 + 0.2 + 0.2
    // + 0.1). Kernel 1 is kernel 0 mirrored left to right, kernel 2 is kernel 0 mirrored top to
    // bottom, and kernel 3 is mirrored both ways.
    const std::vector<std::vector<float>> expected = {
        {0.5f, 0, 0.2f, 0, 0, 0, 0.2f, 0, 0.1f},
        {0.2f, 0, 0.5f, 0, 0, 0, 0.1f, 0, 0.2f},
        {0.2f, 0, 0.1f, 0, 0, 0, 0.5f, 0, 0.2f},
        {0.1f, 0, 0.2f, 0, 0, 0, 0.2f, 0, 0.5f},
    };
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(by2.kernels[k].dimension, 3u);
        EXPECT_EQ(by2.kernels[k].weights, expected[k]) << "kernel " << k;
    }

    const BinningSettings by4 = readBinningSettings(*TestSupport::withBinning(TestSupport::imageInputParameters(), 4));
    EXPECT_EQ(by4.kernelSize, 7);
    EXPECT_EQ(by4.tapOffset, 4);
    // Rows of the 7 by 7 kernel hold 49 weights in total, with zeros between the taps as in the 3
    // by 3 kernels.
    const std::vector<float> firstRow = {0.15f, 0, 0.15f, 0, 0.04f, 0, 0.04f};
    const std::vector<float> lastRow = {0.04f, 0, 0.04f, 0, 0.02f, 0, 0.02f};
    const auto row = [](const BinningKernel& kernel, size_t index) {
        return std::vector<float>(kernel.weights.begin() + index * 7, kernel.weights.begin() + (index + 1) * 7);
    };
    EXPECT_EQ(row(by4.kernels[0], 0), firstRow);
    EXPECT_EQ(row(by4.kernels[0], 6), lastRow);
    // Kernel 3 is kernel 0 mirrored both ways, so its top row is kernel 0's bottom row reversed.
    EXPECT_EQ(row(by4.kernels[3], 0), std::vector<float>(lastRow.rbegin(), lastRow.rend()));
    // Odd rows hold no taps.
    EXPECT_EQ(row(by4.kernels[0], 1), std::vector<float>(7, 0.0f));
    float sum = 0;
    for (const float weight : by4.kernels[0].weights) {
        sum += weight;
    }
    // The tolerance allows for float rounding when 49 weights are added.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::ImageInput
