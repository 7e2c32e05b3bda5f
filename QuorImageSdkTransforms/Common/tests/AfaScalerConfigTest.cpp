// The AfaScaler configuration: its checks, the stage planning, the banks and matrices it takes
// from real image cores, and the kernel records it fills in.
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerConfig.h"
#include "AfaScalerTestClips.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "auraCalc/cicAuraFilterT.h"
#include "cicFilterSelection.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::AfaScaler {
namespace {

using namespace TestSupport;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Types::Rational;

// Stored and display sizes both 4096 x 2160 with zero offsets; AfaGeometry lists stored width and
// height, display offsets, then display width and height.
const AfaGeometry kUhd4k{4096, 2160, 0, 0, 4096, 2160};

// The shared pointers are copied because the constructor takes rvalue references. The validation
// test passes forRendering false and expects both core managers at kGenerationNone and both
// records at their initial values.
std::unique_ptr<AfaScalerConfig> build(const SharedPtr<IMetaElement>& picture,
                                       const SharedPtr<IMetaElement>& parameters, bool forRendering = true)
{
    SharedPtr<IMetaElement> metadata = picture;
    SharedPtr<IMetaElement> params = parameters;
    return std::make_unique<AfaScalerConfig>(std::move(metadata), std::move(params), forRendering);
}

// The call must return 0; streaming the id makes a failed read name its parameter.
double coreParam(const CicManager& cic, unsigned id)
{
    double value = -1.0;
    EXPECT_EQ(cic.getCameraImageCore()->getParam(id, value), 0) << id;
    return value;
}

// The bank of the LIFA or down-scaler node as the core hands it out now.
std::vector<float> coreLinearBank(const CicManager& cic, unsigned node)
{
    // Generation 1 is the third-generation core, as the cascade test asserts for a
    // third-generation picture; any other value goes to the second-generation core. A null bank
    // gives an empty vector, so a comparison fails rather than dereferencing it.
    const camera_image_core::FilterT<double>* bank = nullptr;
    if (cic.getGeneration() == 1) {
        EXPECT_EQ(cic.getQuor3SdkImageCore()->getScalerNode(node, bank), 0);
    } else {
        EXPECT_EQ(cic.getQuor2SdkImageCore()->getScalerNode(node, bank), 0);
    }
    return bank ? flattenFilterBank(bank->coefficients) : std::vector<float>{};
}

// The four AFA banks of node 32 or 33 for the core's current In and Out.
FilterBankSet coreAfaBanks(const CicManager& cic, unsigned node)
{
    // Slots 0 and 1 hold the luma texture and smooth banks, slots 2 and 3 the chroma ones, the
    // order in which the config's bank sets are compared.
    FilterBankSet banks;
    const camera_image_core::ColorSpaceChannel channels[] = {camera_image_core::ColorSpaceChannelLuma,
                                                             camera_image_core::ColorSpaceChannelChroma};
    for (size_t c = 0; c < 2; ++c) {
        const camera_image_core::FilterT<double>* texture = nullptr;
        const camera_image_core::FilterT<double>* smooth = nullptr;
        EXPECT_EQ(cic.getQuor3SdkImageCore()->getScalerNode(node, texture, smooth, channels[c]), 0);
        banks[2 * c] = flattenFilterBank(texture->coefficients);
        banks[2 * c + 1] = flattenFilterBank(smooth->coefficients);
    }
    return banks;
}

FilterBankSet fourOf(const std::vector<float>& bank)
{
    // A stage with one linear bank puts the same bank in all four slots.
    return {bank, bank, bank, bank};
}

// The input position of output sample 0 of one stage of ratio r from a display offset.
double oneStageOrigin(int32_t displayOffset, const Rational& ratio)
{
    // Example: offset 40 with ratio 16/15 gives 40 + 1/30; ratio 1/2, an upscale by two, gives the
    // offset less 0.25.
    return displayOffset +
           (static_cast<double>(ratio.numerator()) / static_cast<double>(ratio.denominator()) - 1.0) / 2.0;
}

// Zero except ratios 1 and maxCodeValue -1.
void expectInitialRecord(const AfaScaler_data& record)
{
    EXPECT_EQ(record.input, nullptr);
    EXPECT_EQ(record.output, nullptr);
    EXPECT_EQ(record.inputPitch + record.outputPitch, 0u);
    const int32_t ints[] = {record.inputWidth,  record.inputHeight,  record.windowX,     record.windowY,
                            record.windowWidth, record.windowHeight, record.outputWidth, record.outputHeight};
    for (const int32_t value : ints) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(record.ratioX, 1.0f);
    EXPECT_EQ(record.ratioY, 1.0f);
    EXPECT_EQ(record.phaseX, 0.0f);
    EXPECT_EQ(record.phaseY, 0.0f);
    EXPECT_EQ(record.renoiseLevel, 0.0f);
    EXPECT_EQ(record.frameNumber, 0u);
    EXPECT_EQ(record.maxCodeValue, -1.0f);
    EXPECT_EQ(record.adaptive + record.flipVertical + record.flopHorizontal + record.toYcbcr + record.toRgb, 0);
}

// Without rendering the config still derives its sizes, stage count and code range from the
// descriptor and parameters, but sets up no core, bank or record.
TEST(AfaScalerConfig, ValidationReadsTheDescriptorAndParametersOnly)
{
    auto parameters = afaParameters(1920, 1080);
    parameters->setPropertyAs(afaScalerKeyApplyVFlip(), true);
    const auto config =
        build(afaGen3Picture(afaPictureMembers(kUhd4k, "monochrome/float", "Telu3")), parameters, false);
    EXPECT_TRUE(config->isGen3());
    EXPECT_TRUE(config->isMonochrome());
    EXPECT_EQ(config->getStageCount(), 1u);
    EXPECT_EQ(config->getOutputWidth(), 1920);
    EXPECT_EQ(config->getOutputHeight(), 1080);
    EXPECT_EQ(config->getMaxCodeValue(), 65535.0f);
    EXPECT_EQ(config->getClipStartFrameNumber(), 17u);
    EXPECT_EQ(config->getMainCic().getGeneration(), CicManager::kGenerationNone);
    EXPECT_EQ(config->getSecondCic().getGeneration(), CicManager::kGenerationNone);
    EXPECT_TRUE(config->getHorizontalFirst()[0].empty());
    expectInitialRecord(config->first());
    expectInitialRecord(config->second());

    const auto telu4 = build(afaGen2Picture(afaPictureMembers(kUhd4k)), afaParameters(), false);
    EXPECT_FALSE(telu4->isGen3());
    EXPECT_FALSE(telu4->isMonochrome());
    EXPECT_EQ(telu4->getMaxCodeValue(), 75365.25f);
    EXPECT_EQ(telu4->getOutputWidth(), 4096) << "without a parameter the display size is kept";
    EXPECT_EQ(telu4->getOutputHeight(), 2160);
}

TEST(AfaScalerConfig, RefusesWhatItCannotScale)
{
    const std::string good = afaPictureMembers(kUhd4k);
    auto negativeHeight = afaParameters(1920);
    negativeHeight->setPropertyAs(afaScalerKeyOutputDisplayHeight(), -4);
    auto textWidth = afaParameters();
    textWidth->setPropertyAs(afaScalerKeyOutputDisplayWidth(), "wide");
    // Each case pairs a picture and parameters with the Failure, a Result code and message, that
    // building must throw.
    const struct {
        const char* name;
        SharedPtr<IMetaElement> picture;
        SharedPtr<IMetaElement> parameters;
        Failure failure;
    } cases[] = {
        {"no parameters", afaGen2Picture(good), {}, {1, "Parameters must be set for AfaScalerConfig."}},
        {"no colour space",
         afaGen2Picture(afaPictureMembers(kUhd4k, "rgb/float/interleaved", "")),
         afaParameters(),
         {6, "Invalid input for AfaScaler. Picture descriptor does not contain color space."}},
        {"a curve other than Telu3 and Telu4",
         afaGen2Picture(afaPictureMembers(kUhd4k, "rgb/float/interleaved", "BT1886")),
         afaParameters(),
         {6, "Invalid input for AfaScaler. Must be telu3 or telu4 data."}},
        {"output width 0", afaGen2Picture(good), afaParameters(0, 1080), {7, "Scaler: Output dimensions must be >0"}},
        {"negative output height", afaGen2Picture(good), negativeHeight, {7, "Scaler: Output dimensions must be >0"}},
        {"display width 0 without a parameter",
         afaGen2Picture(afaPictureMembers({4096, 2160, 0, 0, 0, 2160})),
         afaParameters(),
         {7, "Scaler: Output dimensions must be >0"}},
        {"an output width that is no number",
         afaGen2Picture(good),
         textWidth,
         {1, "Element's 'AfaScalerParameters' property 'outputDisplayWidth' cannot be casted to 'i'."}},
    };
    // Building without rendering shows these are refused by validation alone.
    for (const auto& c : cases) {
        EXPECT_EQ(thrownFailure([&] { build(c.picture, c.parameters, false); }), c.failure) << c.name;
    }
}

TEST(AfaScalerConfig, TheDisplayWindowStartsInsideTheStoredPictureAndEndsWithinItsMirror)
{
    // A 112 x 64 picture; the kernels mirror column 112 + k to 110 - k, so a window may end at
    // column 222 (the mirror of column 0) but not past it.
    struct Case {
        const char* name;
        AfaGeometry window;
        std::string failure; // empty: accepted
    };
    const std::string outside = "AfaScaler: the display window of ";
    // Example: 123 columns from column 100 end at column 222, whose mirror is 110 - 110 = 0, still
    // inside; 124 columns end at 223, mirrored to -1, outside. Rows mirror 64 + k to 62 - k, so 77
    // rows from row 50 end on row 126, the mirror of row 0.
    const Case cases[] = {
        {"the whole picture", {112, 64, 0, 0, 112, 64}, ""},
        {"four columns and rows past the far edges, as a debayer's overscan cut leaves it",
         {112, 64, 4, 4, 112, 64},
         ""},
        {"ending on the mirror of the first column and row", {112, 64, 100, 50, 123, 77}, ""},
        {"one column past that mirror",
         {112, 64, 100, 0, 124, 64},
         outside + "124 x 64 at (100, 0) lies outside the stored picture of 112 x 64."},
        {"one row past that mirror",
         {112, 64, 0, 50, 112, 78},
         outside + "112 x 78 at (0, 50) lies outside the stored picture of 112 x 64."},
        {"starting at the stored width",
         {112, 64, 112, 0, 56, 64},
         outside + "56 x 64 at (112, 0) lies outside the stored picture of 112 x 64."},
        {"starting before the first row",
         {112, 64, 0, -1, 112, 64},
         outside + "112 x 64 at (0, -1) lies outside the stored picture of 112 x 64."},
        {"an offset of 2^30",
         {112, 64, 1073741824, 0, 112, 64},
         outside + "112 x 64 at (1073741824, 0) lies outside the stored picture of 112 x 64."},
        {"an offset whose sum with the width leaves 32 bits",
         {112, 64, 2147483647, 0, 112, 64},
         outside + "112 x 64 at (2147483647, 0) lies outside the stored picture of 112 x 64."},
        {"an offset far beyond the mirror",
         {112, 64, 1000000, 0, 112, 64},
         outside + "112 x 64 at (1000000, 0) lies outside the stored picture of 112 x 64."},
    };
    // The offsets of 2^30 and 2147483647 check that the bound still holds where offset plus width
    // would overflow 32-bit arithmetic.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output size is given, so that the window alone decides.
        const Failure failure =
            thrownFailure([&] { build(afaGen2Picture(afaPictureMembers(c.window)), afaParameters(56, 32), false); });
        // An empty expected message stands for success, compared against a default Failure.
        EXPECT_EQ(failure, c.failure.empty() ? Failure{} : (Failure{8, c.failure}));
    }
}

