// The buffer conversion's configuration: which pairs it converts with which kernel and row
// size, the colour space it takes its YCbCr constants from, and its refusals.
#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"

#include "PictureDescriptors.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/tests/ThrownResult.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace QuorImageSdkTransforms::Common::BufferConversion {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using TestSupport::Failure;
using TestSupport::pictureDescriptor;
using TestSupport::thrownFailure;

// Builds a parameter element whose only property is targetPixelFormat, so each case names its
// target and nothing else.
SharedPtr<IMetaElement> target(const char* format)
{
    auto parameters = Meta::createMetaElement("BufferConversionParameters");
    parameters->setPropertyAs("targetPixelFormat", format);
    return parameters;
}

// Defaults to a 13 by 7 picture with BT.1886, Rec.709 and D65, the reference colour space of the
// other tests; each expected row size below is then 13 times a per-pixel count.
SharedPtr<IMetaElement> rec709(const char* format, uint32_t width = 13, uint32_t height = 7)
{
    return pictureDescriptor(format, width, height, "BT.1886", "Rec.709", "D65");
}

// Passes fresh shared pointers to both elements; forRendering defaults to true, the mode in which
// the config fills in the row sizes.
BufferConversionConfig makeConfig(const SharedPtr<IMetaElement>& descriptor, const SharedPtr<IMetaElement>& parameters,
                                  bool forRendering = true)
{
    return BufferConversionConfig(SharedPtr<IMetaElement>(descriptor), SharedPtr<IMetaElement>(parameters),
                                  forRendering);
}

// Each case fixes, for one input/target pair at 13 by 7, the kernel, whether alpha is inserted and
// the row geometry the config derives.
TEST(BufferConversionConfig, EveryPairHasItsKernelAndRowSize)
{
    struct Case {
        const char* input;
        const char* target;
        ConversionKernel kernel;
        bool insertAlpha;
        // What the kernel walks per row: 13 pixels for most pairs, but for rgb float to rgb ushort
        // the Mono kernel treats the row as 39 = 13 × 3 single samples.
        uint64_t rowLength;
        // Bytes of one output pixel, e.g. 6 for rgb ushort (three 2-byte samples), 8 for rgba or
        // aycbcr ushort, 12 for rgb float; outputRowBytes must be 13 times this.
        uint64_t bytesPerPixel;
    };
    const Case cases[] = {
        {"rgb/float/interleaved", "rgb/ushort/interleaved", ConversionKernel::Mono, false, 39, 6},
        {"rgb/float/interleaved", "rgba/ushort/interleaved", ConversionKernel::InsertAlpha, true, 13, 8},
        {"rgb/float/interleaved", "aycbcr/ushort/interleaved", ConversionKernel::InsertAlphaYCC, true, 13, 8},
        {"monochrome/float", "monochrome/ushort", ConversionKernel::Mono, false, 13, 2},
        {"monochrome/float", "aycbcr/ushort/interleaved", ConversionKernel::InsertAlphaMonoYCC, true, 13, 8},
        {"aycbcr/ushort/interleaved", "rgb/float/interleaved", ConversionKernel::AYCC2RGB, false, 13, 12},
        {"aycbcr/ushort/interleaved", "rgba/float/interleaved", ConversionKernel::AYCC2RGBA, false, 13, 16},
    };
    for (const Case& c : cases) {
        const BufferConversionConfig config = makeConfig(rec709(c.input), target(c.target));
        // Added to every expectation so that a failure names its pair.
        const std::string pair = std::string(c.input) + " to " + c.target;
        EXPECT_EQ(config.targetPixelFormat(), c.target) << pair;
        EXPECT_EQ(config.kernel(), c.kernel) << pair;
        EXPECT_EQ(config.insertAlpha(), c.insertAlpha) << pair;
        EXPECT_EQ(config.rowLength(), c.rowLength) << pair;
        // rowCount is the picture height, 7, whatever the pair.
        EXPECT_EQ(config.rowCount(), 7u) << pair;
        EXPECT_EQ(config.outputRowBytes(), 13 * c.bytesPerPixel) << pair;

        // The same pair built with forRendering false must also be accepted, but it leaves both
        // row sizes at zero.
        const BufferConversionConfig validation = makeConfig(rec709(c.input), target(c.target), false);
        EXPECT_EQ(validation.rowLength(), 0u) << pair;
        EXPECT_EQ(validation.rowCount(), 0u) << pair;
    }
}

// Forward constants are fractions of 4095, while the inverse offsets are in ushort units.
TEST(BufferConversionConfig, TheYcbcrConstantsAreThoseOf12BitLegalRange)
{
    const BufferConversionConfig config =
        makeConfig(rec709("rgb/float/interleaved"), target("aycbcr/ushort/interleaved"));
    // Legal range: luma from 256 to 3760, chroma from 256 to 3840 of 4095, black at 256, grey
    // chroma at one half.
    EXPECT_FLOAT_EQ(config.signalMin().v[0], 256.0f / 4095.0f);
    EXPECT_FLOAT_EQ(config.rgbToYcbcrOffsets().v[0], 256.0f / 4095.0f);
    EXPECT_EQ(config.rgbToYcbcrOffsets().v[1], 0.5f);
    EXPECT_EQ(config.rgbToYcbcrOffsets().v[2], 0.5f);
    // Half of 65535, negated, so that a stored mid-scale chroma value returns to zero on the way
    // back to RGB.
    EXPECT_EQ(config.ycbcrToRgbOffsets().v[1], -0.5f * 65535.0f);
    const ConversionMatrix& m = config.rgbToYcbcr();
    // The luma row applied to white (1,1,1) gives the span 3760 − 256 = 3504 steps of 4095; added
    // to the 256/4095 offset, white lands at 3760.
    EXPECT_NEAR(m.m[0] + m.m[1] + m.m[2], 3504.0 / 4095.0, 1e-6) << "white spans the luma range";
    // Only the Cb row is checked: equal R, G and B give zero before the offset, so grey sits at
    // the 0.5 offset.
    EXPECT_NEAR(m.m[3] + m.m[4] + m.m[5], 0.0, 1e-6) << "grey has no chroma";
}

