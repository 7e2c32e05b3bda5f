/*
 * Evaluates a noise model stored as curves at the grid points of three axes (cct, tint and
 * exposure index). evaluateTable4d checks the table's shape, finds the cell on each axis and sums
 * the eight corner curves with multilinear weights. evaluateNoise4dLutTables applies this to the Y
 * table, and to Cb and Cr when both outputs are given. sampleNoise4dLutCurves evaluates all three
 * tables and resamples them linearly onto 2^bits uniform levels. The curve for grid point (i0, i1,
 * i2) starts at ((i0 * tintCount + i1) * asaCount + i2) * yCount.
 */
#include "math/cicNoise4dLut.h"

#include "error/cicExceptions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace camera_image_core {

namespace {

// The lower knot of the cell that holds a value and the weight of that knot (the upper knot
// weighs 1 - weight). Outside the knots, and with one knot, the end knot weighs 1.
struct AxisCell {
    // These defaults mean knot 0 alone with full weight.
    size_t lower = 0;
    double weight = 1.0;
    bool hasUpper = false;
};

AxisCell locateOnAxis(const std::vector<double>& knots, double value)
{
    const size_t m = knots.size();
    // An axis is never empty here, because checkTableMatchesAxes runs before locateOnAxis and
    // throws on an empty axis.
    if (m == 1 || value < knots[0]) {
        return {};
    }
    if (value >= knots[m - 1]) {
        return {m - 1, 1.0, false};
    }
    size_t i = 0;
    // i + 2 < m keeps i + 1 a valid knot. Example: knots {0, 10, 20} and value 15 give i = 1 and a
    // lower weight of (20 - 15) / 10 = 0.5.
    while (i + 2 < m && value >= knots[i + 1]) {
        ++i;
    }
    return {i, (knots[i + 1] - value) / (knots[i + 1] - knots[i]), true};
}

void checkTableMatchesAxes(const std::vector<double>& axis0, const std::vector<double>& axis1,
                           const std::vector<double>& axis2, const Noise4dTable& table)
{
    // The empty checks and the size equalities make every count positive, so the divisions below
    // never divide by zero.
    bool matches = !axis0.empty() && !axis1.empty() && !axis2.empty() && table.yCount > 0 &&
                   table.cctCount == axis0.size() && table.tintCount == axis1.size() && table.asaCount == axis2.size();
    // The values must be exactly the product of the four counts, checked by division so that
    // no product can overflow.
    uint64_t remaining = table.values.size();
    // Example: yCount 5, asaCount 4, tintCount 3, cctCount 2 and 120 values leave 24, 6, 2 and
    // finally 1.
    for (const uint64_t count : {table.yCount, table.asaCount, table.tintCount, table.cctCount}) {
        if (!matches) {
            break;
        }
        matches = remaining % count == 0;
        remaining /= count;
    }
    // An empty value vector leaves remaining at 0 and throws as well.
    if (!matches || remaining != 1) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Noise table does not match its axes!");
    }
}

} // namespace

