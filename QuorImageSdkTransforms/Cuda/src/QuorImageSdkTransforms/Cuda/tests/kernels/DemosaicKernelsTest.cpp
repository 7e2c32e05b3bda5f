// The four demosaicing kernels (vemo5 and vemo7, hardware and software) through their launch
// functions against their whole-picture CPU references, bit for bit, on tight device buffers (a
// read or write outside them is an error under AddressSanitizer), at sizes that leave a partial
// tile and a partial last strip; and the gradient classes of the two hardware kernels.
#include "DemosaicKernelTestSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "Vemo5Reference.h"
#include "Vemo5WeightTable.h"
#include "Vemo7Reference.h"
#include "Vemo7WeightTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

using Common::Debayer::DebayerLaunchConfig;

using namespace TestSupport;

std::vector<float> vemo5Hardware(const DebayerLaunchConfig& config, const std::vector<uint16_t>& samples)
{
    return Vemo5Reference(config, samples).hardware();
}

std::vector<float> vemo5Software(const DebayerLaunchConfig& config, const std::vector<uint16_t>& samples)
{
    return Vemo5Reference(config, samples)
        .software(static_cast<float>(config.sharpnessRed) / 100.0f, static_cast<float>(config.sharpnessGreen) / 100.0f,
                  static_cast<float>(config.sharpnessBlue) / 100.0f);
}

std::vector<float> vemo7Hardware(const DebayerLaunchConfig& config, const std::vector<uint16_t>& samples)
{
    return Vemo7Reference(config, samples).hardware();
}

std::vector<float> vemo7Software(const DebayerLaunchConfig& config, const std::vector<uint16_t>& samples)
{
    return Vemo7Reference(config, samples).software();
}

struct Method {
    std::string name;
    DebayerLaunch launch;
    std::vector<float> (*reference)(const DebayerLaunchConfig&, const std::vector<uint16_t>&);
    // The detail gains the pictures carry (only vemo5Sw reads them) and the seed of the first
    // picture's mosaic.
    std::array<uint32_t, 3> sharpness;
    uint32_t firstSeed;
};

void PrintTo(const Method& method, std::ostream* os)
{
    *os << method.name;
}

class DemosaicKernelsTest : public GpuTest, public ::testing::WithParamInterface<Method> {};

TEST_P(DemosaicKernelsTest, EveryPatternMatchesTheWholePictureReference)
{
    struct Case {
        int32_t pattern;
        int32_t width, height;
        int32_t maxSignalValue;
    };
    // 128 x 98: one full tile plus 6 columns, strips of 6 rows and a last strip of 2 (34 blocks);
    // 130 x 10: strips of 2 rows (10 blocks); 10 x 4: a window far wider than the picture, whose
    // loads would pass the end of the buffer unless they are kept inside the stored picture. With
    // M 4095 some raw samples lie above M.
    const Case cases[] = {
        {0, 128, 98, 4095},  {0, 130, 10, 65535}, {1, 128, 98, 65535}, {1, 130, 10, 4095}, {2, 128, 98, 4095},
        {2, 130, 10, 65535}, {3, 128, 98, 65535}, {3, 130, 10, 4095},  {3, 10, 4, 4095},
    };
    const Method& method = GetParam();
    uint32_t seed = method.firstSeed;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "pattern " << c.pattern << ", " << c.width << " x " << c.height << ", M " << c.maxSignalValue);
        DebayerLaunchConfig config = demosaicPictureConfig(c.pattern, c.width, c.height, c.maxSignalValue);
        config.sharpnessRed = method.sharpness[0];
        config.sharpnessGreen = method.sharpness[1];
        config.sharpnessBlue = method.sharpness[2];
        const std::vector<uint16_t> samples = randomMosaic(config, c.maxSignalValue, c.maxSignalValue == 4095, seed++);
        EXPECT_TRUE(sameValues(runDemosaicLaunch(method.launch, config, samples), method.reference(config, samples)));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, DemosaicKernelsTest,
                         ::testing::Values(Method{"Vemo5Hw", launchVemo5Hw, vemo5Hardware, {100, 75, 50}, 1},
                                           Method{"Vemo5Sw", launchVemo5Sw, vemo5Software, {100, 75, 50}, 1},
                                           Method{"Vemo7Hw", launchVemo7Hw, vemo7Hardware, {0, 0, 0}, 11},
                                           Method{"Vemo7Sw", launchVemo7Sw, vemo7Software, {0, 0, 0}, 11}),
                         [](const ::testing::TestParamInfo<Method>& info) { return info.param.name; });

