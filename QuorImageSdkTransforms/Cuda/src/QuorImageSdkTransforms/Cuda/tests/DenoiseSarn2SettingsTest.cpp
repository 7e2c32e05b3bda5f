// The Sarn2 settings a Denoise configuration takes from its image core: when it fetches them,
// what it stages, and how a failure reads.
#include "CicTestMetadata.h"
#include "DenoiseTestCore.h"
#include "DenoiseTestDescriptors.h"
#include "LutTestSupport.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseConfig.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "TestClips.h"
#include "error/cicExceptions.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace QuorImageSdkTransforms::Common::Denoise {
namespace {

using namespace TestSupport;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// Fixture: one LUT device on the fixture's queue backs two stores, the noise table and the
// neighbour weights, which a config from makeConfig stages into; m_cores makes every core built
// while the fixture lives a DenoiseTestCore, so a test can count the core's reads and change or
// replace what it hands out.
class Sarn2FetchTest : public LutDeviceTest {
protected:
    void SetUp() override
    {
        LutDeviceTest::SetUp();
        // When the base set-up skipped the test, the LUT device and stores are not built, since
        // they need its queue.
        if (IsSkipped()) {
            return;
        }
        m_lutDevice = std::make_shared<Cuda::CudaBufferLutDevice>(*m_queue, 0);
        m_noiseLut.setUp(m_lutDevice);
        m_weights.setUp(m_lutDevice);
    }

    // The stores are handed over by address, so a config must not outlive the fixture that owns
    // them.
    std::unique_ptr<DenoiseConfig> makeConfig()
    {
        auto config =
            std::make_unique<DenoiseConfig>(denoiseDescriptor(DenoiseTextures::Gen2), SharedPtr<IMetaElement>(), true);
        config->setSarn2NoiseLutStore(&m_noiseLut);
        config->setSarn2WeightStore(&m_weights);
        return config;
    }

    // A call that went through compares equal to Failure{}; one that threw gives its code and
    // message, which the tests below check verbatim.
    Failure update(DenoiseConfig& config)
    {
        return thrownFailure([&] { config.updateFrameLuts(*m_frame, m_lutDevice->getHostAllocator()); });
    }

    // The table store holds, once uploaded.
    template <typename T>
    std::vector<T> uploaded(LutStore<T>& store, size_t count)
    {
        std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
        const void* device = store.getDeviceData(*m_queue, keepAlive);
        std::vector<T> table(count);
        // getDeviceData may enqueue the upload of a pending table on the fixture's stream; the
        // stream is synchronized first so the copy reads the finished table.
        EXPECT_CUDA_OK(cudaStreamSynchronize(stream()));
        EXPECT_CUDA_OK(cudaMemcpy(table.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost));
        return table;
    }

    std::vector<int32_t> uploadedWeights() { return uploaded(m_weights, kSarn2WeightCount); }

