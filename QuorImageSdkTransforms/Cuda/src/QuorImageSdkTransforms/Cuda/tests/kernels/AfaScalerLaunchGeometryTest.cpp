// Where the AfaScaler's filter sits in its input and how its kernels are laid over an output,
// computed without launching anything.
#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerLaunchGeometry.h"
#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerSampling.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {
namespace {

using Common::AfaScaler::AfaScaler_data;

AfaScaler_data stage(float ratioX, int32_t outputWidth = 16, int32_t outputHeight = 16)
{
    AfaScaler_data data{};
    data.ratioX = ratioX;
    data.ratioY = ratioX;
    data.outputWidth = outputWidth;
    data.outputHeight = outputHeight;
    return data;
}

TEST(AfaScalerLaunchGeometry, TheSpanDecidesBetweenSharedAndDirectVariants)
{
    struct Case {
        const char* name;
        bool color;
        float ratioX;
        int64_t bytes;
        bool shared;
    };
    const Case cases[] = {
        {"mono 2.0: (130 + 9) x 4", false, 2.0f, 556, true},
        {"mono 15.8 just below the limit", false, 15.8f, 4088, true},
        {"mono 16.0: (1026 + 9) x 4", false, 16.0f, 4140, false},
        {"colour 10.0: (322 + 9) x 12", true, 10.0f, 3972, true},
        {"colour 10.3 just below the limit", true, 10.3f, 4080, true},
        {"colour 10.5: (338 + 9) x 12", true, 10.5f, 4164, false},
        {"mono upscale 0.5", false, 0.5f, 172, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScaleLaunchGeometry geometry =
            c.color ? colorLaunchGeometry(stage(c.ratioX)) : monoLaunchGeometry(stage(c.ratioX));
        EXPECT_EQ(geometry.spanBytes, c.bytes);
        EXPECT_EQ(geometry.sharedSpan, c.shared);
        EXPECT_EQ(geometry.sharedBytes, c.shared ? static_cast<size_t>(c.bytes) : 0u);
    }
}

TEST(AfaScalerLaunchGeometry, AHugeRatioIsDirectWithoutOverflow)
{
    const ScaleLaunchGeometry geometry = monoLaunchGeometry(stage(1.0e9f));
    EXPECT_FALSE(geometry.sharedSpan);
    EXPECT_EQ(geometry.sharedBytes, 0u);
}

TEST(AfaScalerLaunchGeometry, TheSharedSpanHoldsTheTapsOfEveryBlockAtAnyPhase)
{
    // The kernel caches the columns from its first thread's centre - 4 to its last thread's
    // centre + 4, computed in float from x x ratioX + phaseX; the launch sizes the cache from the
    // ratio alone. Far from the origin the float positions lose the precision that sizing relies
    // on (a display offset of 2^30 at 16/9 overflowed the cache by 13 columns).
    const float ratios[] = {16.0f / 9.0f, 2.0f, 1.5f, 1.0f, 0.5f, 15.8f, 10.3f};
    const float phases[] = {0.5f, 4000.25f, 1048576.4f, 4194000.5f, 16777216.0f, 1073741824.0f};
    for (const bool color : {false, true}) {
        const unsigned blockWidth = color ? kColorBlockWidth : kMonoBlockWidth;
        const unsigned bytesPerColumn = color ? 12 : 4;
        for (const float ratio : ratios) {
            for (const float phase : phases) {
                SCOPED_TRACE(std::string(color ? "colour" : "mono") + " ratio " + std::to_string(ratio) + " phase " +
                             std::to_string(phase));
                AfaScaler_data data = stage(ratio, 200, 16);
                data.phaseX = phase;
                const ScaleLaunchGeometry geometry = color ? colorLaunchGeometry(data) : monoLaunchGeometry(data);
                if (!geometry.sharedSpan) {
                    continue;
                }
                for (unsigned block = 0; block < geometry.grid.x; ++block) {
                    const auto centre = [&](unsigned x) {
                        return samplePosition(static_cast<float>(x) * data.ratioX + data.phaseX).centre;
                    };
                    const int64_t columns =
                        int64_t{centre(block * blockWidth + blockWidth - 1)} - centre(block * blockWidth) + 9;
                    ASSERT_LE(columns * bytesPerColumn, int64_t(geometry.sharedBytes)) << "block " << block;
                }
            }
        }
    }
    // Close to the origin the shared variant is kept.
    EXPECT_TRUE(monoLaunchGeometry(stage(16.0f / 9.0f, 200, 16)).sharedSpan);
}

TEST(AfaScalerLaunchGeometry, TilesOf64RowsAndOfTheBlockWidth)
{
    const ScaleLaunchGeometry mono = monoLaunchGeometry(stage(1.0f, 1920, 1080));
    EXPECT_EQ(mono.grid.x, 30u);
    EXPECT_EQ(mono.grid.y, 17u);
    EXPECT_EQ(mono.grid.z, 1u);
    EXPECT_EQ(mono.block.x, 64u);
    EXPECT_EQ(mono.block.y, 1u);
    const ScaleLaunchGeometry color = colorLaunchGeometry(stage(1.0f, 1920, 1080));
    EXPECT_EQ(color.grid.x, 60u);
    EXPECT_EQ(color.grid.y, 17u);
    EXPECT_EQ(color.block.x, 32u);
    const ScaleLaunchGeometry partial = colorLaunchGeometry(stage(1.0f, 33, 65));
    EXPECT_EQ(partial.grid.x, 2u);
    EXPECT_EQ(partial.grid.y, 2u);
}

TEST(AfaScalerSampling, CentreAndPhaseOfASourcePosition)
{
    struct Case {
        float position;
        int centre;
        int phase;
    };
    const Case cases[] = {
        {10.25f, 10, 24}, {10.5f, 11, 0}, {10.49f, 11, 0}, // 10.49 gives phase 32, hence the next sample
        {10.0f, 10, 16},  {9.75f, 10, 8}, {-0.25f, 0, 8},  {-0.5f, 0, 0}, {0.0f, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const SamplePosition position = samplePosition(c.position);
        EXPECT_EQ(position.centre, c.centre);
        EXPECT_EQ(position.phase, c.phase);
    }
}

TEST(AfaScalerSampling, RowsAndColumnsMirrorWithoutRepeatingTheEdge)
{
    EXPECT_EQ(reflectIndex(-1, 10), 1);
    EXPECT_EQ(reflectIndex(-4, 10), 4);
    EXPECT_EQ(reflectIndex(10, 10), 8);
    EXPECT_EQ(reflectIndex(13, 10), 5);
    EXPECT_EQ(reflectIndex(0, 10), 0);
    EXPECT_EQ(reflectIndex(9, 10), 9);
    // Beyond one mirror, as the taps reach in an image of fewer than 5 columns, the mirror repeats:
    // every column is one of the image's.
    EXPECT_EQ(reflectIndex(1, 1), 0);
    EXPECT_EQ(reflectIndex(-4, 1), 0);
    EXPECT_EQ(reflectIndex(4, 2), 0);
    EXPECT_EQ(reflectIndex(-3, 2), 1);
    EXPECT_EQ(reflectIndex(7, 3), 1);
    EXPECT_EQ(reflectIndex(-5, 3), 1);
    EXPECT_EQ(reflectIndex(-4, 3), 0);
    EXPECT_EQ(reflectIndex(2147483651, 16), 11);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