TEST(AfaScalerConfig, TheRenoiseOriginFitsTheStageRecord)
{
    // The renoise origin is the display offset less the crop offset, kept in 32 bits.
    const auto cropped = [](int32_t cropOffsetX) {
        auto picture = afaGen2Picture(afaPictureMembers({112, 64, 4, 0, 112, 64}));
        picture->setPropertyAs("cropOffsetX", cropOffsetX);
        return picture;
    };
    // Display offset 4 less crop offset -2147483643 is 2147483647, the largest int32_t, and is
    // accepted; one more gives 2147483648 and is refused with code 8.
    EXPECT_EQ(thrownFailure([&] { build(cropped(-2147483643), afaParameters(56, 32), false); }), Failure{});
    EXPECT_EQ(thrownFailure([&] { build(cropped(-2147483644), afaParameters(56, 32), false); }),
              (Failure{8, "AfaScaler: the renoise origin (2147483648, 0), the display offsets less the crop offsets, "
                          "does not fit in 32 bits."}));
}

TEST(AfaScalerConfig, ADownscaleAboveTwoCascadesOnAThirdGenerationCore)
{
    auto parameters = afaParameters(1920, 1080);
    parameters->setPropertyAs(afaScalerKeyApplyVFlip(), true);
    parameters->setPropertyAs(afaScalerKeyApplyHFlop(), true);
    // A 4096 x 2160 window at (40, 3) in a 4160 x 2200 buffer with crop offsets (8, 2): the
    // record's window is placed relative to the crop, its phase is not.
    const AfaGeometry geometry{4160, 2200, 40, 3, 4096, 2160};
    auto picture = afaGen3Picture(afaPictureMembers(geometry));
    picture->setPropertyAs("cropOffsetX", int32_t{8});
    picture->setPropertyAs("cropOffsetY", int32_t{2});
    const auto config = build(picture, parameters);
    // A horizontal ratio of 32/15 exceeds 2, so the downscale needs two stages.
    ASSERT_EQ(config->getStageCount(), 2u);
    const CicManager& cic = config->getMainCic();
    ASSERT_EQ(cic.getGeneration(), 1);

    // 4096 / 1920 = 32/15 goes as 16/15 and then 2/1; 2160 / 1080 = 2/1 and then 1/1.
    const AfaScaler_data& first = config->first();
    EXPECT_EQ(first.inputWidth, 4160);
    EXPECT_EQ(first.inputHeight, 2200);
    EXPECT_EQ(first.windowX, 40 - 8);
    EXPECT_EQ(first.windowY, 3 - 2);
    EXPECT_EQ(first.windowWidth, 4096);
    EXPECT_EQ(first.windowHeight, 2160);
    EXPECT_EQ(first.ratioX, 16.0f / 15.0f);
    EXPECT_EQ(first.ratioY, 2.0f);
    EXPECT_EQ(first.phaseX, 40.0f + 1.0f / 30.0f) << "40 + (16/15 - 1) / 2, before the crop";
    // 3 + (2 - 1) / 2.
    EXPECT_EQ(first.phaseY, 3.5f);
    // 4096 / (16/15) = 3840, which the second stage halves to 1920.
    EXPECT_EQ(first.outputWidth, 3840);
    EXPECT_EQ(first.outputHeight, 1080);
    // Only the first stage renoises, at the level the core reports; the second stage's level is 0.
    EXPECT_EQ(first.renoiseLevel, static_cast<float>(coreParam(cic, 8101)));
    EXPECT_EQ(first.adaptive, 1);
    EXPECT_EQ(first.maxCodeValue, 75365.25f);
    EXPECT_EQ(first.flipVertical + first.flopHorizontal, 0) << "only the final image is flipped";
    // The first stage converts into YCbCr and the last back to RGB, so the intermediate image
    // stays YCbCr.
    EXPECT_EQ(first.toYcbcr, 1);
    EXPECT_EQ(first.toRgb, 0);

    const AfaScaler_data& second = config->second();
    EXPECT_EQ(second.inputWidth, 3840);
    EXPECT_EQ(second.inputHeight, 1080);
    EXPECT_EQ(second.windowWidth, 3840);
    EXPECT_EQ(second.windowHeight, 1080);
    // The second stage reads the whole intermediate image from its origin.
    EXPECT_EQ(second.windowX + second.windowY, 0);
    EXPECT_EQ(second.ratioX, 2.0f);
    EXPECT_EQ(second.ratioY, 1.0f);
    EXPECT_EQ(second.phaseX, 0.5f) << "(2 - 1) / 2 without the display offset";
    EXPECT_EQ(second.phaseY, 0.0f);
    EXPECT_EQ(second.outputWidth, 1920);
    EXPECT_EQ(second.outputHeight, 1080);
    EXPECT_EQ(second.renoiseLevel, 0.0f);
    EXPECT_EQ(second.adaptive, 0);
    EXPECT_EQ(second.maxCodeValue, 75365.25f);
    EXPECT_EQ(second.flipVertical, 1);
    EXPECT_EQ(second.flopHorizontal, 1);
    EXPECT_EQ(second.toYcbcr, 0);
    EXPECT_EQ(second.toRgb, 1);

    // The scaler settings and the last In and Out each scaler was given.
    const struct {
        unsigned id;
        double value;
    } expected[] = {{9003, 9}, {9004, 32}, {8005, 9}, {8006, 32}, {9001, 16}, {9002, 15},
                    {9021, 2}, {9022, 1},  {8008, 2}, {8009, 1},  {8010, 1},  {8011, 1}};
    for (const auto& e : expected) {
        EXPECT_EQ(coreParam(cic, e.id), e.value) << e.id;
    }

    // The first stage takes texture and smooth banks per channel from the AFA nodes, the second
    // stage one linear bank; the vertical 1/1 stage is the unity bank of node 40.
    const FilterBankSet horizontalFirst = coreAfaBanks(cic, 32);
    // Texture and smooth banks differ, so a swap between them would be caught.
    EXPECT_NE(horizontalFirst[0], horizontalFirst[1]);
    EXPECT_EQ(config->getHorizontalFirst(), horizontalFirst);
    EXPECT_EQ(config->getVerticalFirst(), coreAfaBanks(cic, 33));
    EXPECT_EQ(config->getHorizontalSecond(), fourOf(coreLinearBank(cic, 39)));
    // Together these require node 40's current bank to be the unity bank, so the vertical 1/1
    // stage leaves samples unchanged.
    EXPECT_EQ(config->getVerticalSecond(), fourOf(unityFilterBank()));
    EXPECT_EQ(config->getVerticalSecond(), fourOf(coreLinearBank(cic, 40)));
}

