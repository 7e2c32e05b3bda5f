/*
 * Gives the RGB function base its identity behaviour and turns any subclass into a table. A
 * lattice of count points per axis is filled by calling the virtual evaluate at each point. Values
 * are stored as doubles or quantised to uint16, with lutChannelIndex placing each channel
 * according to the LutOrder. For an odd count, the uint16 path can evaluate only the even points
 * and fill the remaining points by averaging.
 */
#include "lutFunc3D/cicLutFunc3D.h"

#include "lutFunc/cicLutSampling.h"

#include <cstddef>

namespace camera_image_core {

// An object of the base class itself: its evaluate returns the input unchanged.
const LutFunc3D identityLutFunc3D{};

namespace {

// Calls visit(entry, r, g, b) for every point of a grid with points per axis, placed at the
// accumulated positions 0, step, ... on each axis; red outermost, blue innermost.
template <typename Visit>
void forEachGridPoint(size_t points, double step, Visit&& visit)
{
    // Entries are numbered with blue fastest, red slowest. Positions grow by repeated addition of
    // step rather than by index times step.
    size_t entry = 0;
    double r = 0.0;
    for (size_t ir = 0; ir < points; ++ir, r += step) {
        double g = 0.0;
        for (size_t ig = 0; ig < points; ++ig, g += step) {
            double b = 0.0;
            for (size_t ib = 0; ib < points; ++ib, b += step) {
                visit(entry++, r, g, b);
            }
        }
    }
}

} // namespace

// The identity, used by identityLutFunc3D and by any subclass that does not override it.
void LutFunc3D::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    *rOut = r;
    *gOut = g;
    *bOut = b;
}

void LutFunc3D::prepare() {}

void LutFunc3D::sample(int count, double* out, LutOrder order) const
{
    // A count of 0 or below gives no points, so nothing is evaluated or written.
    const size_t points = count > 0 ? static_cast<size_t>(count) : 0;
    const size_t entries = points * points * points;
    forEachGridPoint(points, unitSampleStep(count), [&](size_t entry, double r, double g, double b) {
        double rgb[3];
        evaluate(&rgb[0], &rgb[1], &rgb[2], r, g, b);
        for (int c = 0; c < 3; ++c) {
            out[lutChannelIndex(order, entry, entries, c)] = rgb[c];
        }
    });
}

void LutFunc3D::sampleToUint16(int count, uint16_t* out, LutOrder order, int maxValue, bool halfResolution) const
{
    // Only odd counts have a centre point between each pair of even points, so even counts fall
    // through to full sampling.
    if (halfResolution && count % 2 == 1) {
        sampleHalfResolutionToUint16(count, out, order, maxValue);
        return;
    }
    const size_t points = count > 0 ? static_cast<size_t>(count) : 0;
    const size_t entries = points * points * points;
    forEachGridPoint(points, unitSampleStep(count), [&](size_t entry, double r, double g, double b) {
        double rgb[3];
        evaluate(&rgb[0], &rgb[1], &rgb[2], r, g, b);
        for (int c = 0; c < 3; ++c) {
            // Each channel is quantised against maxValue before the narrowing cast.
            out[lutChannelIndex(order, entry, entries, c)] = static_cast<uint16_t>(quantiseSample(rgb[c], maxValue));
        }
    });
}

void LutFunc3D::sampleHalfResolutionToUint16(int count, uint16_t* out, LutOrder order, int maxValue) const
{
    const size_t points = static_cast<size_t>(count);
    const size_t entries = points * points * points;
    // For count 17 this gives 9 points, at indices 0, 2, ... 16.
    const size_t halfPoints = (points - 1) / 2 + 1;
    // Uses the same red-outermost numbering as forEachGridPoint.
    auto entryOf = [points](size_t ir, size_t ig, size_t ib) { return (ir * points + ig) * points + ib; };

    // The even grid: index 2k on every axis at the position k / ((count - 1) / 2).
    double r = 0.0;
    const double step = unitSampleStep(static_cast<int64_t>(halfPoints));
    for (size_t kr = 0; kr < halfPoints; ++kr, r += step) {
        double g = 0.0;
        for (size_t kg = 0; kg < halfPoints; ++kg, g += step) {
            double b = 0.0;
            for (size_t kb = 0; kb < halfPoints; ++kb, b += step) {
                double rgb[3];
                evaluate(&rgb[0], &rgb[1], &rgb[2], r, g, b);
                const size_t entry = entryOf(2 * kr, 2 * kg, 2 * kb);
                for (int c = 0; c < 3; ++c) {
                    out[lutChannelIndex(order, entry, entries, c)] =
                        static_cast<uint16_t>(quantiseSample(rgb[c], maxValue));
                }
            }
        }
    }

    // Every other point: the truncated midpoint of the even points with its odd indices lowered
    // and raised by one.
    for (size_t ir = 0; ir < points; ++ir) {
        for (size_t ig = 0; ig < points; ++ig) {
            for (size_t ib = 0; ib < points; ++ib) {
                const size_t oddR = ir & 1;
                const size_t oddG = ig & 1;
                const size_t oddB = ib & 1;
                // Points with all-even indices were written by the first pass.
                if ((oddR | oddG | oddB) == 0) {
                    continue;
                }
                const size_t entry = entryOf(ir, ig, ib);
                const size_t lo = entryOf(ir - oddR, ig - oddG, ib - oddB);
                // For (3, 4, 5), lo is (2, 4, 4) and hi is (4, 4, 6). Odd indices are at most
                // count - 2, so hi stays in the grid.
                const size_t hi = entryOf(ir + oddR, ig + oddG, ib + oddB);
                for (int c = 0; c < 3; ++c) {
                    // lo and hi always have all-even indices, so only first-pass values are read
                    // and the fill order does not matter.
                    const int32_t low = out[lutChannelIndex(order, lo, entries, c)];
                    const int32_t high = out[lutChannelIndex(order, hi, entries, c)];
                    // Integer division truncates toward zero, so the result rounds toward low: 10
                    // and 13 give 11, while 13 and 10 give 12.
                    out[lutChannelIndex(order, entry, entries, c)] = static_cast<uint16_t>(low + (high - low) / 2);
                }
            }
        }
    }
}

} // namespace camera_image_core