    std::shared_ptr<Cuda::CudaBufferLutDevice> m_lutDevice;
    LutStore<float> m_noiseLut;
    LutStore<int32_t> m_weights;
    // Every update reads this same frame, so only changes made through the core move the denoiser
    // node and trigger a new fetch.
    SharedPtr<IMetaElement> m_frame = readMetadataXml(frame("0", "800", "5600", "0"));
    DenoiseCoreOverride m_cores;
};

// w[j] = 16384 x / (j x + 1 - x), half up: each of j neighbours' weight in 14-bit fixed point.
std::vector<int32_t> expectedWeights(double x)
{
    // For x = 0.03: 16384 x is 491.52; j = 0 gives 491.52 / 0.97 = 506.72, stored as 507; j = 1
    // gives 491.52 / 1.0, stored as 492.
    std::vector<int32_t> weights;
    for (int j = 0; j < 13; ++j) {
        weights.push_back(static_cast<int32_t>(std::floor(16384.0 * x / (j * x + 1.0 - x) + 0.5)));
    }
    return weights;
}

TEST_F(Sarn2FetchTest, TakesTheCoreSettingsOncePerChangeOfItsDenoiserNode)
{
    const auto config = makeConfig();
    DenoiseTestCore& core = m_cores.core();
    camera_image_core::Sarn2 settings(nullptr);
    ASSERT_EQ(core.getSarn2(kSarn2Node, settings, true), 0);
    // Reading the settings here already counts as a read, so the counter is reset before the
    // update it is meant to measure.
    core.reads = 0;
    ASSERT_EQ(update(*config), Failure{});
    EXPECT_EQ(core.reads, 1);

    std::vector<double> measured(kSarn2NoiseLutSize);
    ASSERT_EQ(settings.getFullNoiseLut(measured.data(), measured.size()), 0);
    const std::vector<float> noiseLut = uploaded(m_noiseLut, kSarn2NoiseLutSize);
    // Every 97th entry of the table is checked; 1.125, for example, becomes 4.5 quarters, rounds
    // to 5 and is staged as 1.25.
    for (size_t i = 0; i < kSarn2NoiseLutSize; i += 97) {
        // The nearest quarter, halves away from zero.
        EXPECT_EQ(noiseLut[i], static_cast<float>(std::round(4.0 * measured[i]) / 4.0)) << i;
    }
    EXPECT_EQ(uploadedWeights(), expectedWeights(0.03));
    const Sarn2KernelParams& params = *config->getSarn2Params();
    EXPECT_EQ(params.ghostPercentageLuminance, 55);
    EXPECT_EQ(params.ghostPercentageColorRedBlue, 55);
    EXPECT_EQ(params.ghostPercentageColorGreen, 55);
    EXPECT_EQ(params.KGainRed, 1.75f);
    EXPECT_EQ(params.KGainBlue, 1.75f);
    EXPECT_EQ(params.WeightLastValue, 0.5f);
    EXPECT_EQ(params.WeightSpatialNeighbors, 0.03f);

    // Frames without a change fetch nothing.
    ASSERT_EQ(update(*config), Failure{});
    EXPECT_EQ(core.reads, 1);
    EXPECT_FALSE(m_noiseLut.hasPendingTable());

    // Ghost percentages are whole percent, truncated.
    ASSERT_EQ(core.setParam(1207, 0.625), 0);
    ASSERT_EQ(core.setParam(1209, 1.0), 0);
    ASSERT_EQ(update(*config), Failure{});
    EXPECT_EQ(core.reads, 2);
    EXPECT_EQ(config->getSarn2Params()->ghostPercentageLuminance, 62);
    EXPECT_EQ(config->getSarn2Params()->ghostPercentageColorGreen, 100);
}

TEST_F(Sarn2FetchTest, AGhostPercentageOutsideZeroToOneIsRefusedUntilItIsMended)
{
    const auto config = makeConfig();
    DenoiseTestCore& core = m_cores.core();
    core.adjust = [](camera_image_core::Sarn2& settings) { settings.setGhostPercentageLuminance(1.0000001); };
    // 1.0000001 lies just above one; the message prints the value as read.
    EXPECT_EQ(update(*config), (Failure{7, "Unexpected host percentage luminance value '1.0000001'."}));
    core.adjust = [](camera_image_core::Sarn2& settings) {
        settings.setGhostPercentageColorGreen(std::numeric_limits<double>::quiet_NaN());
    };
    EXPECT_EQ(update(*config), (Failure{7, "Unexpected host percentage color green value 'nan'."}));
    core.adjust = [](camera_image_core::Sarn2& settings) { settings.setGhostPercentageColorRedBlue(-0.5); };
    EXPECT_EQ(update(*config), (Failure{7, "Unexpected host percentage color red/blue value '-0.5'."}));
    // A refused update stages no noise table, so a bad setting never reaches the device.
    EXPECT_FALSE(m_noiseLut.hasPendingTable());

    core.adjust = {};
    EXPECT_EQ(update(*config), Failure{});
    // Each refused update still reads the core: three refusals plus this success make four reads.
    EXPECT_EQ(core.reads, 4);
}

TEST_F(Sarn2FetchTest, FailuresOfTheCoreNameTheirStep)
{
    const auto config = makeConfig();
    DenoiseTestCore& core = m_cores.core();
    core.adjust = [](camera_image_core::Sarn2&) {
        throw camera_image_core::CicSignal(camera_image_core::ErrorCodeDataMissing, CIC_LOCATION, "no settings");
    };
    // A signal thrown by the core becomes code 1, and the message carries the core's own error
    // code.
    EXPECT_EQ(update(*config), (Failure{1, "Failed to get SARN2 configuration. Camera image core error code: 6"}));

    // Settings without a dataset record pass the configuration step and fail only at the noise
    // table.
    core.adjust = [](camera_image_core::Sarn2& settings) { settings = camera_image_core::Sarn2(1, nullptr); };
    EXPECT_EQ(update(*config), (Failure{1, "Failed to get SARN2 noise LUT. Camera image core error code: 6"}));

    // A dataset table longer than the 8192 entries is refused, not copied past the buffer.
    camera_image_core::SarnDatasetRecord oversized;
    oversized.fullNoiseLut.assign(kSarn2NoiseLutSize + 1, 3.0);
    core.adjust = [&](camera_image_core::Sarn2& settings) { settings = camera_image_core::Sarn2(1, &oversized); };
    EXPECT_EQ(update(*config), (Failure{1, "Failed to get SARN2 noise LUT. Camera image core error code: 5"}));

    // A shorter one leaves the rest of the table 0.
    camera_image_core::SarnDatasetRecord shorter;
    shorter.fullNoiseLut = {1.125, 2.0, 2.375};
    core.adjust = [&](camera_image_core::Sarn2& settings) { settings = camera_image_core::Sarn2(1, &shorter); };
    EXPECT_EQ(update(*config), Failure{});
    const std::vector<float> noiseLut = uploaded(m_noiseLut, kSarn2NoiseLutSize);
    // 2.375 is 9.5 quarters, rounded away from zero to 10, hence 2.5; the fourth entry was never
    // written and stays 0.
    EXPECT_EQ(std::vector<float>(noiseLut.begin(), noiseLut.begin() + 4),
              (std::vector<float>{1.25f, 2.0f, 2.5f, 0.0f}));
}

// With x = 1, j = 0 divides by 0 and saturates to the largest int. With x = -1 the denominator is
// 2 - j: j = 0 gives -8192, j = 2 divides by 0 and saturates to the least int, and j = 3 gives
// 16384. NaN yields 0 everywhere.
TEST_F(Sarn2FetchTest, NeighbourWeightsSaturateWhereTheirDenominatorVanishes)
{
    const auto config = makeConfig();
    DenoiseTestCore& core = m_cores.core();
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    const struct {
        double spatial;
        std::vector<int32_t> weights;
    } kCases[] = {
        {1.0, {most, 16384, 8192, 5461, 4096, 3277, 2731, 2341, 2048, 1820, 1638, 1489, 1365}},
        {-1.0, {-8192, -16384, least, 16384, 8192, 5461, 4096, 3277, 2731, 2341, 2048, 1820, 1638}},
        {std::numeric_limits<double>::quiet_NaN(), std::vector<int32_t>(13, 0)},
    };
    double strength = 2;
    for (const auto& c : kCases) {
        core.adjust = [&](camera_image_core::Sarn2& settings) { settings.setWeightSpatialNeighbors(c.spatial); };
        // Strength goes 3, 4, 5, so each case moves the node and its weights are fetched anew;
        // without the change the update would keep the previous case's weights.
        ASSERT_EQ(core.setParam(1201, ++strength), 0) << "moves the denoiser node";
        ASSERT_EQ(update(*config), Failure{});
        EXPECT_EQ(uploadedWeights(), c.weights) << c.spatial;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::Denoise