// The green the first stage of a hardware kernel stores at the red site of the case below for
// the table weight of classes (v, h), between its estimates from the raised greens 4000 + d and
// 4000 + f. vemo5Hw estimates and weighs in single precision, vemo7Hw in integers.
float vemo5TableGreen(int32_t d, int32_t f, int32_t v, int32_t h)
{
    const float eH = static_cast<float>(8000 + d + 1) * 0.5f;
    const float eV = static_cast<float>(8000 + f + 1) * 0.5f;
    const float green = std::fma(static_cast<float>(kVemo5Weights[v][h]) * 0x1p-15f, eH - eV, eV);
    return std::trunc(green + 0.5f);
}

float vemo7TableGreen(int32_t d, int32_t f, int32_t v, int32_t h)
{
    const int32_t eH = (8000 + d + 1) >> 1;
    const int32_t eV = (8000 + f + 1) >> 1;
    return static_cast<float>(eV + Vemo7Reference::rnd((eH - eV) * kVemo7Weights[v][h], 15));
}

class DemosaicHandCasesTest : public GpuTest {};

TEST_F(DemosaicHandCasesTest, TheHardwareGradientClassesAreStepsUpTo31)
{
    // Around the red site (10, 66) of an rggb mosaic of 4000 the greens are raised so that the
    // horizontal sum is 4D + 2E + 1 + odd and the vertical one 4F + 1 + odd; the site's samples
    // stay 4000, so each estimate is the mean of its two greens plus one half (vemo7Hw: rounded
    // down). The output green of a red site is the green of the first stage. vemo5Hw classes in
    // steps of 1024, 31 from 31744 on; vemo7Hw in steps of 256, 31 from 7936 on (F = 1000: class
    // 15).
    struct Case {
        const char* method;
        DebayerLaunch launch;
        float (*tableGreen)(int32_t d, int32_t f, int32_t v, int32_t h);
        int32_t horizontal;
        int32_t d, e, odd, f;
        int32_t verticalClass, horizontalClass, neighbourClass;
    };
    const Case cases[] = {
        {"vemo5Hw", launchVemo5Hw, vemo5TableGreen, 1023, 255, 1, 0, 0, 0, 0, 1},
        {"vemo5Hw", launchVemo5Hw, vemo5TableGreen, 32767, 8191, 1, 0, 12000, 31, 31, 30},
        {"vemo5Hw", launchVemo5Hw, vemo5TableGreen, 32768, 8191, 1, 1, 12000, 31, 31, 30},
        {"vemo7Hw", launchVemo7Hw, vemo7TableGreen, 7935, 1983, 1, 0, 1000, 15, 30, 31},
        {"vemo7Hw", launchVemo7Hw, vemo7TableGreen, 7936, 1983, 1, 1, 1000, 15, 31, 30},
    };
    constexpr int32_t r = 10;
    constexpr int32_t c = 66;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.method << ", H " << k.horizontal);
        ASSERT_EQ(4 * k.d + 2 * k.e + 1 + k.odd, k.horizontal);
        const DebayerLaunchConfig config = demosaicPictureConfig(2, kHandWidth, kHandHeight, 65535);
        std::vector<uint16_t> samples(sampleCount(config), 4000);
        const auto raise = [&](int32_t i, int32_t j, int32_t by) {
            sampleAt(config, samples, r + i, c + j) += static_cast<uint16_t>(by);
        };
        raise(-2, 1, k.d + 1);
        raise(0, 1, k.d);
        raise(2, 1, k.d + k.odd);
        raise(-1, 2, k.e);
        raise(1, 2, k.e + k.f);
        raise(1, -2, k.f);
        raise(1, 0, k.f);
        const float expected = k.tableGreen(k.d, k.f, k.verticalClass, k.horizontalClass);
        ASSERT_NE(expected, k.tableGreen(k.d, k.f, k.verticalClass, k.neighbourClass))
            << "the case tells the classes apart";
        EXPECT_EQ(pixelAt(runDemosaicLaunch(k.launch, config, samples), r, c)[1], expected);
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