TEST(AfaScalerConfig, OneStageWhenNoRatioExceedsTwo)
{
    const AfaGeometry geometry{4160, 2200, 40, 70, 4096, 2160};
    const auto same =
        build(afaGen3Picture(afaPictureMembers(geometry, "rgb/float/interleaved", "Telu3")), afaParameters());
    EXPECT_EQ(same->getStageCount(), 1u);
    EXPECT_EQ(same->first().maxCodeValue, 65535.0f);
    EXPECT_EQ(same->first().ratioX, 1.0f);
    EXPECT_EQ(same->first().phaseX, 40.0f) << "the display offset";
    EXPECT_EQ(same->first().phaseY, 70.0f);
    EXPECT_EQ(same->first().outputWidth, 4096);
    // A single stage converts into YCbCr and back to RGB itself.
    EXPECT_EQ(same->first().toYcbcr, 1);
    EXPECT_EQ(same->first().toRgb, 1);
    // The unused second record keeps its initial values.
    expectInitialRecord(same->second());

    // An upscale asks the core for In 1 and Out 2.
    const auto up = build(afaGen3Picture(afaPictureMembers({1920, 1080, 0, 0, 1920, 1080})), afaParameters(3840, 2160));
    EXPECT_EQ(up->getStageCount(), 1u);
    EXPECT_EQ(up->first().ratioX, 0.5f);
    EXPECT_EQ(up->first().ratioY, 0.5f);
    EXPECT_EQ(up->first().phaseX, -0.25f);
    EXPECT_EQ(up->first().outputWidth, 3840);
    // Both axes' In/Out pairs are checked at once: 9001/9002 and 9021/9022.
    for (const unsigned id : {9001u, 9021u}) {
        EXPECT_EQ(coreParam(up->getMainCic(), id), 1.0) << id;
        EXPECT_EQ(coreParam(up->getMainCic(), id + 1), 2.0) << id + 1;
    }
}