// Telu3 and Telu4 given with Rec.2020 primaries and D60 white must still yield the matrices of the
// Rec.709 reference, byte for byte.
TEST(BufferConversionConfig, TeluCurvesTakeTheFirstColourSpaceWhateverThePrimaries)
{
    const BufferConversionConfig reference =
        makeConfig(rec709("rgb/float/interleaved"), target("aycbcr/ushort/interleaved"));
    for (const char* curve : {"Telu3", "Telu4"}) {
        const BufferConversionConfig telu =
            makeConfig(pictureDescriptor("rgb/float/interleaved", 13, 7, curve, "Rec.2020", "D60"),
                       target("aycbcr/ushort/interleaved"));
        // memcmp compares the whole matrix bit for bit, so even a one-ulp difference fails the
        // case.
        EXPECT_EQ(std::memcmp(&telu.rgbToYcbcr(), &reference.rgbToYcbcr(), sizeof(ConversionMatrix)), 0) << curve;
        EXPECT_EQ(std::memcmp(&telu.ycbcrToRgb(), &reference.ycbcrToRgb(), sizeof(ConversionMatrix)), 0) << curve;
    }
    const BufferConversionConfig rec2020 =
        makeConfig(pictureDescriptor("rgb/float/interleaved", 13, 7, "BT.1886", "Rec.2020", "D65"),
                   target("aycbcr/ushort/interleaved"));
    // Control case: with BT.1886, switching to Rec.2020 must change the matrix, which shows the
    // equality above is not a matrix that ignores the descriptor.
    EXPECT_NE(std::memcmp(&rec2020.rgbToYcbcr(), &reference.rgbToYcbcr(), sizeof(ConversionMatrix)), 0);
}

// Each malformed input must throw the listed code and message from the constructor.
TEST(BufferConversionConfig, RefusalsNameWhatIsWrong)
{
    auto noTarget = Meta::createMetaElement("BufferConversionParameters");
    // Same content as a valid descriptor cloned under another tag, so only the tag is wrong.
    auto wrongTag = rec709("rgb/float/interleaved")->clone("uncompressedFrameCaptureSet");
    struct Case {
        const char* name;
        SharedPtr<IMetaElement> descriptor;
        SharedPtr<IMetaElement> parameters;
        Failure failure;
    };
    const Case cases[] = {
        {"no parameters", rec709("rgb/float/interleaved"), {}, {8, "Missing parameters."}},
        {"no target",
         rec709("rgb/float/interleaved"),
         noTarget,
         {1, "Element 'BufferConversionParameters' doesn't have 'targetPixelFormat' property value set."}},
        {"an input it does not convert",
         rec709("rgba/float/interleaved"),
         target("rgb/ushort/interleaved"),
         {7, "Buffer Conversion supports only rgb_float_interleaved and monochrome_float input formats. Provided "
             "'rgba/float/interleaved'."}},
        {"a target the input cannot become",
         rec709("monochrome/float"),
         target("rgb/ushort/interleaved"),
         {8, "BufferConversionTransform doesn't support target pixel format 'rgb/ushort/interleaved'."}},
        {"another kind of descriptor",
         wrongTag,
         target("rgb/ushort/interleaved"),
         {1, "Invalid IMetaElement for makeUncompressedPictureTrackDescriptor."}},
        {"no colour space",
         pictureDescriptor("rgb/float/interleaved", 13, 7, nullptr, nullptr, nullptr),
         target("rgb/ushort/interleaved"),
         {1, "Element 'uncompressedPictureTrackDescriptor' does not contain sub element 'colorSpace'."}},
        {"a colour space the cores do not know",
         pictureDescriptor("rgb/float/interleaved", 13, 7, "linear"),
         target("rgb/ushort/interleaved"),
         {7, "BufferConversion: Invalid TransferCurve"}},
    };
    for (const Case& c : cases) {
        // Refusals must not depend on the mode: a validation config rejects exactly what a
        // rendering one does.
        for (const bool forRendering : {false, true}) {
            // thrownFailure returns the code and message of what the lambda threw, and an empty
            // Failure if nothing was thrown, so an input that is not refused fails the comparison.
            EXPECT_EQ(thrownFailure([&] { makeConfig(c.descriptor, c.parameters, forRendering); }), c.failure)
                << c.name;
        }
    }
}

// The output descriptor must be a new element, and the input must keep its own pixel format.
TEST(BufferConversionConfig, TheOutputDescriptorDiffersOnlyInItsPixelFormat)
{
    const auto descriptor = rec709("monochrome/float");
    const BufferConversionConfig config = makeConfig(descriptor, target("monochrome/ushort"), false);
    const auto output = config.makeOutputDescriptor();
    ASSERT_NE(output.get(), descriptor.get());
    EXPECT_EQ(output->getRequiredPropertyAs<std::string>("pixelFormat"), "monochrome/ushort");
    EXPECT_EQ(descriptor->getRequiredPropertyAs<std::string>("pixelFormat"), "monochrome/float");
    // Restoring the input's format on the output and comparing hashes shows that no other property
    // or sub-element differs.
    output->setPropertyAs("pixelFormat", "monochrome/float");
    EXPECT_EQ(Meta::computeMetaElementHash(*output), Meta::computeMetaElementHash(*descriptor));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::BufferConversion
