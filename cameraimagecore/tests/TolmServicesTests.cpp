/*
 * Exercises TolmImageCore's service getters through TolmTestCore. Each getter fills
 * caller-supplied outputs from its pipeline node and records the request's settings on that node,
 * which nodeOf then reads back. Ids whose node has the wrong class are answered with code 4. The
 * do_ variants raise the signal that the plain getter turns into a return code. The noise LUT
 * tests cover the scale check, the need for a noise model, the capacity of both sparse LUT
 * configurations and the curve-sampling helpers, traced with small ramps.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "QuorcoreTestDataset.h"
#include "TolmTestCore.h"
#include "sparseLut/cicSparseLut.h"
#include "tolm/cicTolmNoiseSparseLuts.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;
using TestSupport::TolmTestCore;

// Looks up a node and casts it to the expected node class. dynamic_cast on a reference throws
// std::bad_cast when the node has another class, which fails the test.
template <typename Node>
Node& nodeOf(TolmTestCore& core, unsigned id)
{
    return dynamic_cast<Node&>(*core.getNode(id, 0));
}

TEST(TolmServices, PreviewScalerBanksAndFpgaStepping)
{
    TolmTestCore core;
    const FilterT<int32_t>* bank = nullptr;
    // The TFT scaler node records flag 1, tap count 4 and the coefficient bits 10 passed in. The
    // monitor node below records flag 0 and tap count 5.
    ASSERT_EQ(core.getScalerNode(0x10000026, bank, 10, 12, false), 0);
    ASSERT_NE(bank, nullptr);
    const auto& tft = nodeOf<PipelineNodeScalerLIFA>(core, 0x10000026);
    EXPECT_EQ(tft.flag, 1);
    EXPECT_EQ(tft.tapCount, 4);
    EXPECT_EQ(tft.coefficientBits, 10);

    ASSERT_EQ(core.getScalerNode(0x4000027, bank, 10, 12, false), 0);
    const auto& monitor = nodeOf<PipelineNodeScalerLIFA>(core, 0x4000027);
    EXPECT_EQ(monitor.flag, 0);
    EXPECT_EQ(monitor.tapCount, 5);

    bool singleStage = true;
    // do_getScalerNode raises the signal itself. Both ids here lack a preview scaler node and give
    // code 4 with the same message.
    expectCicSignal([&] { core.do_getScalerNode(0x20000027, bank, 10, 12, singleStage); }, 4,
                    "Unknown AFA scaler node");
    expectCicSignal([&] { core.do_getScalerNode(0x4000026, bank, 10, 12, singleStage); }, 4, "Unknown AFA scaler node");
    const FilterT<double>* doubles = nullptr;
    // The double-precision overload is refused with code 26: as a signal from do_ and as a return
    // value from the plain getter.
    expectCicSignal([&] { core.do_getScalerNode(0x1000027, doubles); }, 26, "Not Implemented  Preview scaler node");
    EXPECT_EQ(core.getScalerNode(0x1000027, doubles), 26);

    int phaseOffset = -1;
    int step = -1;
    // The 4 and 12 passed in are stored on the vertical node as fpgaInput1 and fpgaInput2. An id
    // without such a node returns 4.
    ASSERT_EQ(core.getAuraFpgaParams(0x4000028, 4, 12, phaseOffset, step, false), 0);
    EXPECT_EQ(step, 128); // ratio 1: floor(2^8 / 2)
    EXPECT_EQ(phaseOffset, 0);
    const auto& vertical = nodeOf<PipelineNodeScalerLIFA>(core, 0x4000028);
    EXPECT_EQ(vertical.fpgaInput1, 4);
    EXPECT_EQ(vertical.fpgaInput2, 12);
    EXPECT_EQ(core.getAuraFpgaParams(0x20000027, 4, 12, phaseOffset, step, false), 4);
}

TEST(TolmServices, BurstDenoiserAndTeluHardwareLut)
{
    TolmTestCore core;
    Sarn1 copy(nullptr);
    // Node 20 accepts the request and records used = 1 with 7 weight bits. Node 21 has another
    // class and returns 4.
    ASSERT_EQ(core.getSarn1(20, copy, false), 0);
    const auto& sarn = nodeOf<PipelineNodeSarn1>(core, 20);
    EXPECT_EQ(sarn.used, 1);
    EXPECT_EQ(sarn.weightBits, 7);
    EXPECT_EQ(core.getSarn1(21, copy, false), 4);

    // The output arrays are sized to the capacity, which bounds the reported count. The count
    // itself must equal the hardware LUT's segment count.
    std::vector<int32_t> positions(TolmImageCore::kTeluSparseLutCapacity);
    std::vector<int32_t> widths(TolmImageCore::kTeluSparseLutCapacity);
    int count = -1;
    ASSERT_EQ(core.getTeluSparseLutNode(23, 12, positions.data(), widths.data(), count, false), 0);
    EXPECT_EQ(count, core.getTelu4HwLut().getSegmentCount());
    EXPECT_GT(count, 0);
    EXPECT_LE(count, TolmImageCore::kTeluSparseLutCapacity);
    EXPECT_EQ(nodeOf<PipelineNodeTeluSparseLut>(core, 23).width, 12);
    // A wrong node returns 4 and resets count to 0 rather than leaving the previous value.
    EXPECT_EQ(core.getTeluSparseLutNode(24, 12, positions.data(), widths.data(), count, false), 4);
    EXPECT_EQ(count, 0);

    int gain = 0;
    // The gain comes from the hardware LUT and is recorded on node 24 with used set to 1. Node 23
    // returns 4 here, the reverse of the sparse LUT request.
    ASSERT_EQ(core.getLutGainNode(24, gain, false), 0);
    EXPECT_EQ(gain, core.getTelu4HwLut().getGain());
    EXPECT_EQ(nodeOf<PipelineNodeLutGain>(core, 24).gain, gain);
    EXPECT_EQ(nodeOf<PipelineNodeLutGain>(core, 24).used, 1);
    EXPECT_EQ(core.getLutGainNode(23, gain, false), 4);
}

TEST(TolmServices, QuorcorePassThroughs)
{
    TolmTestCore core;
    const int before45 = core.getNodeChangeCount(45);
    const int before46 = core.getNodeChangeCount(46);
    EXPECT_EQ(core.setQuorcoreProfile(1, 2, 1), 6); // no dataset yet; the encoders are marked anyway
    EXPECT_EQ(core.getNodeChangeCount(45), before45 + 1);
    EXPECT_EQ(core.getNodeChangeCount(46), before46 + 1);

    QuorcoreDatasetRecord dataset = TestSupport::makeQuorcoreDataset();
    // Gives the dataset reconstruction kernels for ratio {2, 1} before it is attached; with the
    // dataset attached, the same profile call returns 0.
    DrwKernelSetRecord& reconstruction = dataset.ratios[{2, 1}].reconstructionKernels;
    reconstruction.greenLowPass = {{0.5, 0.5}};
    reconstruction.greenHighPass = {{-0.5, 0.5}};
    core.getQuorcoreHandler().setDataset(&dataset);
    ASSERT_EQ(core.setQuorcoreProfile(1, 2, 1), 0);
    RateControlSetting setting;
    {
        // CapturedCicLog collects log lines while it is in scope. Node 47 is not an encoder, so
        // the call returns 4 and the last line carries the message.
        TestSupport::CapturedCicLog log;
        EXPECT_EQ(core.getQuorcoreEncoderSetting(47, setting, false), 4);
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines().back().find("Invalid QUORCORE encoder node ID."), std::string::npos);
    }
    ASSERT_EQ(core.getQuorcoreEncoderSetting(46, setting, false), 0);
    // Only the requested encoder is marked used; node 45 stays at 0.
    EXPECT_EQ(core.getNode(46, 0x127)->used, 1);
    EXPECT_EQ(core.getNode(45, 0x127)->used, 0);

    static int32_t base[QuorcoreHandler::kSparseLutSize];
    static int32_t delta[QuorcoreHandler::kSparseLutSize];
    // The requested mode is stored on node 49; node 50 returns 4.
    ASSERT_EQ(core.getQuorcoreLogSparseLut(49, SparseLutModeHalfDifference, base, delta, false), 0);
    EXPECT_EQ(nodeOf<PipelineNodeSparseLut>(core, 49).sparseLutMode, SparseLutModeHalfDifference);
    EXPECT_EQ(core.getQuorcoreLogSparseLut(50, SparseLutModeDifference, base, delta, false), 4);

    QuorcoreKernelSets<int32_t> kernels;
    // The bit widths 10 and 16 land on node 53, and node 52 remains unused.
    ASSERT_EQ(core.getQuorcoreReconstructionKernels(10, 16, kernels, false), 0);
    EXPECT_EQ(nodeOf<PipelineNodeWaveletKernels>(core, 53).bitsA, 10);
    EXPECT_EQ(nodeOf<PipelineNodeWaveletKernels>(core, 53).bitsB, 16);
    EXPECT_EQ(nodeOf<PipelineNodeWaveletKernels>(core, 52).used, 0);

    static ColorPoint<int8_t> noise[QuorcoreHandler::kNoiseVectorSize];
    // noMark = true returns the vector without setting the used flag of node 54.
    ASSERT_EQ(core.getQuorcoreDitheringNoiseVector(noise, true), 0);
    EXPECT_EQ(core.getNode(54, 0x127)->used, 0);
}

// Six output slices of capacity each, in one buffer. Buffer and counts are pre-filled with -1 so
// the tests can tell which counts a request wrote; cbCount stays -1 after a Y-only node.
struct NoiseLutArrays {
    std::vector<int32_t> values = std::vector<int32_t>(6 * TolmImageCore::kSparseNoiseLutCapacity, -1);
    int yCount = -1;
    int cbCount = -1;
    int crCount = -1;

    // Start of slice array; the slices follow one another in values.
    int32_t* at(int array) { return values.data() + array * TolmImageCore::kSparseNoiseLutCapacity; }

    int request(TolmTestCore& core, unsigned node, int scale, bool noMark = false)
    {
        return core.getYcbCrSparseNoiseLutNode(node, scale, at(0), at(1), at(2), at(3), at(4), at(5), yCount, cbCount,
                                               crCount, noMark);
    }
};

TEST(TolmNoiseLuts, ScaleMustMatchTheNodesConfiguration)
{
    TolmTestCore core;
    NoiseLutArrays arrays;
    {
        TestSupport::CapturedCicLog log;
        // Node 27 expects scale 128 and node 30 expects 32768. A mismatch returns 3 and logs, yet
        // node 27 still records the mismatched scale.
        EXPECT_EQ(arrays.request(core, 27, 32768), 3);
        EXPECT_NE(log.lines().back().find("Scale factor doesn't match expected value"), std::string::npos);
    }
    EXPECT_EQ(nodeOf<PipelineNodeYcbcrSparseNoiseLut>(core, 27).scale, 32768);
    EXPECT_EQ(arrays.request(core, 30, 128), 3);

    // With a matching scale, node 27 fills only the Y count, while node 30 fills all three counts,
    // each at full capacity.
    ASSERT_EQ(arrays.request(core, 27, 128), 0);
    EXPECT_EQ(arrays.yCount, TolmImageCore::kSparseNoiseLutCapacity);
    EXPECT_EQ(arrays.cbCount, -1);
    EXPECT_EQ(nodeOf<PipelineNodeYcbcrSparseNoiseLut>(core, 27).scale, 128);

    ASSERT_EQ(arrays.request(core, 30, 32768), 0);
    EXPECT_EQ(arrays.yCount, TolmImageCore::kSparseNoiseLutCapacity);
    EXPECT_EQ(arrays.cbCount, TolmImageCore::kSparseNoiseLutCapacity);
    EXPECT_EQ(arrays.crCount, TolmImageCore::kSparseNoiseLutCapacity);
    // Node 28 is not a noise LUT node and returns 4.
    EXPECT_EQ(arrays.request(core, 28, 128, true), 4);
}

TEST(TolmNoiseLuts, NeedTheNoiseModel)
{
    // A construction that fails before the Noise 4D LUT dataset is loaded (Sarn dataset 2).
    TolmTestCore core(10, 2);
    NoiseLutArrays arrays;
    TestSupport::CapturedCicLog log;
    EXPECT_EQ(arrays.request(core, 27, 128), 6);
    EXPECT_NE(log.lines().back().find("No valid Noise 4D LUT Dataset loaded!"), std::string::npos);
}

TEST(TolmNoiseLuts, BothConfigurationsHaveTheStatedCapacity)
{
    // The segment counts of each configuration must add up to the capacity that the output slices
    // are sized for.
    for (const SparseLutConfig* config : {&afaNoiseSparseLutConfig(), &renoiserSparseLutConfig()}) {
        EXPECT_EQ(std::accumulate(config->segmentCounts.begin(), config->segmentCounts.end(), 0),
                  TolmImageCore::kSparseNoiseLutCapacity);
    }
}

TEST(TolmNoiseLuts, CurvesAreSampledEveryEightLevelsFromLevelThree)
{
    // A ramp makes each entry equal to its index, so the sampled values show which positions were
    // taken.
    const auto ramp = [](size_t size) {
        std::vector<double> curve(size);
        std::iota(curve.begin(), curve.end(), 0.0);
        return curve;
    };
    // Positions are 3, 11, 19 and so on: ramp(3) has no index 3, ramp(4) gives {3}, ramp(20) gives
    // {3, 11, 19}. Scaled samples divide by 8 and multiply by the scale: 3 / 8 * 2 = 0.75 and 11 /
    // 8 * 2 = 2.75.
    EXPECT_TRUE(sampleNoiseCurve(ramp(3), 1.0).empty());
    EXPECT_EQ(sampleNoiseCurve(ramp(4), 1.0), (std::vector<double>{3}));
    EXPECT_EQ(sampleNoiseCurve(ramp(20), 1.0), (std::vector<double>{3, 11, 19}));
    EXPECT_EQ(scaledNoiseSamples(ramp(12), 2.0), (std::vector<double>{0.75, 2.75}));
    EXPECT_TRUE(inverseNoiseSamples(ramp(2)).empty());
}

TEST(TolmNoiseLuts, InverseSamplesAreCappedAndFlatBelowTheMaximum)
{
    // 16 samples: sample i is i + 1 (after the division by 8), its maximum at 15, so the first
    // ceil(16 * 0.2) - 1 = 3 samples take the value of sample 3.
    std::vector<double> curve(16 * 8);
    for (size_t i = 0; i < 16; ++i) {
        curve[3 + 8 * i] = 8.0 * static_cast<double>(i + 1);
    }
    curve[3 + 8 * 5] = 0.0;
    curve[3 + 8 * 6] = 8.0 * 0x1p-53;
    const std::vector<double> samples = inverseNoiseSamples(curve);
    ASSERT_EQ(samples.size(), 16u);
    // Samples 5 and 6 take this cap because their values are 0 and 2^-53 after the division.
    // Sample 3, value 4, gives 0.25, and the last sample, value 16, gives 1 / 16.
    const double cap = 65535.0 / 32768.0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(samples[i], 0.25) << i;
    }
    EXPECT_EQ(samples[3], 0.25);
    EXPECT_EQ(samples[5], cap);
    EXPECT_EQ(samples[6], cap);
    EXPECT_EQ(samples[15], 1.0 / 16.0);
}

} // namespace
} // namespace camera_image_core