// The stages of a cascade: none shrinks an axis by more than 2; each reads the image of the one
// before; no intermediate image is larger than the input along an axis, nor larger than the
// stage before it, as an axis that grows does so in the last stage alone. Whatever the split,
// output sample 0 lands where one stage would place it (display offset + (r - 1) / 2) and the
// stages' ratios make r.
TEST(AfaScalerConfig, CascadedStagesShrinkByTwoAtMostThroughNoLargerImages)
{
    // Worked split: 8000 to 8 is ratio 1000; as 512 < 1000 ≤ 1024 it takes 10 stages, the first by
    // 1000 / 512 = 1.953125 to 4096, the other nine by exactly 2. Likewise 16384 to 1 takes 14
    // stages of 2, and 4096 to 1000 takes 1.024, 2 and 2.
    const struct {
        const char* name;
        bool gen3;
        AfaGeometry picture;
        int32_t outputWidth;
        int32_t outputHeight;
        size_t stages;
        // The first stage's output size and ratios.
        int32_t firstWidth;
        int32_t firstHeight;
        float firstRatioX;
        float firstRatioY;
    } cases[] = {
        {"16384 x 32 to 1 x 16384", true, {16400, 40, 8, 4, 16384, 32}, 1, 16384, 14, 8192, 32, 2.0f, 1.0f},
        {"16384 x 32 to 1 x 16384, second generation",
         false,
         {16384, 32, 0, 0, 16384, 32},
         1,
         16384,
         14,
         8192,
         32,
         2.0f,
         1.0f},
        {"4096 x 2160 to 2 x 16384", true, {4160, 2200, 40, 3, 4096, 2160}, 2, 16384, 11, 2048, 2160, 2.0f, 1.0f},
        {"64 x 16384 to 16384 x 1", true, {64, 16384, 0, 0, 64, 16384}, 16384, 1, 14, 64, 8192, 1.0f, 2.0f},
        {"a height that grows by 2200/2160", false, kUhd4k, 1024, 2200, 2, 2048, 2160, 2.0f, 1.0f},
        {"4096 x 2160 to 1920 x 1080",
         true,
         {4160, 2200, 40, 3, 4096, 2160},
         1920,
         1080,
         2,
         3840,
         1080,
         16.0f / 15.0f,
         2.0f},
        {"4096 x 2160 to 1024 x 2160", true, kUhd4k, 1024, 2160, 2, 2048, 2160, 2.0f, 1.0f},
        {"a height that shrinks by 1.44", false, kUhd4k, 1000, 1500, 3, 4000, 1500, 1.024f, 1.44f},
        {"8000 x 8 to 8 x 8, ratio 1000", true, {8000, 8, 0, 0, 8000, 8}, 8, 8, 10, 4096, 8, 1.953125f, 1.0f},
        {"16384 x 32 to 16384 x 32", true, {16384, 32, 0, 0, 16384, 32}, 16384, 32, 1, 16384, 32, 1.0f, 1.0f},
        {"160 x 96 to 320 x 16384, growing only",
         true,
         {160, 96, 0, 0, 160, 96},
         320,
         16384,
         1,
         320,
         16384,
         0.5f,
         96.0f / 16384.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string members = afaPictureMembers(c.picture);
        const auto config = build(c.gen3 ? afaGen3Picture(members) : afaGen2Picture(members),
                                  afaParameters(c.outputWidth, c.outputHeight));
        // Asserted because the loop below indexes stages up to this count.
        ASSERT_EQ(config->getStageCount(), c.stages);
        const AfaScaler_data& first = config->first();
        EXPECT_EQ(first.outputWidth, c.firstWidth);
        EXPECT_EQ(first.outputHeight, c.firstHeight);
        EXPECT_EQ(first.ratioX, c.firstRatioX);
        EXPECT_EQ(first.ratioY, c.firstRatioY);
        const Rational ratioX(c.picture.displayWidth, c.outputWidth);
        const Rational ratioY(c.picture.displayHeight, c.outputHeight);
        // The stages' ratios and phases composed, as the input positions of output sample 0 and 1.
        double originX = first.phaseX;
        double originY = first.phaseY;
        double stepX = first.ratioX;
        double stepY = first.ratioY;
        // Stage 0 starts the composition; each later stage must read exactly the image the one
        // before wrote.
        for (size_t index = 1; index < c.stages; ++index) {
            SCOPED_TRACE("stage " + std::to_string(index));
            const AfaScaler_data& previous = config->stage(index - 1);
            const AfaScaler_data& stage = config->stage(index);
            EXPECT_EQ(stage.inputWidth, previous.outputWidth);
            EXPECT_EQ(stage.inputHeight, previous.outputHeight);
            // Bounded by the display size, not the stored one, since only the window is scaled.
            EXPECT_LE(previous.outputWidth, c.picture.displayWidth);
            EXPECT_LE(previous.outputHeight, c.picture.displayHeight);
            // From the second intermediate on, each is also no larger than the one before.
            if (index > 1) {
                EXPECT_LE(previous.outputWidth, config->stage(index - 2).outputWidth);
                EXPECT_LE(previous.outputHeight, config->stage(index - 2).outputHeight);
            }
            EXPECT_LE(stage.ratioX, 2.0f);
            EXPECT_LE(stage.ratioY, 2.0f);
            originX += stage.phaseX * stepX;
            originY += stage.phaseY * stepY;
            stepX *= stage.ratioX;
            stepY *= stage.ratioY;
        }
        // The last stage alone must reach the size asked for.
        const AfaScaler_data& last = config->stage(c.stages - 1);
        EXPECT_EQ(last.outputWidth, c.outputWidth);
        EXPECT_EQ(last.outputHeight, c.outputHeight);
        // Ratios within a relative 1e-6, origins within an absolute 1e-3 sample.
        EXPECT_NEAR(stepX, ratioX.toFloat(), 1e-6 * ratioX.toFloat());
        EXPECT_NEAR(stepY, ratioY.toFloat(), 1e-6 * ratioY.toFloat());
        EXPECT_NEAR(originX, oneStageOrigin(c.picture.displayXOffset, ratioX), 1e-3);
        EXPECT_NEAR(originY, oneStageOrigin(c.picture.displayYOffset, ratioY), 1e-3);
    }
}

// A growing axis is scaled in the last stage with the banks a single stage grows it with (the
// main scaler, given the whole ratio); the stages before keep it with the second-stage scaler's
// 1/1 bank, which passes it unchanged.
TEST(AfaScalerConfig, AGrowingAxisTakesTheBanksOfASingleStageInTheLast)
{
    // 16384 x 32 to 1 x 16384: the width shrinks by 16384 over 14 stages of 2 while the height
    // grows by 512.
    const std::string members = afaPictureMembers({16384, 32, 0, 0, 16384, 32});
    const auto gen3 = build(afaGen3Picture(members), afaParameters(1, 16384));
    ASSERT_EQ(gen3->getStageCount(), 14u);
    const CicManager& core = gen3->getMainCic();
    // The vertical scaler is given the whole growth as In 1 and Out 512, not a share per stage.
    EXPECT_EQ(coreParam(core, 9021), 1.0);
    EXPECT_EQ(coreParam(core, 9022), 512.0);
    EXPECT_EQ(coreParam(core, 8010), 1.0);
    EXPECT_EQ(coreParam(core, 8011), 1.0);
    // Stage 0 and stage 12, the first and last before the growth, carry the height with the unity
    // bank.
    EXPECT_EQ(gen3->getVerticalFirst(), fourOf(unityFilterBank()));
    EXPECT_EQ(gen3->getVerticalBanks(12), fourOf(unityFilterBank()));
    EXPECT_EQ(gen3->getVerticalBanks(13), coreAfaBanks(core, 33));
    // The last stage blends the texture and smooth banks as a single stage does.
    EXPECT_EQ(gen3->stage(13).adaptive, 1);
    EXPECT_EQ(gen3->stage(12).adaptive, 0);

    const auto gen2 = build(afaGen2Picture(members), afaParameters(1, 16384));
    // The second generation splits the same way over its two cores: the main core takes the whole
    // 1/512 growth, the second core ends on 2/1 for the width.
    EXPECT_EQ(coreParam(gen2->getMainCic(), 7004), 1.0);
    EXPECT_EQ(coreParam(gen2->getMainCic(), 7005), 512.0);
    EXPECT_EQ(coreParam(gen2->getSecondCic(), 7004), 2.0);
    EXPECT_EQ(coreParam(gen2->getSecondCic(), 7005), 1.0);
    EXPECT_EQ(gen2->getVerticalFirst(), fourOf(unityFilterBank()));
    // Its last stage takes node 6 of the main core, a linear bank, and does not blend.
    EXPECT_EQ(gen2->getVerticalBanks(13), fourOf(coreLinearBank(gen2->getMainCic(), 6)));
    EXPECT_EQ(gen2->stage(13).adaptive, 0);
}

// Output sizes whose reduced ratio to the display size has a term beyond what the core's scaler
// parameters take (8000; 8192 for the third generation's first stage), next to sizes whose terms
// fit, from a 160 x 96 and other display windows.
TEST(AfaScalerConfig, EveryOutputSizeIsReachedWhateverTheTermsOfItsRatio)
{
    // Example: 160 to 8001 stays 160/8001, a term above 8000, while 160 to 12000 reduces to 1/75.
    // The last case shrinks 16001 to 9 with a first stage of 16001/9216, as 9 * 2^10 = 9216 and
    // the later stages halve.
    const struct {
        bool gen3;
        int32_t displayWidth;
        int32_t displayHeight;
        int32_t outputWidth;
        int32_t outputHeight;
    } cases[] = {
        {false, 160, 96, 8001, 9},
        {false, 160, 96, 8191, 9},
        {false, 160, 96, 8193, 9},
        {false, 160, 96, 16383, 9},
        {false, 160, 96, 8000, 9},
        {false, 160, 96, 8192, 9},
        {false, 160, 96, 12000, 9},
        {false, 160, 96, 16384, 9},
        {true, 160, 96, 8193, 9},
        {true, 10000, 32, 9999, 32},
        {true, 10000, 32, 9000, 32},
        {false, 16001, 96, 9001, 9},
        {true, 16001, 32, 9, 32} /* a first stage of 16001/9216 */,
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.gen3 ? "third" : "second") + " generation " +
                                 std::to_string(c.displayWidth) + " x " + std::to_string(c.displayHeight) + " to " +
                                 std::to_string(c.outputWidth) + " x " + std::to_string(c.outputHeight);
        const std::string members =
            afaPictureMembers({c.displayWidth, c.displayHeight, 0, 0, c.displayWidth, c.displayHeight});
        std::unique_ptr<AfaScalerConfig> config;
        // Only success is required; a build that throws leaves config null, so after the failed
        // expectation the case is skipped.
        EXPECT_EQ(thrownFailure([&] {
                      config = build(c.gen3 ? afaGen3Picture(members) : afaGen2Picture(members),
                                     afaParameters(c.outputWidth, c.outputHeight));
                  }),
                  Failure{})
            << name;
        if (!config) {
            continue;
        }
        // The kernels scale by the exact ratio to the size asked for.
        const AfaScaler_data& last = config->stage(config->getStageCount() - 1);
        EXPECT_EQ(last.outputWidth, c.outputWidth) << name;
        EXPECT_EQ(last.outputHeight, c.outputHeight) << name;
        const Rational ratio(c.displayWidth, c.outputWidth);
        // Only the horizontal axis is checked: the product of the stage ratios must equal display
        // width over output width, within a relative 1e-6.
        double product = 1.0;
        for (size_t stage = 0; stage < config->getStageCount(); ++stage) {
            product *= config->stage(stage).ratioX;
        }
        EXPECT_NEAR(product, ratio.toFloat(), 1e-6 * ratio.toFloat()) << name;
    }
}

