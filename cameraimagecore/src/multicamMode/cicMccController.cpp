/*
 * Validates, stores and converts the six colour-correction segment records, and loads the
 * converted copies into the controller's MccLut. The constructor runs resetDefaults and then
 * copies the result as the defaults, so getDefaults matches a freshly reset controller.
 * setSegments checks every record before changing any state. It then converts, loads the LUT with
 * the default flag cleared and calls the change callback. reset goes through resetDefaults, which
 * also restores the preview settings, and then calls the callback.
 */
#include "multicamMode/cicMccController.h"

#include "error/cicErrorCode.h"

#include <utility>

namespace camera_image_core::multicam_mode {

namespace {

// NaN fails every comparison and so every range.
bool inRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

bool isValid(const MccSegment& segment)
{
    // segment is unsigned, so only its upper bound needs a check.
    return segment.segment <= 5 && inRange(segment.hue, 0.0F, 359.9F) && inRange(segment.width, 0.0F, 179.9F) &&
           inRange(segment.softness, 0.0F, 100.0F) && inRange(segment.chromaLimit, 0.0F, 100.0F) &&
           inRange(segment.hueShift, -179.75F, 179.75F) && inRange(segment.saturation, -99.9F, 99.9F) &&
           inRange(segment.luma, -99.9F, 99.9F);
}

// [-99.9, 99.9] onto [-0.999, 0.999].
float toUnitAmount(float value)
{
    // The factor 1.998 / 199.8 is 0.01. Example: 50 gives 149.9 × 0.01 − 0.999 = 0.5.
    return (value + 99.9F) * 1.998F / 199.8F - 0.999F;
}

} // namespace

MccController::MccController(std::function<void()> onChange)
    : m_onChange(std::move(onChange))
{
    resetDefaults();
    // The copy is taken after resetDefaults, so it holds the default records: hues 0 to 300 in
    // steps of 60, width 60. The callback is not called during construction.
    m_defaults = m_segments;
}

int MccController::setSegments(const Segments& segments)
{
    // All six records are checked first, so a rejected array leaves the segments, the LUT and the
    // callback untouched.
    for (const MccSegment& segment : segments) {
        if (!isValid(segment)) {
            return ErrorCodeIllegalValue;
        }
    }
    m_segments = segments;
    convertSegments();
    // false marks the LUT as non-default even when the records equal the defaults.
    m_lut.setSegmentData(m_converted, false);
    m_onChange();
    return ErrorCodeSuccess;
}

void MccController::reset()
{
    resetDefaults();
    m_onChange();
}

void MccController::resetDefaults()
{
    // Each default record keeps MccSegment's zero fields, so it is disabled and has no effect.
    for (int i = 0; i < kMccSegmentCount; ++i) {
        MccSegment segment;
        segment.segment = static_cast<uint64_t>(i);
        segment.hue = 60.0F * static_cast<float>(i);
        segment.width = 60.0F;
        m_segments[static_cast<size_t>(i)] = segment;
    }
    m_isolate = false;
    m_isolatedSegment = 0;
    m_bypass = false;
    convertSegments();
    // true marks the LUT as default. The preview is reset here because setSegments never changes
    // it.
    m_lut.setSegmentData(m_converted, true);
    m_lut.setPreview(m_isolate, m_isolatedSegment, m_bypass);
}

void MccController::convertSegments()
{
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const MccSegment& segment = m_segments[i];
        MccSegment& converted = m_converted[i];
        converted = segment;
        // Softness and chroma limit become fractions, e.g. 25 becomes 0.25. Hue, width and hue
        // shift are copied unchanged.
        converted.softness = segment.softness / 100.0F;
        converted.chromaLimit = segment.chromaLimit / 100.0F;
        converted.saturation = toUnitAmount(segment.saturation);
        converted.luma = toUnitAmount(segment.luma);
    }
}

} // namespace camera_image_core::multicam_mode
