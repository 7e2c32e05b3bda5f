/*
 * Checks the sparse lookup table in both directions. SparseLutBuilder::build fits one base and one
 * delta per segment from a sampled table under a SparseLutConfig, and SparseLutExt::evaluate turns
 * those stored values back into fixed-point values for codes. Tests build through the helpers
 * smallConfig, rampTable and evaluateAll, then compare the stored pairs and the evaluated codes
 * with numbers worked out by hand. Every refusal must return 3 and log exactly one error line,
 * captured by CapturedCicLog; the text after its first ': ' is the message. checkSegmentSizes is
 * checked separately, through the CicSignal it throws.
 */
#include "CapturedCicLog.h"

#include "error/cicExceptions.h"
#include "sparseLut/cicSparseLut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

// One section of single segments: width / count codes each, subSegmentLevels levels, base values
// with 4 fraction bits and 5 integer bits, signed deltas with 5 integer bits.
SparseLutConfig smallConfig(std::vector<int32_t> starts, std::vector<uint8_t> counts, uint8_t levels = 3,
                            uint8_t baseSigned = 0, uint8_t deltaSigned = 1)
{
    // The section count comes from starts.size(), so starts and counts must have the same length.
    // The expectations below show deltas stored with one fraction bit fewer than bases: a delta of
    // 8 is stored as 64.
    return SparseLutConfig(starts.data(), counts.data(), static_cast<uint8_t>(starts.size()), levels, 4, baseSigned, 5,
                           deltaSigned, 5);
}

// Value i is i * step, so rampTable(8192, 1.0 / 8192) runs from 0 up to 8191/8192, just below 1.
std::vector<double> rampTable(size_t size, double step)
{
    std::vector<double> table(size);
    for (size_t i = 0; i < size; ++i) {
        table[i] = static_cast<double>(i) * step;
    }
    return table;
}

// Evaluates the inclusive range first..last, so first == last yields one value. A non-zero return
// is recorded as a non-fatal failure, and out holds whatever evaluate wrote.
std::vector<int64_t> evaluateAll(const SparseLut& lut, const SparseLutExt& ext, unsigned first, unsigned last)
{
    std::vector<int64_t> out;
    EXPECT_EQ(SparseLutExt::evaluate(lut, ext, first, last, out), 0);
    return out;
}

TEST(SparseLut, NoiseConfigurationsCutEightThousandCodesIntoTwentyNineSegments)
{
    const std::vector<double> table = rampTable(8192, 1.0 / 8192);
    for (const SparseLutConfig* config : {&afaNoiseSparseLutConfig(), &renoiserSparseLutConfig()}) {
        SparseLut lut;
        SparseLutExt ext;
        // The arguments after the method are fold, clampDelta, the output lut, clampBase and the
        // optional extension; here all three flags are off.
        ASSERT_EQ(SparseLutBuilder::build(*config, table, OptimizationMethodBoundaries, false, false, lut, false, &ext),
                  0);
        // 29 = 1 + 8 + 8 + 8 + 4 segments. Each segment size is the section width over its count:
        // 512/1 = 2^9, 512/8 = 2^6, 1024/8 = 2^7, 2048/8 = 2^8 and (8192 - 4096)/4 = 2^10.
        EXPECT_EQ(lut.baseValues.size(), 29u);
        EXPECT_EQ(lut.deltaValues.size(), 29u);
        EXPECT_THAT(ext.sectionStarts, ElementsAre(0, 512, 1024, 2048, 4096));
        EXPECT_THAT(ext.segmentCounts, ElementsAre(1, 8, 8, 8, 4));
        EXPECT_THAT(ext.segmentSizeLog2, ElementsAre(9, 6, 7, 8, 10));
        EXPECT_EQ(ext.subSegmentLevels, 3);

        // The first code of every segment evaluates to its table value in fixed point.
        std::vector<int> knots{0};
        // Knot k of a section is its start plus k segment widths. For example, the fourth segment
        // of the second section starts at 512 + 64 * 3 = 704.
        for (int k = 0; k < 8; ++k) {
            knots.push_back(512 + 64 * k);
        }
        for (int k = 0; k < 8; ++k) {
            knots.push_back(1024 + 128 * k);
        }
        for (int k = 0; k < 8; ++k) {
            knots.push_back(2048 + 256 * k);
        }
        for (int k = 0; k < 4; ++k) {
            knots.push_back(4096 + 1024 * k); // the last section spans 4096..8191
        }
        ASSERT_EQ(knots.size(), 29u);
        std::vector<int64_t> values(knots.size());
        ASSERT_EQ(SparseLutExt::evaluate(lut, ext, knots.data(), static_cast<int>(knots.size()), values.data()), 0);
        for (size_t k = 0; k < knots.size(); ++k) {
            // The expected value is the ramp value code/8192, scaled by 2^baseFractionBits and
            // rounded. For example, code 512 gives 0.0625 * 2^f.
            EXPECT_EQ(values[k], std::llround(knots[k] / 8192.0 * std::ldexp(1.0, config->baseFractionBits))) << k;
        }
        // Code 8191 still lies inside the last segment and yields exactly one value.
        EXPECT_EQ(evaluateAll(lut, ext, 8191, 8191).size(), 1u);
    }
}