// A ratio whose terms the core does not take gives the banks of the nearest one it takes; where
// the core designs alike for both ratios, they are those of a ratio with terms that fit.
TEST(AfaScalerConfig, ARatioBeyondTheCoresTermsHasTheBanksOfOneWithin)
{
    const struct {
        const char* name;
        bool gen3;
        AfaGeometry beyond;
        int32_t beyondWidth;
        AfaGeometry within;
        int32_t withinWidth;
        int32_t outputHeight;
    } cases[] = {
        {"an upscale of 160 to 8001 designs as one of 160 to 8000",
         false,
         {160, 96, 0, 0, 160, 96},
         8001,
         {160, 96, 0, 0, 160, 96},
         8000,
         9},
        {"10000 to 9999 designs as 10000 to 9000",
         true,
         {10000, 32, 0, 0, 10000, 32},
         9999,
         {10000, 32, 0, 0, 10000, 32},
         9000,
         32},
    };
    // The records are not compared: the kernels still scale by each size's exact ratio, as the
    // previous test checks.
    for (const auto& c : cases) {
        const auto picture = [&](const AfaGeometry& geometry) {
            return c.gen3 ? afaGen3Picture(afaPictureMembers(geometry)) : afaGen2Picture(afaPictureMembers(geometry));
        };
        const auto beyond = build(picture(c.beyond), afaParameters(c.beyondWidth, c.outputHeight));
        const auto within = build(picture(c.within), afaParameters(c.withinWidth, c.outputHeight));
        EXPECT_EQ(beyond->getHorizontalFirst(), within->getHorizontalFirst()) << c.name;
        EXPECT_EQ(beyond->getVerticalFirst(), within->getVerticalFirst()) << c.name;
        EXPECT_EQ(beyond->getHorizontalSecond(), within->getHorizontalSecond()) << c.name;
        EXPECT_EQ(beyond->getVerticalSecond(), within->getVerticalSecond()) << c.name;
        EXPECT_EQ(beyond->getStageCount(), within->getStageCount()) << c.name;
    }
}

