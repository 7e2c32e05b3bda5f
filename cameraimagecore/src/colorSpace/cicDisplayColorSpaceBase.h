#pragma once

#include "colorSpace/cicColorSpaceInfo.h"

#include <cstdint>

namespace camera_image_core {

// A display: a colour space with a peak luminance and transfer functions between its signal and
// linear light (1.0 = 10000 cd/m^2 for the PQ and HLG displays).
class DisplayColorSpaceBase : public ColorSpaceInfo {
public:
    // Peak luminances above this make a display HDR (cd/m^2).
    static constexpr int kHdrPeakLuminance = 400;

    // Peak luminance 100 cd/m^2.
    DisplayColorSpaceBase(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                          const Chromaticity& blue, const char* name);

    virtual bool isHdr() const { return getPeakLuminance() > kHdrPeakLuminance; }
    virtual int getPeakLuminance() const { return m_peakLuminance; }
    // Display signal to linear light, all three channels.
    virtual void decode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const = 0;
    // Linear light to display signal, all three channels.
    virtual void encode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const = 0;

    void setPeakLuminance(int peakLuminance) { m_peakLuminance = peakLuminance; }

private:
    int32_t m_peakLuminance = 100;
};

} // namespace camera_image_core
