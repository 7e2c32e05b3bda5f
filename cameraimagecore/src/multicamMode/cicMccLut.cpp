/*
 * Applies the six hue-segment corrections to one RGB triple. RGB goes to BT.601-weighted luma and
 * Cb/Cr; their angle is the hue in degrees and their length is the chroma. Each enabled segment
 * adds its hue shift, saturation and luma amounts, weighted by a raised-cosine hue window and a
 * chroma weight. The summed saturation and luma amounts then become power exponents on chroma and
 * luma. setSegmentData and setPreview only fill the tables and flags that evaluate reads.
 */
#include "multicamMode/cicMccLut.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core::multicam_mode {

namespace {

constexpr float kDegreesPerRadian = 180.0F / 3.1415927F;
constexpr float kRadiansPerDegree = 0.017453292F;
constexpr float kChromaLimitScale = 65535.0F;

float raisedCosine(float x)
{
    if (x < 0.0F) {
        return 0.0F;
    }
    if (x > 1.0F) {
        return 1.0F;
    }
    // A smooth step from 0 at x = 0 to 1 at x = 1; at x = 0.5, cos(π/2) = 0 gives 0.5.
    return (1.0F + std::cos(3.1415927F * (1.0F - x))) / 2.0F;
}

float wrapHue(float hue)
{
    if (hue < 0.0F) {
        hue += 360.0F;
    }
    // One +360 brings inputs from −360 upward into range, e.g. −30 becomes 330. Values of 360 or
    // more are reduced with fmod.
    return hue >= 360.0F ? std::fmod(hue, 360.0F) : hue;
}

struct ChromaWeights {
    float hueShift = 1.0F;
    float saturation = 1.0F;
    float luma = 1.0F;
};

ChromaWeights chromaWeights(float chroma, float limit)
{
    if (chroma < 0.0F) {
        return {0.0F, 0.0F, 0.0F};
    }
    // With a zero limit, or a chroma above limit / 65535, all three weights stay at 1. The chroma
    // is scaled by 65535 before it is compared with the fractional limit.
    if (limit == 0.0F || kChromaLimitScale * chroma > limit) {
        return {};
    }
    // Below the limit the hue shift keeps full weight, while saturation and luma fade in with a
    // raised cosine of chroma × 65535 / limit.
    const float r = raisedCosine(kChromaLimitScale * chroma / limit);
    return {1.0F, r, r};
}

// A positive amount lowers the exponent (raises values below 1), a negative one raises it.
float exponentOf(float amount)
{
    // Examples: +0.5 gives 0.75, −0.5 gives 1.5, and 0 gives the identity exponent 1.
    return amount >= 0.0F ? 1.0F - amount / 2.0F : 1.0F - amount;
}

} // namespace

MccLut::MccLut() = default;

void MccLut::setSegmentData(const std::array<MccSegment, kMccSegmentCount>& converted, bool isDefault)
{
    for (int i = 0; i < kMccSegmentCount; ++i) {
        const MccSegment& segment = converted[static_cast<size_t>(i)];
        m_tables.centre[i] = segment.hue;
        m_tables.enabled[i] = segment.enabled;
        m_tables.width[i] = segment.width;
        m_tables.softness[i] = segment.softness;
        m_tables.chromaLimit[i] = segment.chromaLimit;
        m_tables.hueShift[i] = segment.hueShift;
        m_tables.saturation[i] = segment.saturation;
        m_tables.luma[i] = segment.luma;
    }
    m_isDefault = isDefault ? 1 : 0;
}

void MccLut::setPreview(bool isolate, int64_t isolatedSegment, bool bypass)
{
    m_isolate = isolate ? 1 : 0;
    // An out-of-range index is clamped to 0..5, so hueWeight's table index stays in bounds.
    m_isolatedSegment = std::clamp<int64_t>(isolatedSegment, 0, kMccSegmentCount - 1);
    m_bypass = bypass ? 1 : 0;
}

