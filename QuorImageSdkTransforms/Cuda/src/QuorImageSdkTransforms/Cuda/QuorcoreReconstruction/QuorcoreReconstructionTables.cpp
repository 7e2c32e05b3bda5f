/*
 * Builds the host-side tables of the QUORCORE reconstruction. Per-phase, per-channel filter rows
 * are laid out in polyphase tables whose columns start at each phase's first input sample. The
 * hyperplane weights are a Gaussian sampled out to the radius at which it falls below the weight
 * floor. Kernels the tables cannot hold are refused as ResultCodeInvalidValue.
 */
#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionTables.h"

#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/FastExp.h"

#include <array>
#include <cmath>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

using Common::QuorcoreReconstruction::kHyperplaneWeightFloor;
using Common::QuorcoreReconstruction::QuorcoreBandKernels;
using QuorImageSdk::Result;
using QuorImageSdk::Types::Rational;

namespace {

// The table's entries on each side of x = 0.
constexpr int kWeightHalfCount = (kHyperplaneWeightCount - 1) / 2;

[[noreturn]] void refuseKernels()
{
    throw Result(QuorImageSdk::ResultCodeInvalidValue, "Unsupported filter kernels");
}

// floor(value) as an int; refused unless finite and well inside the table's reach.
int floorToInt(float value)
{
    // A NaN fails the comparison and is refused too, as is any value beyond four times the table's
    // column count.
    if (!(std::fabs(value) <= static_cast<float>(kPolyphaseColumns) * 4)) {
        refuseKernels();
    }
    return static_cast<int>(std::floor(value));
}

} // namespace

int buildPolyphaseTable(PolyphaseTable& table, const Rational& ratio, const QuorcoreBandKernels& kernels)
{
    // The phase count must equal the ratio's numerator; with the ratio 2/1 used below, that means
    // two phases. Every channel's kernel needs one row per phase.
    if (ratio.numerator() != kPolyphasePhases) {
        refuseKernels();
    }
    for (const auto& kernel : kernels) {
        if (kernel.rows.size() != kPolyphasePhases) {
            refuseKernels();
        }
    }
    // The tap count comes from the first row of the first kernel; longer rows are accepted, and
    // only their first taps entries are used.
    const size_t taps = kernels[0].rows[0].size();
    for (const auto& kernel : kernels) {
        for (const std::vector<float>& row : kernel.rows) {
            if (row.size() < taps) {
                refuseKernels();
            }
        }
    }

    // Output phase p lies at (2p + 1) / (2 ratio) - 1 input samples, shifted so that phase 0
    // lies at the red kernel's first filtering position.
    std::array<float, kPolyphasePhases> position{};
    for (int p = 0; p < kPolyphasePhases; ++p) {
        // With the ratio 2/1, phase 0 lies at 1/4 - 1 = -0.75 and phase 1 at 3/4 - 1 = -0.25.
        // After the shift below, they lie at the first filtering position f and at f + 0.5.
        position[p] = (Rational(2 * p + 1, 1) / (Rational(2, 1) * ratio) - Rational(1, 1)).toFloat();
    }
    const float firstPosition = position[0];
    // With 4 taps, halfSpan is 1. For f = 0 both phases start at floor(-1) = floor(-0.5) = -1; for
    // f = 2 both start at 1.
    const float halfSpan = (static_cast<float>(taps) - 2.0f) * 0.5f;
    std::array<int, kPolyphasePhases> start{};
    for (int p = 0; p < kPolyphasePhases; ++p) {
        position[p] = position[p] - firstPosition + kernels[0].firstFilteringPosition;
        start[p] = floorToInt(position[p] - halfSpan);
    }
    // A negative start is clamped to column 0 and returned as the offset, and every phase keeps
    // its distance from phase 0. In the examples, f = 0 gives base 0 and offset 1, and f = 2 gives
    // base 1 and offset 0.
    const int base = start[0] >= 0 ? start[0] : 0;
    for (int p = 0; p < kPolyphasePhases; ++p) {
        // Every phase's row must end inside the table's columns.
        if (base + (start[p] - start[0]) + static_cast<int>(taps) > kPolyphaseColumns) {
            refuseKernels();
        }
    }

    for (int p = 0; p < kPolyphasePhases; ++p) {
        const int first = base + start[p] - start[0];
        for (int c = 0; c < kColorChannels; ++c) {
            const std::vector<float>& row = kernels[c].rows[p];
            for (size_t i = 0; i < taps; ++i) {
                table[p][c][first + static_cast<int>(i)] = row[i];
            }
        }
    }
    return start[0] > 0 ? 0 : -start[0];
}

ReconstructionTables buildReconstructionTables(const QuorcoreBandKernels& lowPass, const QuorcoreBandKernels& highPass)
{
    // Both tables use the fixed ratio 2/1, and each takes its tap count from the first row of the
    // first kernel of its band.
    const Rational ratio(2, 1);
    ReconstructionTables tables;
    tables.highPassOffset = buildPolyphaseTable(tables.highPassTable, ratio, highPass);
    tables.highPassTaps = static_cast<int>(highPass[0].rows[0].size());
    tables.lowPassOffset = buildPolyphaseTable(tables.lowPassTable, ratio, lowPass);
    tables.lowPassTaps = static_cast<int>(lowPass[0].rows[0].size());
    // Shapes that build into tables but are not accepted by isSupportedFilterShape are refused
    // with the same error.
    if (!isSupportedFilterShape(tables.lowPassTaps, tables.lowPassOffset, tables.highPassTaps, tables.highPassOffset)) {
        refuseKernels();
    }
    return tables;
}

float hyperplaneWeightRadius(float tightness)
{
    int t = 0;
    float weight = 0.0f;
    // The loop runs at least once and returns one past the first integer x at which the weight is
    // at or below the floor. If that happens first at x = 3, the result is 4.
    do {
        const auto x = static_cast<float>(t);
        weight = Common::computeExpf(-tightness * x * x);
        ++t;
    } while (weight > kHyperplaneWeightFloor);
    return static_cast<float>(t);
}

std::vector<float> hyperplaneWeightTable(float tightness, float radius)
{
    std::vector<float> table;
    table.reserve(kHyperplaneWeightCount);
    // The 2 * kWeightHalfCount + 1 entries sample x evenly from -radius to +radius, with the
    // middle entry at x = 0.
    for (int i = -kWeightHalfCount; i <= kWeightHalfCount; ++i) {
        const float x = static_cast<float>(i) * radius / static_cast<float>(kWeightHalfCount);
        table.push_back(Common::computeExpf(-tightness * x * x));
    }
    return table;
}

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
