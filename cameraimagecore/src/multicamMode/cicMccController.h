#pragma once

#include "multicamMode/cicMccLut.h"
#include "multicamMode/cicMccSegment.h"

#include <array>
#include <cstdint>
#include <functional>

namespace camera_image_core::multicam_mode {

// Keeps an image core's six colour-correction segments, validates and converts them and keeps
// its own MccLut up to date; calls the change callback after every accepted change.
class MccController {
public:
    using Segments = std::array<MccSegment, kMccSegmentCount>;

    explicit MccController(std::function<void()> onChange);

    // 3 when any record is out of range or NaN (nothing changes, no callback), else 0. An empty
    // callback throws std::bad_function_call after the data are updated.
    int setSegments(const Segments& segments);
    // The default segments and preview settings, then the callback.
    void reset();
    void resetDefaults();

    const Segments& getSegments() const { return m_segments; }
    const Segments& getDefaults() const { return m_defaults; }
    const Segments& getConverted() const { return m_converted; }
    const MccLut& getLut() const { return m_lut; }

private:
    void convertSegments();

    Segments m_segments{};
    Segments m_defaults{};
    Segments m_converted{};
    bool m_isolate = false;
    int64_t m_isolatedSegment = 0;
    bool m_bypass = false;
    MccLut m_lut;
    std::function<void()> m_onChange;
};

} // namespace camera_image_core::multicam_mode