TEST(AfaScalerConfig, DisableTextureTakesTheFirstStageFromTheLinearScalerWithoutRenoise)
{
    auto parameters = afaParameters(1920, 1080);
    parameters->setPropertyAs(afaScalerKeyDisableTexture(), true);
    // The default rendering build, so cores and banks are set up.
    const auto config = build(afaGen3Picture(afaPictureMembers(kUhd4k)), parameters);
    const CicManager& cic = config->getMainCic();
    // Disabling texture drops renoise, but the first stage still blends, with each bank set taken
    // from the linear scaler.
    EXPECT_EQ(config->first().renoiseLevel, 0.0f);
    EXPECT_EQ(config->first().adaptive, 1);

    // A manager initialised from the config's output descriptor must end on the same In and Out
    // values for both axes.
    CicManager fresh;
    fresh.init(*config->makeOutputDescriptor(), false);
    for (const unsigned id : {9001u, 9002u, 9021u, 9022u}) {
        EXPECT_EQ(coreParam(cic, id), coreParam(fresh, id)) << id;
    }
    // Each first-stage set repeats one bank in all four slots; the vertical one is not the unity
    // bank, since 2160 to 1080 scales that axis.
    const std::vector<float>& verticalFirst = config->getVerticalFirst()[0];
    EXPECT_EQ(config->getVerticalFirst(), fourOf(verticalFirst));
    EXPECT_NE(verticalFirst, unityFilterBank());
    EXPECT_EQ(config->getHorizontalFirst(), fourOf(config->getHorizontalFirst()[0]));
}

