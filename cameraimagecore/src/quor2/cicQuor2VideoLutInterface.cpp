/*
 * Stores the master gamma and the three channel gammas, and every change hands their product to
 * the derived setVideoGamma, so either setter recomputes the effective gamma from both stored
 * factors.
 */
#include "quor2/cicQuor2VideoLutInterface.h"

namespace camera_image_core {

void Quor2VideoLutInterface::setMasterGamma(double gamma)
{
    m_masterGamma = gamma;
    for (int channel = 0; channel < 3; ++channel) {
        setVideoGamma(channel, m_channelGamma[channel] * gamma);
    }
}

void Quor2VideoLutInterface::setChannelGamma(int channel, double gamma)
{
    if (channel < 0 || channel > 2) {
        return;
    }
    m_channelGamma[channel] = gamma;
    setVideoGamma(channel, gamma * m_masterGamma);
}

} // namespace camera_image_core
