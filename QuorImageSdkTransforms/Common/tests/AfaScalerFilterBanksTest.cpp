// Filter banks of the image cores as the AfaScaler kernels read them.
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerFilterBanks.h"
#include "QuorImageSdk/tests/ThrownResult.h"

#include <gtest/gtest.h>

#include <vector>

namespace QuorImageSdkTransforms::Common::AfaScaler {
namespace {

using TestSupport::Failure;
using TestSupport::thrownFailure;

using Bank = std::vector<std::vector<double>>;

// A bank whose tap t of phase p is p + t / 10.
Bank countingBank(size_t phases, size_t taps)
{
    // Every (phase, tap) pair gets a distinct value, so any slot that lands in the wrong place
    // after flattening is caught.
    Bank bank(phases, std::vector<double>(taps));
    for (size_t p = 0; p < phases; ++p) {
        for (size_t t = 0; t < taps; ++t) {
            bank[p][t] = static_cast<double>(p) + static_cast<double>(t) / 10.0;
        }
    }
    return bank;
}

TEST(AfaScalerFilterBanks, AGoodBankFlattensPhaseMajorAsFloats)
{
    // 32 phases of 9 taps flatten to 288 floats, phase-major: tap t of phase p sits at index
    // 9*p+t.
    const std::vector<float> flat = flattenFilterBank(countingBank(32, 9));
    ASSERT_EQ(flat.size(), 288u);
    for (size_t p = 0; p < 32; ++p) {
        for (size_t t = 0; t < 9; ++t) {
            // The expected value is narrowed from double to float in the same way, so the
            // comparison can be exact.
            EXPECT_EQ(flat[9 * p + t], static_cast<float>(static_cast<double>(p) + static_cast<double>(t) / 10.0))
                << p << " " << t;
        }
    }
}

TEST(AfaScalerFilterBanks, BanksOfAnotherShapeAreRefused)
{
    Bank shortPhase = countingBank(32, 9);
    // Only phase 5 is short here, and below only the last phase is long. This proves every phase
    // is checked, not just the first.
    shortPhase[5].resize(8);
    Bank longLastPhase = countingBank(32, 9);
    longLastPhase[31].push_back(0.0);
    const struct {
        const char* name;
        Bank bank;
        Failure failure;
    } cases[] = {
        {"16 phases", countingBank(16, 9), {7, "Invalid scaler filter coefficients size: 16x9."}},
        {"33 phases", countingBank(33, 9), {7, "Invalid scaler filter coefficients size: 33x9."}},
        {"first phase of 8 taps", countingBank(32, 8), {7, "Invalid scaler filter coefficients size: 32x8."}},
        {"empty", {}, {7, "Invalid scaler filter coefficients size: 0x0."}},
        {"phase 5 of 8 taps", shortPhase, {7, "Invalid scaler filter coefficients size 8 for phase 5."}},
        {"last phase of 10 taps", longLastPhase, {7, "Invalid scaler filter coefficients size 10 for phase 31."}},
    };
    for (const auto& c : cases) {
        // Wrong outer sizes are reported as phases x first-phase taps. A mismatch inside is
        // reported with its own size and phase number.
        EXPECT_EQ(thrownFailure([&] { flattenFilterBank(c.bank); }), c.failure) << c.name;
    }
}

TEST(AfaScalerFilterBanks, TheUnityBankHasItsCentreTapOneInEveryPhase)
{
    // Tap 4 is the middle of 9, so every phase passes its centre sample through unchanged.
    Bank unity(32, std::vector<double>(9, 0.0));
    for (auto& phase : unity) {
        phase[4] = 1.0;
    }
    EXPECT_EQ(unityFilterBank(), flattenFilterBank(unity));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::AfaScaler