TEST(SparseLut, ShortTablesArePaddedWithTheirLastValue)
{
    const std::vector<double> table = rampTable(5000, 1.0 / 16); // last value 312.4375
    SparseLut lut;
    SparseLutExt ext;
    // This overload takes the table as pointer and length. The 5000 codes reach only into segment
    // 25 (4096..5119), so codes 5000 to 8191 take the padded last value.
    ASSERT_EQ(SparseLutBuilder::build(renoiserSparseLutConfig(), table.data(), 5000, OptimizationMethodBoundaries,
                                      false, false, lut, false, &ext),
              0);
    ASSERT_EQ(lut.baseValues.size(), 29u);
    // Segment 25 is the first of the last section (1 + 8 + 8 + 8 = 25) and starts at code 4096,
    // whose value is 4096/16 = 256. The factor 128 implies 7 base fraction bits in this
    // configuration. The delta up to the padded end is 312.4375 - 256 = 56.4375, stored at 64 per
    // unit.
    EXPECT_EQ(lut.baseValues[25], 256 * 128);
    EXPECT_EQ(lut.deltaValues[25], std::llround((312.4375 - 256) * 64));
    // Segments 26 to 28 lie wholly past the table, so each gets base 312.4375 * 128 = 39992 and a
    // delta of 0.
    EXPECT_THAT(std::vector<int64_t>(lut.baseValues.begin() + 26, lut.baseValues.end()),
                ElementsAre(39992, 39992, 39992));
    EXPECT_THAT(std::vector<int64_t>(lut.deltaValues.begin() + 26, lut.deltaValues.end()), ElementsAre(0, 0, 0));
    EXPECT_THAT(evaluateAll(lut, ext, 8190, 8191), ElementsAre(39992, 39992));
}

TEST(SparseLut, DeltaStepsInOctavesInsideASegment)
{
    // One segment of 64 codes from 1 to 9: base 1, delta 8; stored 16 and 64.
    std::vector<double> table = rampTable(64, 8.0 / 63);
    // Adds 1 so the ramp runs from 1 at code 0 to 1 + 63 * 8/63 = 9 at code 63.
    for (double& v : table) {
        v += 1.0;
    }
    SparseLut lut;
    SparseLutExt ext;
    ASSERT_EQ(SparseLutBuilder::build(smallConfig({0}, {1}), table, OptimizationMethodBoundaries, false, false, lut,
                                      false, &ext),
              0);
    EXPECT_THAT(lut.baseValues, ElementsAre(16));
    EXPECT_THAT(lut.deltaValues, ElementsAre(64));
    std::vector<int64_t> expected(64);
    for (int r = 0; r < 64; ++r) {
        // In stored units the delta adds nothing below code 8, a quarter in [8, 16), half in [16,
        // 32) and all of it from 32 on, giving 16, 32, 48 and 80. Bases count 16ths and deltas
        // 8ths, so 80 is 5 = 1 + 8/2.
        expected[r] = r < 8 ? 16 : r < 16 ? 16 + (64 >> 2) : r < 32 ? 16 + (64 >> 1) : 16 + 64;
    }
    EXPECT_THAT(evaluateAll(lut, ext, 0, 63), ElementsAreArray(expected));
}

