// How the debayer kernels are laid over a picture, computed without launching anything.
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

using Common::Debayer::DebayerLaunchConfig;

// The same overscan is used on both axes, 6 unless given, and the display fields are left at their
// defaults. The output is the stored size less twice the overscan.
DebayerLaunchConfig picture(int32_t storedWidth, int32_t storedHeight, int32_t overscan = 6)
{
    DebayerLaunchConfig config;
    config.storedWidth = storedWidth;
    config.storedHeight = storedHeight;
    config.overscanX = overscan;
    config.overscanY = overscan;
    return config;
}

// z defaults to 1 because every grid and block here is two-dimensional.
void expectDim(const dim3& actual, unsigned x, unsigned y, unsigned z = 1)
{
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
}

TEST(DebayerLaunchGeometry, DemosaicBlocksCoverAbout24StripsOfAnEvenRowCount)
{
    // Height is the stored height less 12. For 2148 rows, 2148 / 24 = 89.5 rounds up to the even
    // 90, and ceil(2148 / 90) = 24. For 98 rows, 98 / 24 rounds up to 6, giving ceil(98 / 6) = 17
    // strips. For 2 rows, the strip is 2 rows and there is one block. Width 4084 gives ceil(4084 /
    // 122) = 34 blocks.
    const struct {
        int32_t storedHeight;
        int32_t height;
        int32_t rowsPerBlock;
        unsigned gridY;
    } cases[] = {
        {2160, 2148, 90, 24}, {108, 96, 4, 24}, {110, 98, 6, 17}, {14, 2, 2, 1}, {62, 50, 4, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedHeight);
        const DemosaicLaunchGeometry geometry = demosaicLaunchGeometry(picture(4096, c.storedHeight));
        EXPECT_FALSE(geometry.empty());
        EXPECT_EQ(geometry.width, 4084);
        EXPECT_EQ(geometry.height, c.height);
        EXPECT_EQ(geometry.rowsPerBlock, c.rowsPerBlock);
        expectDim(geometry.grid, 34, c.gridY);
        expectDim(geometry.block, 64, 2);
    }
    // 122 output columns a block.
    EXPECT_EQ(demosaicLaunchGeometry(picture(134, 20)).grid.x, 1u);
    // 136 - 12 = 124 columns, two past what one block covers.
    EXPECT_EQ(demosaicLaunchGeometry(picture(136, 20)).grid.x, 2u);
}

TEST(DebayerLaunchGeometry, AnEmptyOutputHasNothingToLaunch)
{
    // 12 stored rows leave 0 output rows. A stored width of 12 leaves 0 columns, and 10 gives -2:
    // both count as empty.
    EXPECT_TRUE(demosaicLaunchGeometry(picture(4096, 12)).empty());
    EXPECT_TRUE(demosaicLaunchGeometry(picture(12, 2160)).empty());
    EXPECT_TRUE(demosaicLaunchGeometry(picture(10, 2160)).empty());
    EXPECT_TRUE(monochromeLaunchGeometry(picture(4096, 12)).empty());
    // The display width is set but the display height is left at its default, and that alone
    // empties the proxy.
    DebayerLaunchConfig noDisplay = picture(16, 16, 0);
    noDisplay.displayWidth = 4;
    EXPECT_TRUE(proxyLaunchGeometry(noDisplay).empty());
}

// Percentages are divided by 100: 50 gives 0.5, and 7 is compared against the same float division.
TEST(DebayerLaunchGeometry, SharpnessReachesTheKernelAsAFactor)
{
    DebayerLaunchConfig config = picture(4096, 2160);
    config.sharpnessRed = 100;
    config.sharpnessGreen = 100;
    config.sharpnessBlue = 50;
    const DemosaicLaunchGeometry geometry = demosaicLaunchGeometry(config);
    EXPECT_EQ(geometry.sharpnessRed, 1.0f);
    EXPECT_EQ(geometry.sharpnessGreen, 1.0f);
    EXPECT_EQ(geometry.sharpnessBlue, 0.5f);
    config.sharpnessRed = 7;
    EXPECT_EQ(demosaicLaunchGeometry(config).sharpnessRed, 7.0f / 100.0f);
}