float MccLut::hueWeight(int segment, float hue) const
{
    const float width = m_tables.width[segment];
    // The offset is measured from the window start (centre − width) and wrapped, and the window
    // spans 2 × width. Example: centre 0, width 60, hue 330 gives wrap(330 + 60) = 30.
    const float offset = wrapHue(wrapHue(hue) - (m_tables.centre[segment] - width));
    if (offset > 2.0F * width) {
        return 0.0F;
    }
    // Each soft edge is softness × width, capped at width. With softness 0 the edge is 0, neither
    // edge test can pass, and the window is a flat 1.
    const float edge = std::min(width, m_tables.softness[segment] * width);
    if (offset < edge) {
        return raisedCosine(offset / edge);
    }
    if (offset > 2.0F * width - edge) {
        return raisedCosine((2.0F * width - offset) / edge);
    }
    return 1.0F;
}

void MccLut::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    const auto red = static_cast<float>(r);
    const auto green = static_cast<float>(g);
    const auto blue = static_cast<float>(b);
    // These are the BT.601 weights. The inverse at the end uses the matching factors 1.402,
    // 0.344136, 0.714136 and 1.772.
    const float inputLuma = 0.299F * red + 0.587F * green + 0.114F * blue;
    const float cb = -0.168736F * red - 0.331264F * green + 0.5F * blue;
    const float cr = 0.5F * red - 0.418688F * green - 0.081312F * blue;
    const float inputHue = std::atan2(cr, cb) * kDegreesPerRadian;
    float hue = inputHue;
    float chroma = std::sqrt(cb * cb + cr * cr);
    float luma = inputLuma;

    // Bypass skips only the segment sums. Isolate and the clamped YCbCr round trip still apply.
    if (m_bypass == 0) {
        float hueShift = 0.0F;
        float saturation = 0.0F;
        float lumaChange = 0.0F;
        for (int i = 0; i < kMccSegmentCount; ++i) {
            if (m_tables.enabled[i] == 0) {
                continue;
            }
            // Every segment is weighted on the unshifted input hue, because hue only changes after
            // the loop.
            const float weight = hueWeight(i, hue);
            const ChromaWeights chromaWeight = chromaWeights(chroma, m_tables.chromaLimit[i]);
            hueShift += weight * chromaWeight.hueShift * m_tables.hueShift[i];
            saturation += weight * chromaWeight.saturation * m_tables.saturation[i];
            lumaChange += weight * chromaWeight.luma * m_tables.luma[i];
        }
        hue += hueShift;
        // Example: chroma 0.25 with a summed saturation of +0.5 uses exponent 0.75, which gives
        // about 0.354.
        chroma = std::pow(chroma, exponentOf(saturation));
        // A luma below 0 (from input outside [0, 1]) has no real power; it ends clamped to 0 anyway.
        luma = std::pow(std::max(luma, 0.0F), exponentOf(lumaChange));
    }
    if (m_isolate != 0) {
        // Isolation uses the selected segment's window on the input hue whether or not that
        // segment is enabled. Outside the window, chroma goes to 0 and luma returns to the input
        // luma.
        const float weight = hueWeight(static_cast<int>(m_isolatedSegment), inputHue);
        luma = luma * weight + (1.0F - weight) * inputLuma;
        chroma *= weight;
    }
    hue = wrapHue(hue) * kRadiansPerDegree;
    // Chroma and luma are clamped before the conversion back. The RGB channels are clamped again
    // afterwards because the Cb/Cr terms can push them out of range.
    chroma = std::clamp(chroma, 0.0F, 1.0F);
    luma = std::clamp(luma, 0.0F, 1.0F);
    const float outCb = chroma * std::cos(hue);
    const float outCr = chroma * std::sin(hue);
    *rOut = std::clamp(luma + 1.402F * outCr, 0.0F, 1.0F);
    *gOut = std::clamp(luma - 0.344136F * outCb - 0.714136F * outCr, 0.0F, 1.0F);
    *bOut = std::clamp(luma + 1.772F * outCb, 0.0F, 1.0F);
}

} // namespace camera_image_core::multicam_mode