TEST(AfaScalerConfig, EarlierGenerationsUseTheDownScalerOfTwoCores)
{
    const auto config = build(afaGen2Picture(afaPictureMembers(kUhd4k)), afaParameters(1920, 1080));
    // 4096 to 1920 needs two stages here too, each on its own core.
    ASSERT_EQ(config->getStageCount(), 2u);
    const CicManager& main = config->getMainCic();
    const CicManager& second = config->getSecondCic();
    ASSERT_EQ(main.getGeneration(), 0);
    ASSERT_EQ(second.getGeneration(), 0);
    EXPECT_EQ(main.getQuor2SdkImageCore()->getSensorId(), 2u);
    EXPECT_EQ(second.getQuor2SdkImageCore()->getSensorId(), 2u);
    EXPECT_EQ(coreParam(second, 7002), 0.0);
    EXPECT_EQ(coreParam(second, 7003), 0.5);
    EXPECT_EQ(coreParam(second, 7011), 32.0);
    // The main core last scaled 2160 by 2/1; the second core 3840 by 2/1 only: the vertical 1/1
    // stage took the unity bank without it.
    EXPECT_EQ(coreParam(main, 7004), 2.0);
    EXPECT_EQ(coreParam(main, 7005), 1.0);
    EXPECT_EQ(coreParam(second, 7004), 2.0);
    EXPECT_EQ(coreParam(second, 7005), 1.0);

    // Node 6 of the main core gives the first stage's vertical bank, node 6 of the second core the
    // second stage's horizontal one; the vertical 1/1 second stage is the unity bank.
    EXPECT_EQ(config->getVerticalFirst(), fourOf(coreLinearBank(main, 6)));
    EXPECT_EQ(config->getHorizontalSecond(), fourOf(coreLinearBank(second, 6)));
    EXPECT_EQ(config->getVerticalSecond(), fourOf(unityFilterBank()));

    // Second-generation records neither blend, convert colour nor renoise, and both carry the
    // 75365.25 code range of this material.
    for (const AfaScaler_data* record : {&config->first(), &config->second()}) {
        EXPECT_EQ(record->adaptive + record->toYcbcr + record->toRgb, 0);
        EXPECT_EQ(record->renoiseLevel, 0.0f);
        EXPECT_EQ(record->maxCodeValue, 75365.25f);
    }
}

