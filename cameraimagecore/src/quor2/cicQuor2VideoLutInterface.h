#pragma once

#include "colorSpace/cicColorSpaceInfo.h"
#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// The video controls of the first-generation image core, shared by its two video renderings:
// hue-dependent saturation, chroma gain, black gamma and knee, per-channel video gamma, gain and
// black, and the target colour space. Channels are 0 red, 1 green, 2 blue.
class Quor2VideoLutInterface : public LutFunc3D {
public:
    virtual void setHueSaturation(int knot, double value) = 0;
    virtual void setChromaGain(double gain) = 0;
    virtual void setBlackGammaAndKnee(double blackGamma, double knee) = 0;
    virtual void setVideoGamma(int channel, double gamma) = 0;
    virtual void setVideoGain(int channel, double gain) = 0;
    virtual void setVideoBlack(int channel, double black) = 0;
    virtual void setColorSpace(const ColorSpaceInfo& target) = 0;

    // Every channel's video gamma becomes its channel value times the master.
    void setMasterGamma(double gamma);
    // The channel's video gamma becomes value times the master; other channels are ignored.
    void setChannelGamma(int channel, double gamma);

private:
    double m_masterGamma = 1.0;
    double m_channelGamma[3] = {1.0, 1.0, 1.0};
};

} // namespace camera_image_core
