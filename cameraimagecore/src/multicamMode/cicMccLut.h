#pragma once

#include "lutFunc3D/cicLutFunc3D.h"
#include "multicamMode/cicMccSegment.h"

#include <array>
#include <cstdint>

namespace camera_image_core::multicam_mode {

// Applies the six hue-segment corrections (hue rotation, saturation and luma exponents) to RGB in
// a YCbCr hue/chroma/luma model, with an isolate preview that greys out hues outside one segment.
// Every MccLut holds its own segment tables, so each controller (each clip) keeps its own setting.
class MccLut : public LutFunc3D {
public:
    // Tables with every segment disabled at half width 60; not bypassed, not isolating, default.
    MccLut();

    // Copies the converted segments (softness and chroma limit as fractions, saturation and
    // luma in [-0.999, 0.999]) into the tables.
    void setSegmentData(const std::array<MccSegment, kMccSegmentCount>& converted, bool isDefault);
    void setPreview(bool isolate, int64_t isolatedSegment, bool bypass);
    bool isDefault() const { return m_isDefault != 0; }
    bool isBypassed() const { return m_bypass != 0; }
    bool isIsolating() const { return m_isolate != 0; }

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

private:
    struct Tables {
        float centre[kMccSegmentCount] = {};
        int32_t enabled[kMccSegmentCount] = {};
        float width[kMccSegmentCount] = {60.0F, 60.0F, 60.0F, 60.0F, 60.0F, 60.0F};
        float softness[kMccSegmentCount] = {};
        float chromaLimit[kMccSegmentCount] = {};
        float hueShift[kMccSegmentCount] = {};
        float saturation[kMccSegmentCount] = {};
        float luma[kMccSegmentCount] = {};
    };

    float hueWeight(int segment, float hue) const;

    Tables m_tables;
    uint8_t m_isolate = 0;
    int64_t m_isolatedSegment = 0;
    uint8_t m_bypass = 0;
    uint8_t m_isDefault = 1;
};

} // namespace camera_image_core::multicam_mode