TEST(DebayerLaunchGeometry, EachPatternSelectsItsKernelInstance)
{
    const std::array<int, 8> expected[] = {
        {0, 0, 1, 1, 1, 0, 0, 1}, // grbg
        {0, 0, 1, 1, 0, 1, 1, 0}, // gbrg
        {0, 1, 1, 0, 1, 1, 0, 0}, // rggb
        {0, 1, 1, 0, 0, 0, 1, 1}, // bggr
    };
    // Patterns 4 and 5 are also passed, to check that they select nothing.
    for (int32_t pattern = 0; pattern < 6; ++pattern) {
        SCOPED_TRACE(pattern);
        std::optional<std::array<int, 8>> selected;
        // The generic lambda deduces the instance's phase pack and copies it into an eight-entry
        // array. The optional stays empty when forCfaPattern does not call it.
        forCfaPattern(
            pattern, [&]<int... kPhase>(CfaPhase<kPhase...>) { selected = std::array<int, 8>{kPhase...}; });
        if (pattern < 4) {
            EXPECT_EQ(selected, expected[pattern]);
        } else {
            // No mosaic: nothing is launched.
            EXPECT_FALSE(selected.has_value());
        }
    }
}

TEST(DebayerLaunchGeometry, TheProxyCoversAQuarterOfTheDisplayWindow)
{
    // Zero overscan, so the window starts at the stored origin. 4085 / 4 = 1021.25 rounds up to
    // 1022, and 2149 gives 538. Then ceil(1022 / 64) = 16 and ceil(538 / 4) = 134.5 rounded up to
    // 135.
    DebayerLaunchConfig config = picture(4096, 2160, 0);
    config.displayWidth = 4085;
    config.displayHeight = 2149;
    const ProxyLaunchGeometry geometry = proxyLaunchGeometry(config);
    EXPECT_EQ(geometry.width, 1022);
    EXPECT_EQ(geometry.height, 538);
    expectDim(geometry.grid, 16, 135);
    expectDim(geometry.block, 64, 4);
}

TEST(DebayerLaunchGeometry, TheMonochromeConversionHasAThreadPerSample)
{
    // 70 / 64 gives 2 blocks and 5 / 2 gives 3, both rounded up.
    const MonochromeLaunchGeometry geometry = monochromeLaunchGeometry(picture(82, 17));
    EXPECT_EQ(geometry.width, 70);
    EXPECT_EQ(geometry.height, 5);
    expectDim(geometry.grid, 2, 3);
    expectDim(geometry.block, 64, 2);
}

TEST(DebayerLaunchGeometry, TheLargestPictureTheFactoryAcceptsGivesWholeGrids)
{
    // A stored size of 2147483646 (2147483634 without the overscan): a size plus a block less one
    // is past the int32 range, the grids are not.
    const DemosaicLaunchGeometry demosaic = demosaicLaunchGeometry(picture(2147483646, 2147483646));
    EXPECT_EQ(demosaic.width, 2147483634);
    EXPECT_EQ(demosaic.height, 2147483634);
    // 2147483634 / 24 = 89478484.75 rounds up to 89478485 and then to the even 89478486. The width
    // gives 2147483634 / 122, rounded up to 17602325.
    EXPECT_EQ(demosaic.rowsPerBlock, 89478486);
    expectDim(demosaic.grid, 17602325, 24);

    const MonochromeLaunchGeometry monochrome = monochromeLaunchGeometry(picture(2147483646, 2147483646));
    // 2147483634 / 64 rounds up to 33554432, and 2147483634 / 2 = 1073741817.
    expectDim(monochrome.grid, 33554432, 1073741817);

    DebayerLaunchConfig display = picture(2147483646, 2147483646, 0);
    display.displayWidth = 2147483646;
    display.displayHeight = 2147483646;
    // 2147483646 / 4 = 536870911.5 rounds up to 536870912, which splits exactly into 8388608
    // blocks of 64 and 134217728 of 4.
    const ProxyLaunchGeometry proxy = proxyLaunchGeometry(display);
    EXPECT_EQ(proxy.width, 536870912);
    EXPECT_EQ(proxy.height, 536870912);
    expectDim(proxy.grid, 8388608, 134217728);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