TEST(SparseLut, LeastSquaresRecoversStepShapedSegments)
{
    // Two segments of 64 codes shaped exactly like the evaluated steps: (base 2, delta 4) and
    // (base 6, delta -2). Octave groups [32, 64), [16, 32), [8, 16) and [0, 8) weigh 1/2 ... 0.
    const auto stepped = [](double base, double delta, int r) {
        // Codes 32 to 63 of the first segment give 2 + 0.5 * 4 = 4, and codes below 8 give the
        // bare base.
        const double weight = r >= 32 ? 0.5 : r >= 16 ? 0.25 : r >= 8 ? 0.125 : 0.0;
        return base + weight * delta;
    };
    std::vector<double> table;
    for (int r = 0; r < 64; ++r) {
        table.push_back(stepped(2, 4, r));
    }
    for (int r = 0; r < 64; ++r) {
        table.push_back(stepped(6, -2, r));
    }
    std::vector<int64_t> expected;
    for (double v : table) {
        // Expected codes are in 16ths. For example, 4 becomes 64, which is stored base 32 plus
        // stored delta 32.
        expected.push_back(std::llround(v * 16));
    }
    // The table has exactly the evaluated shape, so both least-squares methods must recover the
    // exact pairs: base 2 as 32, delta 4 as 32, base 6 as 96 and delta -2 as -16.
    for (const OptimizationMethod method : {OptimizationMethodGroupSums, OptimizationMethodGroupMeans}) {
        SCOPED_TRACE(method);
        SparseLut lut;
        SparseLutExt ext;
        ASSERT_EQ(SparseLutBuilder::build(smallConfig({0, 64}, {1, 1}), table, method, false, false, lut, false, &ext),
                  0);
        EXPECT_THAT(lut.baseValues, ElementsAre(32, 96));
        EXPECT_THAT(lut.deltaValues, ElementsAre(32, -16));
        EXPECT_THAT(evaluateAll(lut, ext, 0, 127), ElementsAreArray(expected));
    }
}

TEST(SparseLut, FoldingAndClamping)
{
    // Codes 0 to 6 hold ends[0] and code 7 holds ends[1], making one segment of 2^3 codes, the
    // smallest that 3 levels allow. As the expectations show, the boundaries method takes base
    // ends[0] and delta ends[1] - ends[0]. The lambda returns the stored pair and passes no
    // extension.
    const auto build = [](std::vector<double> ends, bool fold, bool clampDelta, bool clampBase) {
        std::vector<double> table(8, ends[0]);
        table[7] = ends[1];
        SparseLut lut;
        EXPECT_EQ(SparseLutBuilder::build(smallConfig({0}, {1}, 3, 0, 1), table, OptimizationMethodBoundaries, fold,
                                          clampDelta, lut, clampBase, nullptr),
                  0);
        // at() makes a build that produced no segment fail by throwing instead of reading past the
        // end.
        return std::vector<int64_t>{lut.baseValues.at(0), lut.deltaValues.at(0)};
    };
    // Base -0.25 with delta 1.0 folds into base 0 and delta 0.75 (stored with 3 fraction bits).
    EXPECT_THAT(build({-0.25, 0.75}, true, false, false), ElementsAre(0, 6));
    // Base 40 clamps to (2^9 - 1) / 16 and moves the excess 8.0625 into the delta.
    EXPECT_THAT(build({40, 40}, false, false, true), ElementsAre(511, 65));
    // Delta 20 clamps to 2^4 - 1/8, delta -20 to -2^4.
    EXPECT_THAT(build({1, 21}, false, true, false), ElementsAre(16, 127));
    // Base 21 stays at 21 * 16 = 336, inside the unsigned range up to 511, so only the delta is
    // clamped, to stored -128.
    EXPECT_THAT(build({21, 1}, false, true, false), ElementsAre(336, -128));
}