void evaluateTable4d(const std::vector<double>& axis0, const std::vector<double>& axis1,
                     const std::vector<double>& axis2, const Noise4dTable& table, double* out, double value0,
                     double value1, double value2)
{
    checkTableMatchesAxes(axis0, axis1, axis2, table);
    const AxisCell cells[3] = {locateOnAxis(axis0, value0), locateOnAxis(axis1, value1), locateOnAxis(axis2, value2)};
    const size_t n1 = table.tintCount;
    const size_t n2 = table.asaCount;
    const size_t samples = table.yCount;

    // Zeroing comes first because the corners accumulate into out.
    for (size_t s = 0; s < samples; ++s) {
        out[s] = 0.0;
    }
    // The eight corners: bit a of corner selects the upper knot of axis a.
    for (int corner = 0; corner < 8; ++corner) {
        double weight = 1.0;
        size_t index[3];
        bool present = true;
        for (int axis = 0; axis < 3; ++axis) {
            // A corner that needs an upper knot on an axis without one is skipped. The lower
            // corner then carries weight 1 on that axis, so the weights still sum to 1.
            const bool upper = (corner >> axis) & 1;
            const AxisCell& cell = cells[axis];
            if (upper && !cell.hasUpper) {
                present = false;
                break;
            }
            index[axis] = cell.lower + (upper ? 1 : 0);
            // Example: a lower weight of 0.5 on axis 0, with both other axes beyond their ends,
            // gives corners 0 and 1 a weight of 0.5 each.
            weight *= upper ? 1.0 - cell.weight : cell.weight;
        }
        if (!present) {
            continue;
        }
        const uint16_t* curve = table.values.data() + ((index[0] * n1 + index[1]) * n2 + index[2]) * samples;
        for (size_t s = 0; s < samples; ++s) {
            out[s] += weight * curve[s];
        }
    }
}

void evaluateNoise4dLutTables(const Noise4dLutDatasetRecord& record, double* outY, double* outCb, double* outCr,
                              double cct, double tint, double exposureIndex)
{
    evaluateTable4d(record.cctPoints, record.tintPoints, record.asaPoints, record.sigmaY, outY, cct, tint,
                    exposureIndex);
    // Chroma is evaluated only when both pointers are non-null.
    if (outCb && outCr) {
        evaluateTable4d(record.cctPoints, record.tintPoints, record.asaPoints, record.sigmaCb, outCb, cct, tint,
                        exposureIndex);
        evaluateTable4d(record.cctPoints, record.tintPoints, record.asaPoints, record.sigmaCr, outCr, cct, tint,
                        exposureIndex);
    }
}

void sampleNoise4dLutCurves(int bits, const Noise4dLutDatasetRecord& record, double* outY, double* outCb, double* outCr,
                            double cct, double tint, double exposureIndex)
{
    const std::vector<double>& levels = record.yPoints;
    const size_t n = levels.size();
    // Throws before anything is written to the outputs.
    if (n < 2) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Noise curve with fewer than two levels!");
    }
    std::vector<double> curves[3] = {std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
    // All three buffers are passed, so Cb and Cr are evaluated even when their outputs are null;
    // only the copying is skipped.
    evaluateNoise4dLutTables(record, curves[0].data(), curves[1].data(), curves[2].data(), cct, tint, exposureIndex);

    // The 0.1 guards the truncation against pow landing just below an exact power. Example: bits =
    // 10 gives 1024 samples.
    const int64_t sampleCount = static_cast<int64_t>(std::pow(2.0, bits) + 0.1);
    // Samples run from 0 to the last level. Example: bits = 2 gives 4 samples at 0, L/3, 2L/3 and
    // L.
    const double step = levels[n - 1] / static_cast<double>(sampleCount - 1);
    double* outputs[3] = {outY, outCb, outCr};
    size_t cell = 0;
    for (int64_t k = 0; k < sampleCount; ++k) {
        const double t = static_cast<double>(k) * step;
        // t only grows, so cell only moves forward; cell < n - 2 keeps cell + 1 a valid level.
        while (t > levels[cell + 1] && cell < n - 2) {
            ++cell;
        }
        for (int c = 0; c < 3; ++c) {
            if (outputs[c] == nullptr) {
                continue;
            }
            const std::vector<double>& curve = curves[c];
            double value;
            // Below the first level (when yPoints starts above 0) the first value is held, and
            // above the last level the last value is held.
            if (t < levels[0]) {
                value = curve[0];
            } else if (t > levels[n - 1]) {
                value = curve[n - 1];
            } else {
                const double w = (t - levels[cell]) / (levels[cell + 1] - levels[cell]);
                value = (1.0 - w) * curve[cell] + w * curve[cell + 1];
            }
            outputs[c][k] = value;
        }
    }
}

} // namespace camera_image_core
