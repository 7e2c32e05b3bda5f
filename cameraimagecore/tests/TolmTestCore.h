#pragma once

#include "tolm/cicTolmImageCore.h"

namespace TestSupport {

// The camera-internal core completed with an empty camera-side operation, with its protected
// members opened for inspection.
class TolmTestCore : public camera_image_core::TolmImageCore {
public:
    explicit TolmTestCore(unsigned cameraTypeId = 10, int sarnDataset = 0)
        : TolmImageCore(cameraTypeId, camera_image_core::SensorIdPirl4, sarnDataset)
    {
    }

    void cameraSideOperation() override {}

    using TolmImageCore::getFaceDetectLookup;
    using TolmImageCore::getPreviewScalerCalculator;
    using TolmImageCore::getSarn1;
    using TolmImageCore::getTelu4HwLut;

    const auto& modes() const { return m_modes; }
    const auto& auxiliaryNodes() const { return m_auxiliaryNodes; }
    // Horizontal luma, horizontal chroma, vertical luma, vertical chroma.
    std::array<camera_image_core::aura_calc::AuraCalculatorAdaptiveSet*, 4> mainScalerSets() const
    {
        return {m_afaHorizontalLuma.get(), m_afaHorizontalChroma.get(), m_afaVerticalLuma.get(),
                m_afaVerticalChroma.get()};
    }
    uint32_t sensorId() const { return m_sensorId; }
};

} // namespace TestSupport