TEST(SparseLut, BuildErrors)
{
    const std::vector<double> table8192 = rampTable(8192, 1.0);
    // Worked widths behind the cases: 65536 - 4096 = 61440 spread over 4 segments gives 15360, not
    // a power of two. A section of 8 codes in 4 segments gives 2 < 2^3. 4096 codes in 128 segments
    // give 32 < 2^6.
    const struct {
        const char* behaviour;
        SparseLutConfig config;
        std::vector<double> table;
        OptimizationMethod method;
        const char* message;
    } cases[] = {
        {"no sections", smallConfig({}, {}), table8192, OptimizationMethodBoundaries,
         "Problematic Sparse LUT configuration."},
        {"a segment count of 3", smallConfig({0, 4096}, {1, 3}), table8192, OptimizationMethodBoundaries,
         "Problematic Sparse LUT configuration."},
        {"a segment count of 0", smallConfig({0, 4096}, {1, 0}), table8192, OptimizationMethodBoundaries,
         "Problematic Sparse LUT configuration."},
        {"a negative first section", smallConfig({-8, 0}, {1, 1}), table8192, OptimizationMethodBoundaries,
         "Problematic Sparse LUT configuration."},
        {"no sub-segment levels leave the least squares without a delta", smallConfig({0}, {1}, 0), table8192,
         OptimizationMethodGroupMeans, "Problematic Sparse LUT configuration."},
        {"65536 codes make the last section 61440 wide", afaNoiseSparseLutConfig(), rampTable(65536, 1.0 / 65536),
         OptimizationMethodBoundaries, "Invalid section widths computed."},
        {"segments of 2 codes with 3 sub-segment levels", smallConfig({0, 8}, {1, 4}), rampTable(16, 1.0),
         OptimizationMethodBoundaries, "Sparse LUT segments must be at least 2^subSegmentLevels codes wide."},
        {"segments narrower than their levels", smallConfig({0, 4096}, {1, 128}, 6), table8192,
         OptimizationMethodGroupMeans, "Sparse LUT segments must be at least 2^subSegmentLevels codes wide."},
        {"an empty table", smallConfig({0}, {1}), {}, OptimizationMethodBoundaries, "Empty table for the Sparse LUT."},
        {"negative deltas of an unsigned delta",
         smallConfig({0}, {1}, 3, 0, 0),
         {-1, -1, -1, -1, -1, -1, -1, -2},
         OptimizationMethodBoundaries,
         "Signedness must be set to true because there are negative delta values."},
        {"negative bases of an unsigned base",
         smallConfig({0}, {1}),
         {-1, 0, 0, 0, 0, 0, 0, 0},
         OptimizationMethodBoundaries,
         "Signedness must be set to true because there are negative base values."},
        {"a value that is not a number",
         smallConfig({0}, {1}),
         {NAN, 0, 0, 0, 0, 0, 0, 0},
         OptimizationMethodBoundaries,
         "Sparse LUT values out of range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TestSupport::CapturedCicLog log;
        SparseLut lut;
        EXPECT_EQ(SparseLutBuilder::build(c.config, c.table, c.method, false, false, lut, false, nullptr), 3);
        // The single log line must come from a sparseLut source file and be tagged ERROR.
        // ElementsAre also fails on zero lines or several.
        EXPECT_THAT(log.lines(), ElementsAre(MatchesRegex(R"(sparseLut/cicSparseLut[A-Za-z]*\.cpp:[0-9]+ ERROR: .*)")));
        // This guard keeps the substring from running on an empty log when the previous
        // expectation already failed. The first ': ' follows ERROR, because the file:line part has
        // no space after its colon.
        if (!log.lines().empty()) {
            EXPECT_EQ(log.lines()[0].substr(log.lines()[0].find(": ") + 2), c.message);
        }
    }
}

TEST(SparseLut, EvaluationRefusesWhatTheTableDoesNotHold)
{
    SparseLut lut;
    SparseLutExt ext;
    // Fold, clampDelta and clampBase are all on here, with the group-means method, so the
    // evaluation limits are checked on a table built differently from the earlier tests.
    ASSERT_EQ(SparseLutBuilder::build(afaNoiseSparseLutConfig(), rampTable(8192, 1.0 / 8192),
                                      OptimizationMethodGroupMeans, true, true, lut, true, &ext),
              0);
    // Runs a failing call, expects 3 and returns the message text. It returns an empty string when
    // nothing was logged, so a missing log fails the comparison.
    const auto messageOf = [](const std::function<int()>& body) {
        TestSupport::CapturedCicLog log;
        EXPECT_EQ(body(), 3);
        return log.lines().empty() ? std::string() : log.lines()[0].substr(log.lines()[0].find(": ") + 2);
    };
    std::vector<int64_t> out;
    int64_t value = 0;
    // Makes a closure that evaluates one code through the pointer overload. l and e are captured
    // by reference and code by value, and each closure runs within the same expression that
    // creates it.
    const auto at = [&](const SparseLut& l, const SparseLutExt& e, int code) {
        return [&l, &e, &value, code] { return static_cast<int>(SparseLutExt::evaluate(l, e, &code, 1, &value)); };
    };
    EXPECT_EQ(messageOf([&] { return static_cast<int>(SparseLutExt::evaluate(lut, ext, 5, 4, out)); }),
              "Positions' start greater than positions' end.");
    EXPECT_EQ(messageOf(at(lut, ext, 8192)), "Position outside the Sparse LUT: 8192");
    EXPECT_EQ(messageOf(at(lut, ext, -1)), "Position outside the Sparse LUT: -1");
    EXPECT_EQ(messageOf([&] { return static_cast<int>(SparseLutExt::evaluate(lut, ext, 0, 4294967295u, out)); }),
              "Position outside the Sparse LUT: 4294967295");
    // The three refusals above, including the largest 32-bit unsigned end, wrote nothing into out.
    EXPECT_TRUE(out.empty());

    SparseLut shortLut = lut;
    // With only 10 base values, code 2048 (segment 1 + 8 + 8 = 17) has no stored segment. It is
    // reported as outside even though the extension still describes it.
    shortLut.baseValues.resize(10);
    EXPECT_EQ(messageOf(at(shortLut, ext, 2048)), "Position outside the Sparse LUT: 2048");
    EXPECT_EQ(messageOf(at(SparseLut{}, ext, 0)), "Problematic Sparse LUT configuration or values.");
    // An empty lut or an empty extension is refused as a configuration problem.
    EXPECT_EQ(messageOf(at(lut, SparseLutExt{}, 0)), "Problematic Sparse LUT configuration or values.");

    SparseLutExt narrow = ext;
    // Section 1 then claims 4-code segments, fewer than the 2^3 its 3 levels need. Evaluation
    // rejects this even for code 0, which lies in section 0.
    narrow.segmentSizeLog2[1] = 2;
    EXPECT_EQ(messageOf(at(lut, narrow, 0)), "Sparse LUT segments must be at least 2^subSegmentLevels codes wide.");
    SparseLutExt uncut = ext;
    // With one size fewer than there are sections, the extension is inconsistent and refused.
    uncut.segmentSizeLog2.pop_back();
    EXPECT_EQ(messageOf(at(lut, uncut, 0)), "Problematic Sparse LUT configuration or values.");
}

TEST(SparseLut, SegmentSizesMustBeWhole)
{
    EXPECT_NO_THROW(checkSegmentSizes({1, 64, 1024}));
    try {
        checkSegmentSizes({1, 2.5});
        // Reached only when checkSegmentSizes returns normally for 2.5, which is not a power of
        // two.
        ADD_FAILURE() << "accepted";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), 3);
        EXPECT_STREQ(signal.getMessage(), "Segment sizes must be powers of two");
    }
}

} // namespace
} // namespace camera_image_core