TEST(AfaScalerConfig, MatricesConvertToYcbcrAndBack)
{
    const auto gen3 = build(afaGen3Picture(afaPictureMembers(kUhd4k)), afaParameters());
    const auto gen1 = build(afaGen1Picture(afaPictureMembers(kUhd4k)), afaParameters());
    // The gen1 picture must run on a generation-0 core.
    ASSERT_EQ(gen1->getMainCic().getGeneration(), 0);

    // Material of the earlier generations takes them from a stand-alone core of camera type 10.
    camera_image_core::Quor3SDKImageCore reference(10);
    double rgbToYcbcr[9];
    double ycbcrToRgb[9];
    ASSERT_EQ(reference.getMatrix(26, rgbToYcbcr), 0);
    ASSERT_EQ(reference.getMatrix(34, ycbcrToRgb), 0);
    // Its matrices equal the reference core's, rounded to float.
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(gen1->getRgbToYcbcr().elements[i], static_cast<float>(rgbToYcbcr[i])) << i;
        EXPECT_EQ(gen1->getYcbcrToRgb().elements[i], static_cast<float>(ycbcrToRgb[i])) << i;
    }

    // For both configs the two matrices, stored row-major, must multiply to the identity within
    // 1e-5.
    for (const AfaScalerConfig* config : {gen3.get(), gen1.get()}) {
        const float* m = config->getRgbToYcbcr().elements;
        const float* n = config->getYcbcrToRgb().elements;
        EXPECT_NE(m[0], 0.0f);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Row r of m times column c of n.
                const float product = m[3 * r] * n[c] + m[3 * r + 1] * n[3 + c] + m[3 * r + 2] * n[6 + c];
                EXPECT_NEAR(product, r == c ? 1.0f : 0.0f, 1e-5f) << r << " " << c;
            }
        }
    }
}

// A third-generation core whose scaler parameter refuses its value.
class RefusingQuor3Core final : public camera_image_core::Quor3SDKImageCore {
public:
    RefusingQuor3Core(int cameraType, unsigned refused)
        : Quor3SDKImageCore(cameraType)
        , m_refused(refused)
    {
    }
    // Returns 3 for the one refused id and passes every other setParam to the real core.
    int setParam(unsigned id, double value) override
    {
        return id == m_refused ? 3 : Quor3SDKImageCore::setParam(id, value);
    }

private:
    unsigned m_refused;
};

// A first-generation core whose scaler parameter refuses its value.
class RefusingQuor2Core final : public camera_image_core::Quor2SDKImageCore {
public:
    RefusingQuor2Core(int cameraType, unsigned refused)
        : Quor2SDKImageCore(cameraType, 2)
        , m_refused(refused)
    {
    }
    // As its third-generation counterpart: 3 for the refused id, the real core otherwise.
    int setParam(unsigned id, double value) override
    {
        return id == m_refused ? 3 : Quor2SDKImageCore::setParam(id, value);
    }

private:
    unsigned m_refused;
};

TEST(AfaScalerConfig, AFailedCoreCallNamesItsStep)
{
    const struct {
        bool gen3;
        unsigned refused;
        const char* message;
    } cases[] = {
        {true, 9004, "setParam quor3SDKAfaScalerMaxPhaseNumber Camera image core error code: 3"},
        {true, 9022, "setParam quor3SDKAfaScalerOutVertical Camera image core error code: 3"},
        {true, 8009, "setParam quor3SDKLifaMainScalerSecondStageOutHorizontal Camera image core error code: 3"},
        {false, 7011, "setParam quor2SDKRescalerMaxPhaseNumber Camera image core error code: 3"},
        {false, 7004, "setParam quor2SDKRescalerIn Camera image core error code: 3"},
    };
    for (const auto& c : cases) {
        // The override lives for one loop iteration and hands out a refusing core of the asked
        // generation, generation 1 getting the third-generation one.
        CicManager::ScopedCoreOverride override(
            [&](int32_t generation, int cameraType) -> std::unique_ptr<camera_image_core::CameraImageCore> {
                if (generation == 1) {
                    return std::make_unique<RefusingQuor3Core>(cameraType, c.refused);
                }
                return std::make_unique<RefusingQuor2Core>(cameraType, c.refused);
            });
        const auto picture =
            c.gen3 ? afaGen3Picture(afaPictureMembers(kUhd4k)) : afaGen2Picture(afaPictureMembers(kUhd4k));
        // Each failure carries Result code 1 and a message naming the refused parameter with the
        // core's code 3.
        EXPECT_EQ(thrownFailure([&] { build(picture, afaParameters(1920, 1080)); }), (Failure{1, c.message}))
            << c.refused;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::AfaScaler
